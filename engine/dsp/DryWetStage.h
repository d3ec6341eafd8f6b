#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** Blends the untouched input (dry) with the processed signal (wet) through the framework's
    dry/wet mixer, whose gains glide over 50 ms. The caller copies the processed signal into
    getWetBuffer() and then calls process() with the dry signal, which it gets back mixed.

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
    /** Sizes the wet buffer to two channels of the process spec's block size and prepares the mixer.
        Allocates; not for the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Sets the wet share, 0 (all dry) to 1 (all wet); it takes effect with the next block.
        Any thread; noexcept.
    */
    void setWetProportion (double wetProportion) noexcept;

    /** The wet share last set, which the next block uses. Any thread. */
    double getWetProportion() const noexcept { return pendingWetProportion.load(); }

    //==============================================================================
    /** The buffer the caller fills with the wet signal before process(). */
    juce::AudioBuffer<double>& getWetBuffer() noexcept { return wetBuffer; }

    /** Mixes: dryInOut holds the dry signal on entry and the mix on return. Allocates nothing
        while the block fits the prepared size and dryInOut has the wet buffer's shape.
        Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& dryInOut) noexcept;

    /** The same with the caller's own wet signal, which is mixed in place (and so spoilt), saving
        the copy into the wet buffer. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& dryInOut, juce::AudioBuffer<double>& wet) noexcept;

private:
    //==============================================================================
    void applyPendingWetProportion() noexcept;

    //==============================================================================
    juce::AudioBuffer<double> wetBuffer { 2, 4096 };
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
