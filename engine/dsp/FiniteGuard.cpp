#include "engine/dsp/FiniteGuard.h"

#include "engine/dsp/SimdDispatch.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

namespace
{
#if MARVOLT_AVX2_AVAILABLE
/** isFinite on the first whole groups of eight samples; `checked` tells how many it read. */
MARVOLT_TARGET_AVX2 bool areFiniteEightAtATime (const double* samples, size_t numSamples, size_t& checked) noexcept
{
    const auto zero = _mm256_setzero_pd();
    auto first = zero;
    auto second = zero;
    size_t i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        first = _mm256_or_pd (first, _mm256_mul_pd (zero, _mm256_loadu_pd (samples + i)));
        second = _mm256_or_pd (second, _mm256_mul_pd (zero, _mm256_loadu_pd (samples + i + 4)));
    }

    checked = i;
    const auto any = _mm256_or_pd (first, second);
    return _mm256_movemask_pd (_mm256_cmp_pd (any, any, _CMP_UNORD_Q)) == 0;
}
#endif
} // namespace

namespace FiniteGuard
{
bool isFinite (const double* samples, size_t numSamples) noexcept
{
    // 0 · x is zero for every finite x and NaN for NaN and both infinities; or-ing the products'
    // bits keeps a NaN a NaN, so one test at the end answers for all of them
    size_t i = 0;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2() && ! areFiniteEightAtATime (samples, numSamples, i))
        return false;
#endif

#if defined(__SSE2__)
    const auto zero = _mm_setzero_pd();
    auto first = zero;
    auto second = zero;

    for (; i + 4 <= numSamples; i += 4)
    {
        first = _mm_or_pd (first, _mm_mul_pd (zero, _mm_loadu_pd (samples + i)));
        second = _mm_or_pd (second, _mm_mul_pd (zero, _mm_loadu_pd (samples + i + 2)));
    }

    const auto any = _mm_or_pd (first, second);

    if (_mm_movemask_pd (_mm_cmpunord_pd (any, any)) != 0)
        return false;
#endif

    for (; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            return false;

    return true;
}

bool silenceNonFinite (double* samples, size_t numSamples) noexcept
{
    if (isFinite (samples, numSamples))
        return false;

    for (size_t i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0;

    return true;
}

bool silenceNonFinite (juce::AudioBuffer<double>& buffer, int firstChannel, int numChannels) noexcept
{
    const auto end = juce::jmin (buffer.getNumChannels(), firstChannel + numChannels);
    const auto numSamples = (size_t) juce::jmax (0, buffer.getNumSamples());
    auto silenced = false;

    for (int channel = juce::jmax (0, firstChannel); channel < end; ++channel)
    {
        // asked through the read pointer, so that a block without a bad sample stays as it was
        if (! isFinite (buffer.getReadPointer (channel), numSamples))
        {
            silenceNonFinite (buffer.getWritePointer (channel), numSamples);
            silenced = true;
        }
    }

    return silenced;
}
} // namespace FiniteGuard
