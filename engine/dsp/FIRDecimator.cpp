/*
 * Designs a low-pass filter and runs it while keeping one output for each group of input samples.
 * design fixes the taps and sizes the history; process then writes a group into the history and
 * convolves once, so the outputs that would be dropped are never computed. The plain and the AVX2
 * route share the history and the write position, so either can continue where the other stopped.
 */
#include "engine/dsp/FIRDecimator.h"

#include "engine/dsp/SimdDispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

void FIRDecimator::design (double hostRate, double cutoff, int decimationFactor, int numTaps)
{
    sampleRate = hostRate;
    // A factor below 1 would break the remainder and the divisions below.
    factor = juce::jmax (1, decimationFactor);
    inputRate = (double) factor * sampleRate;

    // an odd tap count, so the centre lies on a tap
    const auto numTapsOdd = (juce::int64) numTaps + (juce::int64) (numTaps % 2) + 1;
    // A request for 64 taps gives 65 with the centre at 32; a request for 63 gives 65 as well.
    const auto centre = (numTapsOdd - 1) / 2;

    // leading zeros make the length a multiple of the factor
    const auto leadingZeros = factor - (numTapsOdd % factor);
    // For 65 taps and a factor of 2 there is one zero and a length of 66. A count that already
    // divides evenly gets a full factor of zeros: 65 taps at a factor of 5 make 70.
    length = leadingZeros + numTapsOdd;

    // The corner lies midway between the cutoff and half the host rate, as a fraction of the input
    // rate. For 48000 Hz, a cutoff of 20000 and a factor of 2 it is 22000 / 96000, about 0.229.
    const auto normalisedCutoff = ((0.5 * sampleRate + cutoff) / 2.0) / ((double) factor * sampleRate);
    const auto omega = juce::MathConstants<double>::twoPi * normalisedCutoff;

    coefficients.assign ((size_t) length, 0.0);
    double sum = 0.0;

    for (juce::int64 n = 0; n < numTapsOdd; ++n)
    {
        // the exact Blackman window
        const auto phase = juce::MathConstants<double>::twoPi * (double) n / (double) (numTapsOdd - 1);
        const auto window = 0.42659071367153911 - 0.49656061908856405 * std::cos (phase) + 0.076848667239896815 * std::cos (2.0 * phase);

        const auto offset = (double) (n - centre);
        // At the centre the quotient would be 0 / 0; omega is its limit, and the window is 1
        // there.
        const auto tap = n == centre ? omega : window * std::sin (offset * omega) / offset;

        coefficients[(size_t) (leadingZeros + n)] = tap;
        sum += tap;
    }

    // unity gain at DC; the scale is rounded to single precision like the rest of the type-0 path
    const auto scale = (double) (float) (1.0 / sum);

    for (auto& c : coefficients)
        c *= scale;

    // Twice the length makes room for the second copy that writeInput keeps.
    history.assign ((size_t) (2 * length), 0.0);
    writeIndex = 0;
}

void FIRDecimator::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    writeIndex = 0;
}

//==============================================================================
void FIRDecimator::writeInput (double sample) noexcept
{
    history[(size_t) writeIndex] = sample;
    history[(size_t) (writeIndex + length)] = sample;

    // After the step writeIndex names the oldest sample. With a length of 4 and samples 0 to 5
    // written it is 2, and slots 2 to 5 hold samples 2, 3, 4 and 5 in order.
    if (++writeIndex == length)
        writeIndex = 0;
}

double FIRDecimator::convolve() const noexcept
{
    // writeIndex stays below length, so reading length samples from here ends inside the doubled
    // buffer.
    const auto* oldestFirst = history.data() + writeIndex;
    const auto* taps = coefficients.data();
    double y = 0.0;
    juce::int64 j = 0;

#if defined(__SSE2__)
    // four taps at a time, in running sums that meet at the end
    auto sums = _mm_setzero_pd(), moreSums = _mm_setzero_pd();

    // A length of 66 takes 16 of these steps and one step of two, with nothing left for the scalar
    // loop.
    for (; j + 4 <= length; j += 4)
    {
        sums = _mm_add_pd (sums, _mm_mul_pd (_mm_loadu_pd (taps + j), _mm_loadu_pd (oldestFirst + j)));
        moreSums = _mm_add_pd (moreSums, _mm_mul_pd (_mm_loadu_pd (taps + j + 2), _mm_loadu_pd (oldestFirst + j + 2)));
    }

    for (; j + 2 <= length; j += 2)
        sums = _mm_add_pd (sums, _mm_mul_pd (_mm_loadu_pd (taps + j), _mm_loadu_pd (oldestFirst + j)));

    sums = _mm_add_pd (sums, moreSums);
    y = _mm_cvtsd_f64 (sums) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sums, sums));
#endif

    for (; j < length; ++j)
        y += taps[j] * oldestFirst[j];

    return y;
}

void FIRDecimator::process (const double* input, double* output, int numOutputSamples) noexcept
{
    // Before design has run there are no taps, and the output is left unwritten.
    if (length == 0)
        return;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
    {
        processWide (input, output, numOutputSamples);
        return;
    }
#endif

    for (int i = 0; i < numOutputSamples; ++i)
    {
        for (juce::int64 r = 0; r < factor; ++r)
            writeInput (*input++);

        output[i] = convolve();
    }
}

#if MARVOLT_AVX2_AVAILABLE
// The loop is repeated here so that the choice of AVX2 is made once per block and not for every
// output.
MARVOLT_TARGET_AVX2 void FIRDecimator::processWide (const double* input, double* output, int numOutputSamples) noexcept
{
    for (int i = 0; i < numOutputSamples; ++i)
    {
        for (juce::int64 r = 0; r < factor; ++r)
            writeInput (*input++);

        output[i] = convolveWide();
    }
}

MARVOLT_TARGET_AVX2 double FIRDecimator::convolveWide() const noexcept
{
    // convolve's two pairs of running sums in one register: each lane adds the same products
    // in the same order
    const auto* oldestFirst = history.data() + writeIndex;
    const auto* taps = coefficients.data();
    auto allSums = _mm256_setzero_pd();
    juce::int64 j = 0;

    for (; j + 4 <= length; j += 4)
        allSums = _mm256_add_pd (allSums, _mm256_mul_pd (_mm256_loadu_pd (taps + j), _mm256_loadu_pd (oldestFirst + j)));

    // The low half holds what convolve calls sums and the high half moreSums. They are joined only
    // after the step of two, as there, to keep the order of rounding.
    auto sums = _mm256_castpd256_pd128 (allSums);
    const auto moreSums = _mm256_extractf128_pd (allSums, 1);

    for (; j + 2 <= length; j += 2)
        sums = _mm_add_pd (sums, _mm_mul_pd (_mm_loadu_pd (taps + j), _mm_loadu_pd (oldestFirst + j)));

    sums = _mm_add_pd (sums, moreSums);
    auto y = _mm_cvtsd_f64 (sums) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sums, sums));

    for (; j < length; ++j)
        y += taps[j] * oldestFirst[j];

    return y;
}
#endif
