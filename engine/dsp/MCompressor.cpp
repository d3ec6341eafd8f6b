#include "engine/dsp/MCompressor.h"

namespace
{
constexpr double levelFloor = -100.0;
constexpr float levelFloorFloat = -100.0f;

/** A block channel's samples through one interface for buffers and blocks. */
inline double* channelOf (juce::AudioBuffer<double>& buffer, size_t c) { return buffer.getWritePointer ((int) c); }
inline const double* channelOf (const juce::AudioBuffer<double>& buffer, size_t c) { return buffer.getReadPointer ((int) c); }
inline double* channelOf (juce::dsp::AudioBlock<double>& block, size_t c) { return block.getChannelPointer (c); }
inline const double* channelOf (const juce::dsp::AudioBlock<double>& block, size_t c) { return block.getChannelPointer (c); }
} // namespace

MCompressor::MCompressor()
{
    updateCoefficients();
}

void MCompressor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    for (auto& detector : detectors)
        detector.prepare (spec);

    updateCoefficients();

    for (auto& detector : detectors)
        detector.reset();
}

void MCompressor::updateCoefficients() noexcept
{
    inverseRatio = 1.0 / ratio;

    for (auto& detector : detectors)
    {
        detector.attackTime = attackTime;
        detector.releaseTime = releaseTime;
        detector.updateCoefficients();
    }
}

double MCompressor::computeGain (int channel, double sideChainSample) noexcept
{
    const auto envelope = (channel == 0 || channel == 1) ? detectors[channel].processSample (channel, sideChainSample)
                                                         : 1.0;
    const auto level = juce::Decibels::gainToDecibels (envelope, levelFloor);

    // the curve runs in single precision on purpose: the shipped gains were measured that way
    const auto overshoot = (float) (level - threshold);
    const auto slope = (float) (inverseRatio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);

    float curveDb = 0.0f;

    if (overshoot <= -halfKnee)
        curveDb = 0.0f;
    else if (overshoot <= halfKnee)
        curveDb = (overshoot + halfKnee) * (overshoot + halfKnee) * (slope / 2.0f) / (float) knee;
    else
        curveDb = overshoot * slope;

    const auto curveGain = decibelsToGain (curveDb);
    const auto gainDb = gainToDecibels (curveGain);

    if (gainDb < (float) -range)
        return (double) decibelsToGain ((float) -range);

    return (double) decibelsToGain (gainDb);
}

float MCompressor::decibelsToGain (float decibels) noexcept
{
    // divided by 20, not multiplied by 0.05f: the two differ in the last place for some values
    return decibels > levelFloorFloat ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float MCompressor::gainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), levelFloorFloat) : levelFloorFloat;
}

MCompressor::GainReduction MCompressor::process (juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& sideChain) noexcept
{
    jassert (sideChain.getNumChannels() >= main.getNumChannels() && sideChain.getNumSamples() >= main.getNumSamples());

    // a smaller side chain would be read past its end
    const auto numChannels = (size_t) juce::jmin (main.getNumChannels(), sideChain.getNumChannels());
    const auto numSamples = (size_t) juce::jmin (main.getNumSamples(), sideChain.getNumSamples());
    return processChannels (main, sideChain, numChannels, numSamples);
}

MCompressor::GainReduction MCompressor::processBlock (juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& sideChain) noexcept
{
    const auto numChannels = juce::jmin ((size_t) spec.numChannels, main.getNumChannels(), sideChain.getNumChannels());
    const auto numSamples = juce::jmin (main.getNumSamples(), sideChain.getNumSamples());
    return processChannels (main, sideChain, numChannels, numSamples);
}

template <typename Main, typename SideChain>
MCompressor::GainReduction MCompressor::processChannels (Main& main, const SideChain& sideChain, size_t numChannels, size_t numSamples) noexcept
{
    double sums[2] = { 0.0, 0.0 };

    // channel by channel: each channel has its own detector, so the order of samples across
    // channels does not matter
    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* out = channelOf (main, c);
        const auto* detectorInput = channelOf (sideChain, c);
        double sum = 0.0;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto gain = computeGain ((int) c, detectorInput[i]);
            out[i] *= gain;
            sum += juce::Decibels::gainToDecibels (gain, levelFloor);
        }

        if (c < 2)
            sums[c] = sum;
    }

    if (numSamples == 0)
        return {};

    const auto n = (double) numSamples;
    return { -sums[0] / n, -sums[1] / n };
}
