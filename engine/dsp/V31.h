#pragma once

#include "engine/dsp/GainComputer.h"
#include "engine/dsp/MFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** The dynamic band stage: a bell on the signal whose gain moves by up to 3 dB with how far a
    band-limited copy of the same signal exceeds a threshold. Two gain computers (one per
    channel) analyse the band; only their latest gain in dB steers the bell, which takes the new
    gain at the end of a block and glides to it during the next.

    Settings are numbered (see Setting) and may be written from any thread while a block runs.
    setParameter only stores the value and marks it pending; the audio thread applies pending
    settings to the filters and gain computers at the start of its next block (and prepare
    applies them when no block runs). So the filters and computers are only ever touched by the
    thread that processes, the audio thread never waits, and a setting takes effect within one
    block.
*/
class V31
{
public:
    //==============================================================================
    /** The setting numbers of setParameter. */
    enum Setting
    {
        bandOn = 0,                     ///< 0 bypasses the bell, anything else enables it
        bandFrequency = 1,              ///< Hz, both sections of the bell (<= 0 gives 5 Hz)
        bandQ = 2,                      ///< both sections of the bell
        bandGainDb = 3,                 ///< dB, the bell's gain and the base of its modulation
        modulationDirection = 4,        ///< 1: the bell follows the reduction down; otherwise up
        threshold = 5,                  ///< dB, both gain computers
        attack = 6,                     ///< ms, both gain computers
        release = 7,                    ///< ms, both gain computers
        ratio = 8,                      ///< both gain computers
        knee = 9,                       ///< dB, both gain computers
        detectorLowPassFrequency = 10,  ///< Hz, upper edge of the analysed band (<= 0 gives 5 Hz)
        detectorHighPassFrequency = 11, ///< Hz, lower edge of the analysed band (<= 0 gives 5 Hz)
        listenSetting = 12,             ///< stored only
        numSettings = 13
    };

    static constexpr float maximumModulationDb = 3.0f;

    V31();

    /** Prepares the bell, the band filters and both gain computers for the process spec, then applies
        any pending settings. Message thread, while no block runs.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Starts the bell, the band filters and both gain computers again from silence, the bell
        at the gain of its settings. Allocates nothing. Audio thread, noexcept.
    */
    void reset() noexcept;

    //==============================================================================
    /** Stores a setting and marks it for the next block; indices outside 0 ... 12 are ignored.
        Any thread; lock-free, never waits, allocates nothing.
    */
    void setParameter (int index, float value) noexcept;

    /** The stored value of a setting (0 for an unknown index). Any thread. */
    float getParameter (int index) const noexcept;

    //==============================================================================
    /** Runs the bell over `io` in place and analyses the block as it came in. `detector` is the
        caller's scratch buffer, prepared with at least io's channels and length so that it never
        allocates; its contents are overwritten. Blocks of any length. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& io, juce::AudioBuffer<double>& detector) noexcept;

    //==============================================================================
    /** For inspection: the bell and the gain computers. Read them on the processing thread. */
    const MFilter& getBandFilter() const noexcept { return bandFilter; }
    const GainComputer& getGainComputer (int channel) const noexcept { return gainComputers[channel == 1 ? 1 : 0]; }

private:
    //==============================================================================
    void applyPendingSettings() noexcept;
    void applySetting (int index, float value) noexcept;
    void analyse (juce::AudioBuffer<double>& detector) noexcept;
    void steerBell() noexcept;

    template <typename Change>
    void changeGainComputers (Change&& change) noexcept;

    static float decibelsToGain (float decibels) noexcept;

    //==============================================================================
    // settings and the hand-over of changed ones to the audio thread
    std::atomic<float> settings[numSettings];
    std::atomic<juce::uint32> pendingSettings { 0 };

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    // the bell and the edges of the analysed band
    MFilter bandFilter { MFilter::peak };
    MFilter detectorLowPass { MFilter::lowPass };
    MFilter detectorHighPass { MFilter::highPass };

    // one per channel
    GainComputer gainComputers[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (V31)
};
