#pragma once

#include "engine/AveragedLevel.h"
#include "engine/PeakMeter.h"

#include <juce_dsp/juce_dsp.h>

/** The processor's input and output level meters: a peak meter and an averaged RMS level per
    side and channel. The block chain measures on the audio thread; timer 5 advances the peaks
    and the editor's value suppliers read and take the values on the message thread.
*/
class LevelMeters
{
public:
    static constexpr float meterFloor = -60.0f;
    static constexpr float rmsResetLevel = -63.0f;

    //==============================================================================
    /** Rests the four peak meters at the floor with a fall of four seconds at the process spec's rate. */
    void resetMeterSmoothers (const juce::dsp::ProcessSpec& spec);

    /** Sizes the RMS windows from the process spec's block size. */
    void prepareMeters (const juce::dsp::ProcessSpec& spec);

    /** The window length in blocks for a block size: 512 gives 2, 64 gives 3, 2048 gives 1. */
    static int windowLengthFor (juce::uint32 maximumBlockSize);

    //==============================================================================
    /** Measures channel 0 or 1 of a block into the input or output meters. mainInputChannels is
        the main input bus's channel count now. Audio thread.
    */
    void measureInputLeft (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept;
    void measureInputRight (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept;
    void measureOutputLeft (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept;
    void measureOutputRight (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept;

    /** Pushes the block's RMS level of a channel into a window. preparedChannels is the process spec's
        channel count. Audio thread.
    */
    static void updateAveragedLevel (const juce::AudioBuffer<double>& buffer, int channel, AveragedLevel& level, int preparedChannels) noexcept;

    /** The same for both channels of a block's input, then of its output: the levels are held
        and pushed into the four windows by pushRmsLevels, which converts the four to dB at once.
        Audio thread.
    */
    void holdInputRms (const juce::AudioBuffer<double>& buffer, int preparedChannels) noexcept;
    void holdOutputRms (const juce::AudioBuffer<double>& buffer, int preparedChannels) noexcept;
    void pushRmsLevels() noexcept;

    /** Moves the four peak falls on by n steps. Message thread (timer 5). */
    void advancePeakMeters (int n);

    /** A channel's peak level in dB with the floor at -100 dB, as the peak meters measure it. */
    static float peakDb (const juce::AudioBuffer<double>& buffer, int channel) noexcept;

    //==============================================================================
    PeakMeter peakInputLeft, peakInputRight, peakOutputLeft, peakOutputRight;
    AveragedLevel rmsInputLeft, rmsInputRight, rmsOutputLeft, rmsOutputRight;
    int rmsWindowLength = 8;

private:
    static double rmsOf (const juce::AudioBuffer<double>& buffer, int channel, int preparedChannels) noexcept;

    // input left, input right, output left, output right
    double heldRms[4] {};

    static void measureChannel (PeakMeter& meter, const juce::AudioBuffer<double>& buffer, int channel, int neededChannels, int mainInputChannels) noexcept;
};
