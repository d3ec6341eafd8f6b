/*
 * Raises the sample rate of a main signal and its side chain, hands both to a callback and brings
 * only the main signal back down. The type selects either a half-band stage or the resampler; both
 * kinds are built in the constructor and sized in prepare, so switching between them only needs a
 * reset. After a change of enabled or type, update must run before process, because it works out
 * the stage index, clears the newly selected kind and passes the latency to the delay lines. Long
 * buffers are split into chunks of the prepared size.
 */
#include "engine/dsp/MOversampler.h"

MOversampler::MOversampler()
{
    for (auto& line : delayLines)
        line = std::make_unique<MDelayLine> (maximumDelay);

    mainResampler = std::make_unique<MResampler>();
    sideResampler = std::make_unique<MResampler>();

    for (int stage = 0; stage < numStages; ++stage)
    {
        mainOversamplers[stage] = makeHalfBandOversampler (stage);
        sideOversamplers[stage] = makeHalfBandOversampler (stage);
        // The latency is taken from the framework's stage even when the own half-bands do the
        // work, so these objects are needed in both cases.
        stageLatencies[stage] = mainOversamplers[stage]->getLatencyInSamples();

        mainOversamplers[stage]->reset();
        sideOversamplers[stage]->reset();

        // stage 0 (1×) is never selected for the half-band kinds
        if (stage > 0)
        {
            mainHalfBands[stage] = std::make_unique<HalfBandOversampler> (stage);
            sideHalfBands[stage] = std::make_unique<HalfBandOversampler> (stage);
            // A single unusable stage turns the own half-bands off for all stages, so the two
            // implementations are not mixed.
            useOwnHalfBands = useOwnHalfBands && mainHalfBands[stage]->isUsable();
        }
    }
}

// The stage is the exponent of the rate factor: stage 1 is 2×, stage 2 is 4× and stage 3 is 8×.
// The last two arguments ask for maximum filter quality and no rounding to an integer latency.
std::unique_ptr<juce::dsp::Oversampling<double>> MOversampler::makeHalfBandOversampler (int stage)
{
    using Oversampling = juce::dsp::Oversampling<double>;
    return std::make_unique<Oversampling> (2, (size_t) stage, Oversampling::filterHalfBandFIREquiripple, true, false);
}

// Sizes all buffers for spec.maximumBlockSize; process relies on that limit and splits anything
// longer.
void MOversampler::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    for (auto* resampler : { mainResampler.get(), sideResampler.get() })
    {
        resampler->setRatio (2.0f);
        resampler->prepare (spec);
    }

    // Twice the block size matches the resampler's ratio of 2: blocks of 512 samples need 1024
    // here.
    const auto numUpSamples = 2 * (int) spec.maximumBlockSize;
    mainUpBuffer.setSize ((int) spec.numChannels, numUpSamples);
    sideUpBuffer.setSize ((int) spec.numChannels, numUpSamples);
    mainUpBuffer.clear();
    sideUpBuffer.clear();

    for (auto& line : delayLines)
        line->prepare (spec);

    for (int stage = 0; stage < numStages; ++stage)
    {
        // Stage 0 has no own half-band, hence the null check.
        for (auto* halfBand : { mainHalfBands[stage].get(), sideHalfBands[stage].get() })
            if (halfBand != nullptr)
                halfBand->prepare ((int) spec.maximumBlockSize);

        // the framework's stages are only run when ours are not usable
        if (useOwnHalfBands)
            continue;

        for (auto* oversampler : { mainOversamplers[stage].get(), sideOversamplers[stage].get() })
        {
            // the stages were built for two channels; this count only sizes the unused
            // fractional-delay compensation
            oversampler->numChannels = (size_t) juce::jlimit (1, 2, (int) spec.numChannels);
            oversampler->initProcessing (spec.maximumBlockSize);
            oversampler->reset();
        }
    }

    // everything is clear now, whatever was selected before
    selectedEnabled = enabled;
    selectedType = type;
    // Recording the selection first keeps update() from seeing a change and resetting once more;
    // it then still sets the stage index and the latency.
    selectedStage = (juce::uint32) stageIndexFor (enabled, (int) type, spec.sampleRate);

    update();
}

//==============================================================================
int MOversampler::stageIndexFor (bool isEnabled, int oversamplingType, double sampleRate) noexcept
{
    if (! isEnabled)
        return 0;

    if (oversamplingType == halfBand2xType)
        return 1;

    if (oversamplingType == halfBandByRateType)
    {
        // The factor falls as the rate rises: 48000 × 8, 96000 × 4 and 192000 × 2 all come to
        // 384000. Rates between the ranges, such as 64000, get the final 2×.
        if (sampleRate <= 48000.0)
            return 3;

        if (sampleRate >= 88200.0 && sampleRate <= 96000.0)
            return 2;

        return 1;
    }

    return 0;
}

int MOversampler::rateFactorFor (bool isEnabled, int oversamplingType, double sampleRate) noexcept
{
    if (! isEnabled)
        return 1;

    // the resampler doubles the rate while the framework stage stays at 0
    if (oversamplingType == resamplerType)
        return 2;

    // Stages 0, 1, 2 and 3 give the factors 1, 2, 4 and 8.
    return 1 << stageIndexFor (isEnabled, oversamplingType, sampleRate);
}

int MOversampler::latencyFor (bool isEnabled, int oversamplingType, double sampleRate) const noexcept
{
    if (! isEnabled)
        return 0;

    if (oversamplingType == resamplerType)
        return resamplerLatency;

    // The cast drops any fraction of the stage's latency, as the result is a whole number of
    // samples.
    if (oversamplingType == halfBand2xType || oversamplingType == halfBandByRateType)
        return (int) stageLatencies[stageIndexFor (isEnabled, oversamplingType, sampleRate)];

    return 0;
}

// Cheap when nothing changed: the stage is worked out again, but filters are reset only on a new
// selection and the delay lines are told only about a new latency.
void MOversampler::update() noexcept
{
    stageIndex = (juce::uint32) stageIndexFor (enabled, (int) type, spec.sampleRate);

    // The stage is compared as well because the by-rate type can change stage with the sample rate
    // while enabled and type stay the same.
    if (enabled != selectedEnabled || type != selectedType || stageIndex != selectedStage)
    {
        selectedEnabled = enabled;
        selectedType = type;
        selectedStage = stageIndex;
        resetSelectedKind();
    }

    const auto newLatency = latencyFor (enabled, (int) type, spec.sampleRate);

    if (newLatency != latency)
    {
        for (auto& line : delayLines)
            line->setTargetDelay ((double) newLatency, -1);

        latency = newLatency;
    }
}

void MOversampler::resetSelectedKind() noexcept
{
    // A kind that ran before still holds the signal of that time; starting from silence keeps
    // it from replaying a stale fragment when it is selected again.
    if (type == resamplerType)
    {
        mainResampler->reset();
        sideResampler->reset();
    }
    else if (stageIndex < (juce::uint32) numStages)
    {
        // Main and side half-bands are created together, so testing one covers both.
        if (mainHalfBands[stageIndex] != nullptr)
        {
            mainHalfBands[stageIndex]->reset();
            sideHalfBands[stageIndex]->reset();
        }

        mainOversamplers[stageIndex]->reset();
        sideOversamplers[stageIndex]->reset();
    }
}

//==============================================================================
void MOversampler::process (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept
{
    jassert (sideChain.getNumSamples() >= main.getNumSamples());

    main.setNotClear();
    sideChain.setNotClear();

    // The assertion is gone in release builds, so the shorter length keeps both buffers within
    // bounds in the split loop.
    const auto numSamples = juce::jmin (main.getNumSamples(), sideChain.getNumSamples());
    // At least 1, so that the loop below advances even with a prepared size of 0.
    const auto chunkLength = juce::jmax (1, (int) spec.maximumBlockSize);

    if (numSamples <= chunkLength)
    {
        processChunk (main, sideChain, callback);
        return;
    }

    // Longer than prepared: run the prepared size at a time, so that nothing is reallocated
    // and no filter or delay state is lost.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // With 512 prepared, 1200 samples run as 512, 512 and 176; the callback is called once for
        // each.
        const auto length = juce::jmin (chunkLength, numSamples - start);
        // The chunk buffers refer to the caller's channels at an offset, so results land directly
        // in the original buffer.
        juce::AudioBuffer<double> mainChunk (main.getArrayOfWritePointers(), main.getNumChannels(), start, length);
        juce::AudioBuffer<double> sideChunk (sideChain.getArrayOfWritePointers(), sideChain.getNumChannels(), start, length);
        processChunk (mainChunk, sideChunk, callback);
    }
}

// Goes by type alone. Any other type number leaves both buffers as they are and does not call the
// callback.
void MOversampler::processChunk (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept
{
    if (type == halfBand2xType || type == halfBandByRateType)
        processHalfBand (main, sideChain, callback);
    else if (type == resamplerType)
        processResampler (main, sideChain, callback);
}

void MOversampler::processHalfBand (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept
{
    // the framework stages were built for two channels
    auto mainBlock = juce::dsp::AudioBlock<double> (main).getSubsetChannelBlock (0, (size_t) juce::jmin (2, main.getNumChannels()));
    auto sideBlock = juce::dsp::AudioBlock<double> (sideChain).getSubsetChannelBlock (0, (size_t) juce::jmin (2, sideChain.getNumChannels()));
    // Cuts the side chain to the main length, so the callback gets both blocks with the same
    // number of samples.
    sideBlock = sideBlock.getSubBlock (0, mainBlock.getNumSamples());

    if (useOwnHalfBands && mainHalfBands[stageIndex] != nullptr && sideBlock.getNumChannels() > 0)
    {
        // The callback changes mainUp in place, and processDown then reads that signal from the
        // half-band object itself, so the same object has to do both steps.
        auto mainUp = mainHalfBands[stageIndex]->processUp (mainBlock);
        auto sideUp = sideHalfBands[stageIndex]->processUp (sideBlock);

        callback (mainUp, sideUp);

        // nothing reads the side chain afterwards, so only the main signal comes back down
        mainHalfBands[stageIndex]->processDown (mainBlock);
        return;
    }

    auto& mainOversampler = *mainOversamplers[stageIndex];
    auto& sideOversampler = *sideOversamplers[stageIndex];

    // the framework hands back all of its stage's channels; pass on only those that carry input
    auto mainUp = mainOversampler.processSamplesUp (mainBlock).getSubsetChannelBlock (0, mainBlock.getNumChannels());
    auto sideUp = sideOversampler.processSamplesUp (sideBlock).getSubsetChannelBlock (0, sideBlock.getNumChannels());

    callback (mainUp, sideUp);

    // nothing reads the side chain afterwards, so only the main signal comes back down
    mainOversampler.processSamplesDown (mainBlock);
}

// The up buffers hold twice the prepared block size, so main must not be longer than that size;
// the splitting in process sees to it.
void MOversampler::processResampler (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept
{
    mainResampler->processUp (main, mainUpBuffer);
    sideResampler->processUp (sideChain, sideUpBuffer);

    const auto numUpSamples = (size_t) (2 * main.getNumSamples());
    // The buffer keeps its full prepared length, so the view is limited to the samples just
    // produced and to channels that exist on both sides.
    auto mainUp = juce::dsp::AudioBlock<double> (mainUpBuffer)
                      .getSubsetChannelBlock (0, (size_t) juce::jmin (main.getNumChannels(), mainUpBuffer.getNumChannels()))
                      .getSubBlock (0, numUpSamples);
    auto sideUp = juce::dsp::AudioBlock<double> (sideUpBuffer)
                      .getSubsetChannelBlock (0, (size_t) juce::jmin (sideChain.getNumChannels(), sideUpBuffer.getNumChannels()))
                      .getSubBlock (0, numUpSamples);

    callback (mainUp, sideUp);

    // Takes the view the callback has worked on. The side chain is not converted back, since its
    // result is not used.
    mainResampler->processDown (main, mainUp);
}
