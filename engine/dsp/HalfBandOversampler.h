#pragma once

#include <juce_dsp/juce_dsp.h>

#include <utility>
#include <vector>

/** A chain of 2× half-band FIR stages for up to two channels: the framework's equiripple
    half-band oversampler at its maximum quality (the same designs, the same arithmetic in the
    same order, the same latency), computed without shifting its history every sample and with
    both channels side by side in one vector register.

    prepare on the message thread; processUp, the caller's work on the returned block, then
    processDown, on the audio thread.
*/
class HalfBandOversampler
{
public:
    //==============================================================================
    /** Designs numStages stages (factor 2^numStages). Allocates. */
    explicit HalfBandOversampler (int numStages);
    ~HalfBandOversampler();

    /** Sizes every stage for blocks of up to maximumBlockSize input samples and clears it. */
    void prepare (int maximumBlockSize);

    /** Forgets the signal history. Audio thread, noexcept. */
    void reset() noexcept;

    /** False when the framework's designs did not come out in the shape this class relies on;
        the owner then uses the framework's oversampler instead.
    */
    bool isUsable() const noexcept { return usable; }

    int getFactor() const noexcept { return 1 << (int) stages.size(); }

    //==============================================================================
    /** Brings one or two channels up through every stage; the result lives in the last stage
        and has the input's channel count. Audio thread, noexcept.
    */
    juce::dsp::AudioBlock<double> processUp (const juce::dsp::AudioBlock<const double>& input) noexcept;

    /** Brings the last stage's samples (as processUp left them, or as changed since) back down
        into output, which has the shape of processUp's input. Audio thread, noexcept.
    */
    void processDown (const juce::dsp::AudioBlock<double>& output) noexcept;

private:
    //==============================================================================
    struct Stage;

    // every stage in turn, one sample or (AVX2) two samples a step
    void upOneAtATime (const double* in0, const double* in1, size_t n) noexcept;
    void downOneAtATime (const juce::dsp::AudioBlock<double>& output) noexcept;
    void upTwoAtATime (const double* in0, const double* in1, size_t n) noexcept;
    void downTwoAtATime (const juce::dsp::AudioBlock<double>& output) noexcept;

    /** Where a stage's way down writes: the stage below, or the output. */
    std::pair<double*, double*> downTarget (size_t stageIndex, const juce::dsp::AudioBlock<double>& output) noexcept;

    std::vector<std::unique_ptr<Stage>> stages;
    bool usable = true;
    size_t numChannelsUp = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfBandOversampler)
};
