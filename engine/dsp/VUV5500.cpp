#include "engine/dsp/VUV5500.h"

#include "engine/dsp/RandomPercent.h"
#include "engine/dsp/SimdDispatch.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>

namespace
{
/** What one unit's two channels need per step, as (left, right) pairs. */
struct UnitLanes
{
    // Lane 0 is left and lane 1 right. feedback holds k + damping, and mixQ the divisor already
    // chosen by the sign of the level.
    __m128d k, feedback, norm, level, dry, mixQ;
    // Point into the unit's own state vectors, which need at least two entries; runColourCascade
    // writes the final states back through them.
    double* state1;
    double* state2;
};

/** One step of both units: lanes 0 and 1 the first unit (mode 5) on the new input, lanes 2 and
    3 the second (mode 1) on the first unit's last output; tick's arithmetic step for step.
*/
struct CascadeStep
{
    __m256d k, feedback, norm, level, dry, mixQ;
    __m256d s1, s2, y;

    MARVOLT_TARGET_AVX2 void run (__m128d input) noexcept
    {
        // The low half is the new input and the high half is the low half of y, the first unit's
        // output from the previous step. y must therefore be read here before it is overwritten
        // below. The undefined upper half left by the cast is never selected.
        const auto x = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (input), y, 0x20);
        const auto hp = _mm256_mul_pd (_mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (feedback, s1)), s2), norm);
        const auto bp = _mm256_add_pd (_mm256_mul_pd (hp, k), s1);
        s1 = _mm256_add_pd (bp, _mm256_mul_pd (hp, k));
        const auto lp = _mm256_add_pd (_mm256_mul_pd (bp, k), s2);
        s2 = _mm256_add_pd (lp, _mm256_mul_pd (bp, k));

        const auto band = _mm256_add_pd (_mm256_mul_pd (dry, x), _mm256_div_pd (_mm256_mul_pd (level, bp), mixQ));
        const auto highPass = _mm256_mul_pd (level, hp);
        // Both mixes are computed for all four lanes; the mask keeps the band mix in lanes 0 and 1
        // and takes the high-pass in lanes 2 and 3.
        y = _mm256_blend_pd (band, highPass, 0b1100);
    }
};

// Because the second unit lags by one sample, n samples take n + 1 steps: four samples take five,
// and the step that reads input 2 writes output 1. Working in place is possible since each input
// is read before the slot behind it is written. At least one sample is required, as index 0 is
// read unconditionally.
MARVOLT_TARGET_AVX2 void runColourCascade (const UnitLanes& first, const UnitLanes& second, double* left, double* right, int numSamples) noexcept
{
    // _mm256_set_m128d and _mm256_set_pd take the highest lane first, hence the second unit before
    // the first and right before left.
    CascadeStep step {
        _mm256_set_m128d (second.k, first.k),
        _mm256_set_m128d (second.feedback, first.feedback),
        _mm256_set_m128d (second.norm, first.norm),
        _mm256_set_m128d (second.level, first.level),
        _mm256_set_m128d (second.dry, first.dry),
        _mm256_set_m128d (second.mixQ, first.mixQ),
        _mm256_set_pd (second.state1[1], second.state1[0], first.state1[1], first.state1[0]),
        _mm256_set_pd (second.state2[1], second.state2[0], first.state2[1], first.state2[0]),
        _mm256_setzero_pd()
    };

    // the first sample moves the first unit alone: the second one's state is put back
    {
        const auto held1 = step.s1, held2 = step.s2;
        step.run (_mm_set_pd (right[0], left[0]));
        // Mask 0b1100 restores lanes 2 and 3. Without it the second unit would advance on the
        // initial zero in y, a sample that is not in the signal.
        step.s1 = _mm256_blend_pd (step.s1, held1, 0b1100);
        step.s2 = _mm256_blend_pd (step.s2, held2, 0b1100);
    }

    for (int i = 1; i < numSamples; ++i)
    {
        step.run (_mm_set_pd (right[i], left[i]));
        const auto out = _mm256_extractf128_pd (step.y, 1);
        _mm_storel_pd (left + i - 1, out);
        _mm_storeh_pd (right + i - 1, out);
    }

    // the last sample moves the second unit alone
    {
        const auto held1 = step.s1, held2 = step.s2;
        // The zero input is a filler for the first unit, whose states are restored below; the
        // second unit still receives the first one's real last output through y.
        step.run (_mm_setzero_pd());
        step.s1 = _mm256_blend_pd (step.s1, held1, 0b0011);
        step.s2 = _mm256_blend_pd (step.s2, held2, 0b0011);
        const auto out = _mm256_extractf128_pd (step.y, 1);
        _mm_storel_pd (left + numSamples - 1, out);
        _mm_storeh_pd (right + numSamples - 1, out);
    }

    alignas (32) double states1[4], states2[4];
    _mm256_store_pd (states1, step.s1);
    _mm256_store_pd (states2, step.s2);
    first.state1[0] = states1[0];
    first.state1[1] = states1[1];
    second.state1[0] = states1[2];
    second.state1[1] = states1[3];
    first.state2[0] = states2[0];
    first.state2[1] = states2[1];
    second.state2[0] = states2[2];
    second.state2[1] = states2[3];
}
} // namespace
#endif

template <typename SampleType>
VUV5500<SampleType>::VUV5500 (const juce::String& unitName)
    : name (unitName)
{
    // Uses the member defaults, so the coefficients are valid before prepare supplies the real
    // rate.
    updateCoefficients();
    startDriftTimer();
}

template <typename SampleType>
VUV5500<SampleType>::~VUV5500()
{
    // Stopped here, while the level and drift members that driftStep uses still exist.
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
void VUV5500<SampleType>::reset() noexcept
{
    std::fill (state1.begin(), state1.end(), SampleType());
    std::fill (state2.begin(), state2.end(), SampleType());
}

template <typename SampleType>
void VUV5500<SampleType>::updateCoefficients() noexcept
{
    // The tangent makes the digital filter hit the set frequency exactly; it grows without bound
    // towards half the sample rate, so frequency must stay below that, and q must not be zero. The
    // defaults of 1000 Hz, q 0.5 and 44100 Hz give k about 0.0714, damping 2 and norm about 0.871.
    k = std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    damping = 1.0 / q;
    norm = 1.0 / (1.0 + damping * k + k * k);
}

template <typename SampleType>
SampleType VUV5500<SampleType>::tickAtLevel (int channel, SampleType x, double currentLevel) noexcept
{
    // A disabled unit passes the sample through and leaves its states frozen, so it resumes from
    // them when enabled again.
    if (! enabled)
        return x;

    jassert (juce::isPositiveAndBelow (channel, (int) state1.size()));
    auto& s1 = state1[(size_t) channel];
    auto& s2 = state2[(size_t) channel];

    // hp depends on bp and lp of the same sample, which depend on hp. Substituting bp = k·hp + s1
    // and lp = k·bp + s2 into hp = x - damping·bp - lp gives this closed form, with norm as the
    // divisor, so no one-sample delay enters the loop.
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
            // At the centre frequency bp has q times the input's amplitude, so with D = 1 a level
            // of 1 doubles the signal. A level of -1 divides by 3q and leaves 1 - 1/3, about 0.67,
            // so cuts are gentler than boosts.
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
        // processPair's SSE2 path does not test enabled itself, so the test has to be made here.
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
    // _mm_set_pd takes the high lane first, so channel 0 lands in the low lane.
    auto s1 = _mm_set_pd ((double) state1[1], (double) state1[0]);
    auto s2 = _mm_set_pd ((double) state2[1], (double) state2[0]);

    // The mode is chosen once per block by passing the output formula in, instead of branching on
    // each sample. s1 and s2 are captured by reference, so they hold the final states when the
    // loop ends.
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
    // _mm_cvtsd_f64 reads the low lane only, so channel 1 is moved down first.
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
void VUV5500<SampleType>::processCascade (VUV5500& first, VUV5500& second, juce::AudioBuffer<SampleType>& buffer) noexcept
{
#if MARVOLT_AVX2_AVAILABLE
    if constexpr (std::is_same_v<SampleType, double>)
    {
        const auto numSamples = buffer.getNumSamples();
        // The mode test is literal: another value that acts like 5 in tickAtLevel takes the plain
        // path, as do single-sample blocks, mono buffers and a disabled unit.
        const auto runsAsCascade = SimdDispatch::useAvx2() && first.enabled && second.enabled && first.mode == 5 && second.mode == 1
                                   && buffer.getNumChannels() >= 2 && first.state1.size() >= 2 && second.state1.size() >= 2 && numSamples > 1;

        if (runsAsCascade)
        {
            const auto lanesOf = [] (VUV5500& unit)
            {
                const auto currentLevel = unit.level.load (std::memory_order_relaxed);
                return UnitLanes { _mm_set1_pd (unit.k), _mm_set1_pd (unit.k + unit.damping), _mm_set1_pd (unit.norm), _mm_set1_pd (currentLevel), _mm_set1_pd (unit.dryGain), _mm_set1_pd (currentLevel >= 0.0 ? unit.q : 3.0 * unit.q), unit.state1.data(), unit.state2.data() };
            };

            const auto firstLanes = lanesOf (first);
            const auto secondLanes = lanesOf (second);
            runColourCascade (firstLanes, secondLanes, buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

            // channels past the two run unit by unit, as in process
            for (auto* unit : { &first, &second })
            {
                // Taken from the lanes rather than the atomic, so a drift step during the block
                // cannot give these channels a different level from channels 0 and 1. The first
                // unit finishes them before the second starts, since its output is the second
                // one's input.
                const auto currentLevel = unit == &first ? _mm_cvtsd_f64 (firstLanes.level) : _mm_cvtsd_f64 (secondLanes.level);
                const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) unit->state1.size());

                for (int c = 2; c < numChannels; ++c)
                {
                    auto* samples = buffer.getWritePointer (c);

                    for (int i = 0; i < numSamples; ++i)
                        samples[i] = unit->tickAtLevel (c, samples[i], currentLevel);
                }

                unit->snapToZero();
            }

            return;
        }
    }
#endif

    first.process (buffer);
    second.process (buffer);
}

template <typename SampleType>
void VUV5500<SampleType>::snapToZero() noexcept
{
    // Decaying states would otherwise shrink into denormal numbers, which many CPUs process
    // slowly. The bound lies about 160 dB below full scale.
    constexpr auto bound = (double) 1.0e-8f;

    for (auto* states : { &state1, &state2 })
        for (auto& value : *states)
            if (std::abs ((double) value) <= bound)
                value = SampleType();
}

template <typename SampleType>
void VUV5500<SampleType>::driftStep() noexcept
{
    // Besides its initial value, level is written only here, so a changed levelBase is not heard
    // until the next drift step. A random share of 0.002 on a base of 0.5 gives 0.501.
    level.store ((randomPercent (driftAmount.load()) + 1.0) * levelBase.load());
}

template <typename SampleType>
void VUV5500<SampleType>::startDriftTimer()
{
    // The cast drops fractions of a millisecond. A changed driftIntervalMs takes effect only when
    // this is called again.
    startTimer (timerId, (int) driftIntervalMs);
}

template <typename SampleType>
void VUV5500<SampleType>::timerCallback (int id)
{
    if (id == timerId)
        driftStep();
}

// The member definitions live in this source file, so another sample type needs its own
// instantiation here to link.
template class VUV5500<double>;
