#include "engine/dsp/MResampler.h"

void MResampler::setRatio (float newRatio) noexcept
{
    ratio = juce::jmax (1.0f, newRatio);
    inverseRatio = 1.0f / ratio;
}

void MResampler::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    interpolators.clear();

    for (juce::uint32 channel = 0; channel < spec.numChannels; ++channel)
        interpolators.add (new juce::ZeroOrderHoldInterpolator())->reset();

    const auto numChannels = (int) spec.numChannels;
    inputBuffer.setSize (numChannels, (int) spec.maximumBlockSize);
    upBuffer.setSize (numChannels, (int) ((float) spec.maximumBlockSize * ratio));
    inputBuffer.clear();
    upBuffer.clear();

    const auto cutoff = (double) cutoffFraction * spec.sampleRate;
    decimators[0].design (spec.sampleRate, cutoff, (int) ratio, (int) numTaps);

    if (spec.numChannels == 2)
        decimators[1].design (spec.sampleRate, cutoff, (int) ratio, (int) numTaps);
}

void MResampler::reset() noexcept
{
    for (auto* interpolator : interpolators)
        interpolator->reset();

    for (auto& decimator : decimators)
        decimator.reset();
}

//==============================================================================
void MResampler::processUp (const juce::AudioBuffer<double>& in, juce::AudioBuffer<double>& out) noexcept
{
    jassert (in.getNumSamples() <= inputBuffer.getNumSamples());

    const auto numSamples = juce::jmin (in.getNumSamples(), inputBuffer.getNumSamples());
    const auto numUpSamples = juce::jmin ((int) ((float) numSamples * ratio), out.getNumSamples());
    const auto numChannels = juce::jmin (in.getNumChannels(), interpolators.size());
    const auto wholeRatio = (int) ratio;

    for (int channel = 0; channel < juce::jmin (out.getNumChannels(), upBuffer.getNumChannels()); ++channel)
    {
        auto* destination = out.getWritePointer (channel);

        if (channel >= numChannels)
        {
            juce::FloatVectorOperations::clear (destination, numUpSamples);
            continue;
        }

        // a whole ratio holds every input sample for exactly `ratio` outputs, block after block,
        // which is what the zero-order-hold interpolator gives: write them directly, in single
        // precision as that path runs
        const auto* source = in.getReadPointer (channel);

        if ((float) wholeRatio == ratio)
        {
            if (wholeRatio == 2)
            {
                for (int i = 0; i < numUpSamples / 2; ++i)
                    destination[2 * i] = destination[2 * i + 1] = (double) (float) source[i];

                if ((numUpSamples & 1) != 0)
                    destination[numUpSamples - 1] = (double) (float) source[numUpSamples / 2];

                continue;
            }

            for (int i = 0, o = 0; o < numUpSamples; ++i)
            {
                const auto held = (double) (float) source[i];

                for (int r = 0; r < wholeRatio && o < numUpSamples; ++r)
                    destination[o++] = held;
            }

            continue;
        }

        auto* single = inputBuffer.getWritePointer (channel);
        auto* up = upBuffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            single[i] = (float) source[i];

        interpolators.getUnchecked (channel)->process ((double) inverseRatio, single, up, numUpSamples);

        for (int i = 0; i < numUpSamples; ++i)
            destination[i] = (double) up[i];
    }
}

void MResampler::processDown (juce::AudioBuffer<double>& out, const juce::dsp::AudioBlock<double>& up) noexcept
{
    const auto numChannels = (int) up.getNumChannels();

    if (numChannels != 1 && numChannels != 2)
        return;

    const auto numSamples = juce::jmin (out.getNumSamples(), (int) up.getNumSamples() / juce::jmax (1, (int) ratio));

    for (int channel = 0; channel < juce::jmin (numChannels, out.getNumChannels()); ++channel)
        decimators[channel].process (up.getChannelPointer ((size_t) channel), out.getWritePointer (channel), numSamples);
}
