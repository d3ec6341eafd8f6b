#include "engine/dsp/VUV5500.h"

#include "engine/dsp/RandomPercent.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <typename SampleType>
VUV5500<SampleType>::VUV5500 (const juce::String& unitName)
    : name (unitName)
{
    updateCoefficients();
    startDriftTimer();
}

template <typename SampleType>
VUV5500<SampleType>::~VUV5500()
{
    stopTimer (timerId);
}

template <typename SampleType>
void VUV5500<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    state1.assign (spec.numChannels, SampleType());
    state2.assign (spec.numChannels, SampleType());
    updateCoefficients();
}

template <typename SampleType>
void VUV5500<SampleType>::updateCoefficients() noexcept
{
    k = std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    damping = 1.0 / q;
    norm = 1.0 / (1.0 + damping * k + k * k);
}

template <typename SampleType>
SampleType VUV5500<SampleType>::tickAtLevel (int channel, SampleType x, double currentLevel) noexcept
{
    if (! enabled)
        return x;

    jassert (juce::isPositiveAndBelow (channel, (int) state1.size()));
    auto& s1 = state1[(size_t) channel];
    auto& s2 = state2[(size_t) channel];

    const auto hp = (x - (k + damping) * s1 - s2) * norm;
    const auto bp = hp * k + s1;
    s1 = (SampleType) (bp + hp * k);
    const auto lp = bp * k + s2;
    s2 = (SampleType) (lp + bp * k);

    const auto l = currentLevel;
    const auto d = dryGain;

    switch (mode)
    {
        case 0:
            return (SampleType) (l * lp);
        case 1:
            return (SampleType) (l * hp);
        case 2:
            return (SampleType) (l * lp / q + d * x);
        case 3:
            return (SampleType) (l * hp / q + d * x);
        case 4:
            return (SampleType) (l * bp);
        default:
            return (SampleType) (d * x + l * bp / (l >= 0.0 ? q : 3.0 * q));
    }
}

template <typename SampleType>
void VUV5500<SampleType>::process (juce::AudioBuffer<SampleType>& buffer) noexcept
{
    jassert ((size_t) buffer.getNumChannels() <= state1.size());

    // channels beyond the prepared ones have no state to run on
    const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) state1.size());
    const auto numSamples = buffer.getNumSamples();
    const auto currentLevel = level.load (std::memory_order_relaxed);
    auto c = 0;

    if constexpr (std::is_same_v<SampleType, double>)
    {
        if (enabled && numChannels >= 2)
        {
            processPair (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, currentLevel);
            c = 2;
        }
    }

    for (; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = tickAtLevel (c, samples[i], currentLevel);
    }

    snapToZero();
}

template <typename SampleType>
void VUV5500<SampleType>::processPair (double* first, double* second, int numSamples, double currentLevel) noexcept
{
#if defined(__SSE2__)
    // channels 0 and 1 side by side in one register, with tick's arithmetic step for step
    const auto kv = _mm_set1_pd (k);
    const auto feedback = _mm_set1_pd (k + damping);
    const auto normv = _mm_set1_pd (norm);
    const auto l = _mm_set1_pd (currentLevel);
    const auto d = _mm_set1_pd (dryGain);
    const auto qv = _mm_set1_pd (q);
    const auto mixQ = _mm_set1_pd (currentLevel >= 0.0 ? q : 3.0 * q);
    auto s1 = _mm_set_pd ((double) state1[1], (double) state1[0]);
    auto s2 = _mm_set_pd ((double) state2[1], (double) state2[0]);

    const auto run = [&] (auto output)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = _mm_set_pd (second[i], first[i]);
            const auto hp = _mm_mul_pd (_mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (feedback, s1)), s2), normv);
            const auto bp = _mm_add_pd (_mm_mul_pd (hp, kv), s1);
            s1 = _mm_add_pd (bp, _mm_mul_pd (hp, kv));
            const auto lp = _mm_add_pd (_mm_mul_pd (bp, kv), s2);
            s2 = _mm_add_pd (lp, _mm_mul_pd (bp, kv));

            const auto y = output (x, hp, bp, lp);
            _mm_storel_pd (first + i, y);
            _mm_storeh_pd (second + i, y);
        }
    };

    switch (mode)
    {
        case 0:
            run ([&] (__m128d, __m128d, __m128d, __m128d lp)
                 { return _mm_mul_pd (l, lp); });
            break;
        case 1:
            run ([&] (__m128d, __m128d hp, __m128d, __m128d)
                 { return _mm_mul_pd (l, hp); });
            break;
        case 2:
            run ([&] (__m128d x, __m128d, __m128d, __m128d lp)
                 { return _mm_add_pd (_mm_div_pd (_mm_mul_pd (l, lp), qv), _mm_mul_pd (d, x)); });
            break;
        case 3:
            run ([&] (__m128d x, __m128d hp, __m128d, __m128d)
                 { return _mm_add_pd (_mm_div_pd (_mm_mul_pd (l, hp), qv), _mm_mul_pd (d, x)); });
            break;
        case 4:
            run ([&] (__m128d, __m128d, __m128d bp, __m128d)
                 { return _mm_mul_pd (l, bp); });
            break;
        default:
            run ([&] (__m128d x, __m128d, __m128d bp, __m128d)
                 { return _mm_add_pd (_mm_mul_pd (d, x), _mm_div_pd (_mm_mul_pd (l, bp), mixQ)); });
            break;
    }

    state1[0] = (SampleType) _mm_cvtsd_f64 (s1);
    state1[1] = (SampleType) _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
    state2[0] = (SampleType) _mm_cvtsd_f64 (s2);
    state2[1] = (SampleType) _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
#else
    for (int i = 0; i < numSamples; ++i)
    {
        first[i] = tickAtLevel (0, first[i], currentLevel);
        second[i] = tickAtLevel (1, second[i], currentLevel);
    }
#endif
}

template <typename SampleType>
void VUV5500<SampleType>::snapToZero() noexcept
{
    constexpr auto bound = (double) 1.0e-8f;

    for (auto* states : { &state1, &state2 })
        for (auto& value : *states)
            if (std::abs ((double) value) <= bound)
                value = SampleType();
}

template <typename SampleType>
void VUV5500<SampleType>::driftStep() noexcept
{
    level.store ((randomPercent (driftAmount.load()) + 1.0) * levelBase.load());
}

template <typename SampleType>
void VUV5500<SampleType>::startDriftTimer()
{
    startTimer (timerId, (int) driftIntervalMs);
}

template <typename SampleType>
void VUV5500<SampleType>::timerCallback (int id)
{
    if (id == timerId)
        driftStep();
}

template class VUV5500<double>;
