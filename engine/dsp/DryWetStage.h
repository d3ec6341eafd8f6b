#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** Blends the untouched input (dry) with the processed signal (wet) through the framework's
    dry/wet mixer, whose gains glide over 50 ms. The caller passes the dry signal and the
    processed one and gets the mix back in the dry signal's buffer.

    The wet proportion may be set from any thread: it is handed over through an atomic and the
    audio thread gives it to the mixer at the start of its next block, so mixer state is only
    ever touched by the thread that mixes.
*/
class DryWetStage
{
public:
    //==============================================================================
    /** mixingRule is the index of a juce::dsp::DryWetMixingRule (4 is sin6dB). */
    explicit DryWetStage (int mixingRule);

    //==============================================================================
    /** Prepares the mixer for the process spec. Allocates; not for the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sets the wet share, 0 (all dry) to 1 (all wet); it takes effect with the next block.
        Any thread; noexcept.
    */
    void setWetProportion (double wetProportion) noexcept;

    /** The wet share last set, which the next block uses. Any thread. */
    double getWetProportion() const noexcept { return pendingWetProportion.load(); }

    //==============================================================================
    /** Mixes: dryInOut holds the dry signal on entry and the mix on return; wet is mixed in
        place on the way, so it is spoilt. Allocates nothing while the block fits the prepared
        size and dryInOut has wet's shape. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& dryInOut, juce::AudioBuffer<double>& wet) noexcept;

private:
    //==============================================================================
    void applyPendingWetProportion() noexcept;

    //==============================================================================
    juce::dsp::DryWetMixer<double> mixer;
    int mixingRule;
    juce::uint32 preparedChannels = 0;

    // wet share: written by any thread, applied by the audio thread
    std::atomic<double> pendingWetProportion { 1.0 };
    double appliedWetProportion = 1.0;

    // how long the applied proportion has stood, against the mixer's ramp
    int rampLength = 0;
    int samplesSinceChange = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetStage)
};
