/*
 * Doubles as the upward and downward half of an oversampling pair: input samples are held and
 * repeated to raise the rate, and one FIR decimator per channel filters and thins the result on
 * the way back. The ratio fixes the buffer sizes and the decimator design, so setRatio has to come
 * before prepare, and prepare before any block. processUp picks a path per channel from the ratio,
 * and the whole-ratio paths keep no state between blocks. Both directions shorten the work to what
 * the buffers hold instead of running past their ends.
 */
#include "engine/dsp/MResampler.h"

#include "engine/dsp/SimdDispatch.h"

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

void MResampler::setRatio (float newRatio) noexcept
{
    // A ratio below 1 becomes 1, so the inverse never divides by zero and the whole part used by
    // the decimators is at least 1.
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
    // Only the interpolating path uses this buffer; 512 samples at ratio 2 need 1024 here.
    upBuffer.setSize (numChannels, (int) ((float) spec.maximumBlockSize * ratio));
    inputBuffer.clear();
    upBuffer.clear();

    // The cutoff is a fraction of the host rate: 0.43 × 48000 gives 20640 Hz, below the 24000 Hz
    // where folding starts.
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
    // Limited by the room in the destination, so a short output buffer ends the hold early.
    const auto numUpSamples = juce::jmin ((int) ((float) numSamples * ratio), out.getNumSamples());
    const auto numChannels = juce::jmin (in.getNumChannels(), interpolators.size());
    const auto wholeRatio = (int) ratio;

    for (int channel = 0; channel < juce::jmin (out.getNumChannels(), upBuffer.getNumChannels()); ++channel)
    {
        auto* destination = out.getWritePointer (channel);

        if (channel >= numChannels)
            juce::FloatVectorOperations::clear (destination, numUpSamples);
        else if (wholeRatio == 2 && ratio == 2.0f)
            holdTwice (in.getReadPointer (channel), destination, numUpSamples);
        else if ((float) wholeRatio == ratio)
            holdWholeRatio (in.getReadPointer (channel), destination, numUpSamples);
        else
            interpolate (channel, in.getReadPointer (channel), destination, numSamples, numUpSamples);
    }
}

// A whole ratio holds every input sample for exactly `ratio` outputs, block after block, which
// is what the zero-order-hold interpolator gives: write them directly, in single precision as
// that path runs.
void MResampler::holdTwice (const double* source, double* destination, int numUpSamples) noexcept
{
    int i = 0;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
        i = holdTwiceFourAtATime (source, destination, numUpSamples);
#endif

    // Continues at the first input the vector loop did not hold, or at 0 when it did not run.
    for (; 2 * i + 2 <= numUpSamples; ++i)
        destination[2 * i] = destination[2 * i + 1] = (double) (float) source[i];

    // An odd output count ends in the middle of a hold: for 7 outputs the pairs use inputs 0 to 2
    // and the last output takes input 3.
    if ((numUpSamples & 1) != 0)
        destination[numUpSamples - 1] = (double) (float) source[numUpSamples / 2];
}

#if MARVOLT_AVX2_AVAILABLE
MARVOLT_TARGET_AVX2 int MResampler::holdTwiceFourAtATime (const double* source, double* destination, int numUpSamples) noexcept
{
    // the packed conversions round as the single casts do
    int i = 0;

    // Each pass needs room for eight outputs: with 20 outputs it runs twice, returns 8 and leaves
    // inputs 8 and 9 to the plain loop.
    for (; 2 * i + 8 <= numUpSamples; i += 4)
    {
        const auto held = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_loadu_pd (source + i)));
        // The selector 0x50 repeats lanes 0 and 1 as 0, 0, 1, 1, and 0xfa below does the same for
        // lanes 2 and 3.
        _mm256_storeu_pd (destination + 2 * i, _mm256_permute4x64_pd (held, 0x50));
        _mm256_storeu_pd (destination + 2 * i + 4, _mm256_permute4x64_pd (held, 0xfa));
    }

    return i;
}
#endif

void MResampler::holdWholeRatio (const double* source, double* destination, int numUpSamples) const noexcept
{
    const auto wholeRatio = (int) ratio;

    for (int i = 0, o = 0; o < numUpSamples; ++i)
    {
        const auto held = (double) (float) source[i];

        for (int r = 0; r < wholeRatio && o < numUpSamples; ++r)
            destination[o++] = held;
    }
}

void MResampler::interpolate (int channel, const double* source, double* destination, int numSamples, int numUpSamples) noexcept
{
    auto* single = inputBuffer.getWritePointer (channel);
    auto* up = upBuffer.getWritePointer (channel);

    for (int i = 0; i < numSamples; ++i)
        single[i] = (float) source[i];

    // The interpolator expects inputs per output, hence the inverse ratio, and it carries its
    // fractional position into the next block.
    interpolators.getUnchecked (channel)->process ((double) inverseRatio, single, up, numUpSamples);

    for (int i = 0; i < numUpSamples; ++i)
        destination[i] = (double) up[i];
}

void MResampler::processDown (juce::AudioBuffer<double>& out, const juce::dsp::AudioBlock<double>& up) noexcept
{
    const auto numChannels = (int) up.getNumChannels();

    // There are two decimators, so a wider block would index past them.
    if (numChannels != 1 && numChannels != 2)
        return;

    const auto numSamples = juce::jmin (out.getNumSamples(), (int) up.getNumSamples() / juce::jmax (1, (int) ratio));

    for (int channel = 0; channel < juce::jmin (numChannels, out.getNumChannels()); ++channel)
        decimators[channel].process (up.getChannelPointer ((size_t) channel), out.getWritePointer (channel), numSamples);
}
