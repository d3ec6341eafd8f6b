#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AveragedLevel;
class PluginProcessor;

/** The value suppliers through which the two meters read the engine: four levels for the
    input/output meter, the gain reduction and the bypass switch for the gain-reduction meter.
    Each returns a number ready for display: a bypassed engine gives rest values, a mono
    instance one channel and a stereo one the mean of two. An RMS supplier takes each channel's
    maximum once; with no block in between, the next call shows the value it took last.

    The panel builds them once and moves them into the meters; the processor and the bypass
    switch must outlive the meters. Message thread.
*/
struct MeterSuppliers
{
    using Level = std::function<float()>;
    using Flag = std::function<bool()>;

    /** The six suppliers for a processor and the panel's bypass switch. */
    static MeterSuppliers create (PluginProcessor& processor, const juce::Button& bypassSwitch);

    //==============================================================================
    /** The RMS level of one side in dB: each channel's maximum taken once, or the value taken
        last when the engine has measured nothing since; -63 dB while the engine is bypassed.
    */
    static float takeRms (PluginProcessor& processor, AveragedLevel& left, AveragedLevel& right);

    //==============================================================================
    Level inputRms, inputPeak, outputRms, outputPeak;
    Level reductionLevel;
    Flag bypassed;
};
