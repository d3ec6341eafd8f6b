/*
 * Filters audio through recursive sections whose coefficients glide towards their targets, one
 * channel at a time, two channels per register, or two cascaded stereo pairs per register.
 * processCascade takes the widest loop when its four sections allow it and otherwise calls
 * processPair twice; processPair in turn falls back to processSamples per channel. The loops load
 * the same smoothers and states and store back what they moved, so consecutive blocks may take
 * different paths. settledSeen remembers that the smoothers sit on their targets, so code that
 * moves a target or a smoother has to clear it.
 */
#include "engine/dsp/MIIRFilter.h"

#include "engine/dsp/SimdDispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

namespace
{
// b0, b1, b2, a1, a2 of a second-order section in smoother order
constexpr int smootherOf[] = { 0, 1, 2, 4, 5 };

// the single-precision flush level of snapToZero
constexpr auto tinyState = (double) 1.0e-8f;

#if defined(__SSE2__)
/** snapToZero on two state values in a register: the same test, so the same values. */
inline __m128d flushedTiny (__m128d values) noexcept
{
    // Both comparisons are strict, so a value exactly on the bound is kept, and a NaN fails both
    // and is kept too, just as in the scalar test.
    const auto tiny = _mm_and_pd (_mm_cmpgt_pd (values, _mm_set1_pd (-tinyState)), _mm_cmplt_pd (values, _mm_set1_pd (tinyState)));
    // A tiny lane has an all-ones mask, and and-not turns it into zero; the other lanes pass
    // untouched.
    return _mm_andnot_pd (tiny, values);
}

/** Stores two second-order sections' states from their lanes and flushes them. Such a section
    uses states 0 and 1 alone; the others were flushed when last written, so these two are all
    that snapToZero would change.
*/
template <typename States>
void storeSecondOrderStates (States& left, States& right, __m128d s0, __m128d s1) noexcept
{
    // Lane 0 belongs to the left section and lane 1 to the right one, so both are flushed before
    // they are taken apart.
    s0 = flushedTiny (s0);
    s1 = flushedTiny (s1);
    left[0] = _mm_cvtsd_f64 (s0);
    left[1] = _mm_cvtsd_f64 (s1);
    // The scalar conversion reads only the low lane, so the right section's value is first moved
    // down from the high one.
    right[0] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s0, s0));
    right[1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
}
#endif
} // namespace

// Leaves the target coefficients alone: only the smoothed values return to a wire, so the next
// block starts gliding from there to the design already set.
void MIIRFilter::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    for (auto& smoother : smoothers)
    {
        smoother.prepare (spec);
        smoother.setState (0.0);
    }

    // Smoother 0 follows b0. With b0 = 1, all other coefficients 0 and an empty state, the
    // recursion gives y = 1 · x + 0.
    smoothers[0].setState (1.0);
    // The smoothers were just moved, so an earlier finding that they had settled no longer holds.
    settledSeen = false;
    reset();
}

// The member order is the order the state belongs to, while getFilterOrder() follows the targets.
// The processing methods compare the two and come here when they differ, because state values of
// one order have no meaning in another.
void MIIRFilter::reset() noexcept
{
    order = getFilterOrder();
    state.fill (0.0);
}

// A change of order is not adopted here. The state keeps its old order until the next processing
// call notices the difference and resets it.
void MIIRFilter::setCoefficients (const double* values, int numValues) noexcept
{
    // An order N needs 2N + 1 values, so 3, 5 and 7 give orders 1, 2 and 3. A count of 4 fails the
    // odd test and 9 exceeds the maximum.
    const auto usable = numValues >= 3 && numValues <= maximumNumCoefficients && (numValues % 2) == 1;
    jassert (usable);

    if (! usable)
        return;

    // With fewer values than before, the tail of the array keeps old numbers; the filter loops
    // stop at the current order and do not read them.
    std::copy (values, values + numValues, coefficients.begin());
    numCoefficients = numValues;
    settledSeen = false;
    // Index 1 against 3 compares b1 with a1, index 2 against 4 compares b2 with a2. For {1, -1.8,
    // 0.9, -1.8, 0.9} and x = 0.5 from an empty state, y is 0.5, the first state is -0.9 + 0.9 = 0
    // and the second 0.45 - 0.45 = 0. The comparison is exact because a nearly equal pair would
    // leave a residue in the state.
    designIsWire = numValues == 5 && values[0] == 1.0 && values[1] == values[3] && values[2] == values[4];
}

void MIIRFilter::processSamples (const double* input, double* output, int numSamples, const double* targetCoefficients) noexcept
{
    // the smoothers follow the given targets, which need not be the stored ones
    settledSeen = false;

    // Has to come before the switch, which selects the loop by the adopted order.
    if (getFilterOrder() != order)
        reset();

    // Turns the run-time order into a template argument, so each loop has fixed bounds. As
    // setCoefficients accepts only 3, 5 or 7 values, the default case is not reached after the
    // check above.
    switch (order)
    {
        case 1:
            processWithOrder<1> (input, output, numSamples, targetCoefficients);
            break;
        case 2:
            processWithOrder<2> (input, output, numSamples, targetCoefficients);
            break;
        case 3:
            processWithOrder<3> (input, output, numSamples, targetCoefficients);
            break;
        default:
            jassertfalse;
            break;
    }

    snapToZero();
}

// Decides once per block whether to glide. A block that starts off target keeps stepping the
// smoothers to its end, even if they arrive halfway; the next block then finds them settled.
template <int filterOrder>
void MIIRFilter::processWithOrder (const double* input, double* output, int numSamples, const double* target) noexcept
{
    std::array<double, filterOrder + 1> b;
    std::array<double, filterOrder + 1> a; // a[0] unused
    auto settled = true;

    for (int j = 0; j <= filterOrder; ++j)
    {
        b[(size_t) j] = smoothers[(size_t) j].getState();
        // Exact equality is the right test here, because a gliding coefficient is finally set to
        // the target itself and does not merely come close.
        settled = settled && b[(size_t) j] == target[j];
    }

    for (int j = 1; j <= filterOrder; ++j)
    {
        // The denominator smoothers start at index 4 for every order, whereas the targets are
        // packed: a1 is target[3] for order 2 but target[4] for order 3.
        a[(size_t) j] = smoothers[(size_t) (3 + j)].getState();
        settled = settled && a[(size_t) j] == target[filterOrder + j];
    }

    // Works on a local copy, which writes through output cannot touch, and stores it once after
    // the loop.
    auto s = state;

    for (int i = 0; i < numSamples; ++i)
    {
        // a smoother that sits on its target stays there, so a settled filter skips the steps
        if (! settled)
        {
            for (int j = 0; j <= filterOrder; ++j)
                b[(size_t) j] = smoothers[(size_t) j].process (target[j]);

            for (int j = 1; j <= filterOrder; ++j)
                a[(size_t) j] = smoothers[(size_t) (3 + j)].process (target[filterOrder + j]);
        }

        // The input is read before output[i] is written, which is what allows both pointers to be
        // the same.
        const auto x = input[i];
        const auto y = b[0] * x + s[0];

        // Runs upwards so that each state takes its successor's value from the previous sample
        // before that one is overwritten. For order 1 the loop is empty.
        for (int j = 1; j < filterOrder; ++j)
            s[(size_t) j - 1] = b[(size_t) j] * x - a[(size_t) j] * y + s[(size_t) j];

        // The last state has no successor to add.
        s[filterOrder - 1] = b[filterOrder] * x - a[filterOrder] * y;
        output[i] = y;
    }

    state = s;
}

// Both conditions count: a section still gliding towards a wire design colours the signal, and a
// leftover state would be added to the output.
bool MIIRFilter::isExactWire() const noexcept
{
    return isSettled() && isWireOnceSettled();
}

// designIsWire describes the targets only, so the answer is meaningful just when the smoothers
// have reached them. A second-order section uses the first two states alone.
bool MIIRFilter::isWireOnceSettled() const noexcept
{
    return designIsWire && order == 2 && state[0] == 0.0 && state[1] == 0.0;
}

// Without the flush a decaying tail could keep a section from counting as a wire, since that test
// wants exact zeros. A state of 5e-9 becomes 0, one of 2e-8 stays.
void MIIRFilter::snapToZero() noexcept
{
    // single-precision bound on purpose: it is the flush level the filters were tuned with
    for (auto& value : state)
        if (value > -tinyState && value < tinyState)
            value = 0.0;
}

// Picks the cheapest loop that gives the same samples: a copy for two settled wires, fixed
// coefficients for a settled pair, gliding ones otherwise. The choice is made once per block.
void MIIRFilter::processPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
#if defined(__SSE2__)
    // The order must be adopted before it is tested below, or the pair would be judged by its
    // previous design.
    if (left.getFilterOrder() != left.order)
        left.reset();

    if (right.getFilterOrder() != right.order)
        right.reset();

    if (left.order == 2 && right.order == 2)
    {
        // a smoother that sits on its target stays there, so a settled pair skips the steps
        if (left.isSettled() && right.isSettled())
        {
            // both sections pass the signal unchanged: only a copy is left to do
            if (left.isWireOnceSettled() && right.isWireOnceSettled())
            {
                // In place there is nothing to move, and std::copy does not permit a destination
                // that begins inside its source range.
                if (firstIn != firstOut)
                    std::copy (firstIn, firstIn + numSamples, firstOut);

                if (secondIn != secondOut)
                    std::copy (secondIn, secondIn + numSamples, secondOut);

                return;
            }

            runPair<false> (left, right, firstIn, secondIn, firstOut, secondOut, numSamples);
        }
        else
        {
#if MARVOLT_AVX2_AVAILABLE
            // The wide version is compiled in when available but chosen at run time; the two-lane
            // loop below does the same arithmetic.
            if (SimdDispatch::useAvx2())
            {
                runGlidingPairWide (left, right, firstIn, secondIn, firstOut, secondOut, numSamples);
                return;
            }
#endif
            runPair<true> (left, right, firstIn, secondIn, firstOut, secondOut, numSamples);
        }

        return;
    }
#endif

    // Here the left channel finishes its whole block before the right one starts, so firstOut must
    // not overlap secondIn.
    left.processSamples (firstIn, firstOut, numSamples, left.getCoefficients());
    right.processSamples (secondIn, secondOut, numSamples, right.getCoefficients());
}

// Meant for second-order sections: it compares five coefficients and skips smoother 3, which
// follows b3.
bool MIIRFilter::isSettled() const noexcept
{
    // a smoother on its target stays there, so the answer holds until either one moves
    if (settledSeen)
        return true;

    for (int j = 0; j < 5; ++j)
        if (smoothers[(size_t) smootherOf[j]].getState() != coefficients[(size_t) j])
            return false;

    // Only a positive answer is kept. A negative one is worked out again at each call, because a
    // glide can end in any block.
    settledSeen = true;
    return true;
}

#if defined(__SSE2__)
// With gliding false the smoother steps vanish at compile time and the coefficients loaded at the
// start serve the whole block. Both sections must have adopted order 2, as only two states are
// carried.
template <bool gliding>
void MIIRFilter::runPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
    // lane 0 is the left section, lane 1 the right one; b0, b1, b2, a1, a2 in smoother order
    __m128d coefficient[5], target[5], rate[5], limit[5];

    for (int j = 0; j < 5; ++j)
    {
        const auto& l = left.smoothers[(size_t) smootherOf[j]];
        const auto& r = right.smoothers[(size_t) smootherOf[j]];
        // _mm_set_pd takes the high lane first, hence the right section before the left.
        coefficient[j] = _mm_set_pd (r.getState(), l.getState());

        if constexpr (gliding)
        {
            target[j] = _mm_set_pd (right.coefficients[(size_t) j], left.coefficients[(size_t) j]);
            rate[j] = _mm_set_pd (r.getEffectiveCoefficient(), l.getEffectiveCoefficient());
            limit[j] = _mm_set_pd (r.getLowerLimit(), l.getLowerLimit());
        }
    }

    // Minus zero has only its sign bit set, so and-not with it yields the absolute value.
    const auto signMask = _mm_set1_pd (-0.0);
    auto s0 = _mm_set_pd (right.state[0], left.state[0]);
    auto s1 = _mm_set_pd (right.state[1], left.state[1]);

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (gliding)
        {
            for (int j = 0; j < 5; ++j)
            {
                // One smoother step: move by rate times the remaining distance, then jump onto the
                // target once closer than the limit. From 0 to 1 with rate 0.5 and limit 0.2 the
                // values are 0.5, 0.75 and then 1, because 0.875 is only 0.125 away.
                auto c = _mm_add_pd (coefficient[j], _mm_mul_pd (_mm_sub_pd (target[j], coefficient[j]), rate[j]));
                const auto distance = _mm_andnot_pd (signMask, _mm_sub_pd (target[j], c));
                const auto snaps = _mm_cmplt_pd (distance, limit[j]);
                // Selects per lane with bit masks, so one channel can arrive while the other still
                // glides.
                coefficient[j] = _mm_or_pd (_mm_and_pd (snaps, target[j]), _mm_andnot_pd (snaps, c));
            }
        }

        const auto x = _mm_set_pd (secondIn[i], firstIn[i]);
        const auto y = _mm_add_pd (_mm_mul_pd (coefficient[0], x), s0);
        // Uses the old s1, so it must come before the line that replaces s1.
        s0 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (coefficient[1], x), _mm_mul_pd (coefficient[3], y)), s1);
        s1 = _mm_sub_pd (_mm_mul_pd (coefficient[2], x), _mm_mul_pd (coefficient[4], y));
        _mm_storel_pd (firstOut + i, y);
        _mm_storeh_pd (secondOut + i, y);
    }

    if constexpr (gliding)
    {
        for (int j = 0; j < 5; ++j)
        {
            // The glide lives in the registers during the loop; the smoothers must get it back, or
            // the next block would start again from the old coefficients.
            left.smoothers[(size_t) smootherOf[j]].setState (_mm_cvtsd_f64 (coefficient[j]));
            right.smoothers[(size_t) smootherOf[j]].setState (_mm_cvtsd_f64 (_mm_unpackhi_pd (coefficient[j], coefficient[j])));
        }

        // Cleared even if the glide has arrived, so the next isSettled call compares afresh.
        left.settledSeen = false;
        right.settledSeen = false;
    }

    storeSecondOrderStates (left.state, right.state, s0, s1);
}
#endif

// All four sections must be settled and of second order to share a register. If one pair is a
// settled wire, the separate path is taken, where that pair costs at most a copy.
void MIIRFilter::processCascade (MIIRFilter& firstLeft, MIIRFilter& firstRight, MIIRFilter& secondLeft, MIIRFilter& secondRight, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
#if MARVOLT_AVX2_AVAILABLE
    // One sample leaves nothing for the two pairs to overlap, and an empty block must not reach
    // the wide loop, which reads sample 0 unconditionally.
    if (SimdDispatch::useAvx2() && numSamples > 1)
    {
        MIIRFilter* const sections[4] = { &firstLeft, &firstRight, &secondLeft, &secondRight };
        auto allSettled = true;

        for (auto* section : sections)
        {
            // Runs for all four sections, even after one has failed the test, so each state
            // matches its order on either path.
            if (section->getFilterOrder() != section->order)
                section->reset();

            allSettled = allSettled && section->order == 2 && section->isSettled();
        }

        // a pair that passes the signal unchanged costs only a copy on its own
        const auto hasWirePair = [&]
        {
            return (firstLeft.isWireOnceSettled() && firstRight.isWireOnceSettled())
                   || (secondLeft.isWireOnceSettled() && secondRight.isWireOnceSettled());
        };

        if (allSettled && ! hasWirePair())
        {
            runCascadeWide (sections, firstIn, secondIn, firstOut, secondOut, numSamples);
            return;
        }
    }
#endif

    processPair (firstLeft, firstRight, firstIn, secondIn, firstOut, secondOut, numSamples);
    // Reads the first pair's outputs and works in place on them, so it must follow the first call.
    processPair (secondLeft, secondRight, firstOut, secondOut, firstOut, secondOut, numSamples);
}

#if MARVOLT_AVX2_AVAILABLE
namespace
{
/** One sample of a settled cascade: the new input in lanes 0 and 1, the first pair's last
    output in lanes 2 and 3, through the transposed direct form II of each section.
*/
MARVOLT_TARGET_AVX2 inline void cascadeStep (const __m256d* coefficient, __m128d input, __m256d& y, __m256d& s0, __m256d& s1) noexcept
{
    // Selector 0x20 joins the low halves of both operands: the new input goes to lanes 0 and 1,
    // the first pair's previous output to lanes 2 and 3. It has to happen before y is overwritten.
    const auto x = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (input), y, 0x20);
    y = _mm256_add_pd (_mm256_mul_pd (coefficient[0], x), s0);
    s0 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (coefficient[1], x), _mm256_mul_pd (coefficient[3], y)), s1);
    s1 = _mm256_sub_pd (_mm256_mul_pd (coefficient[2], x), _mm256_mul_pd (coefficient[4], y));
}
} // namespace

MARVOLT_TARGET_AVX2 void MIIRFilter::runGlidingPairWide (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
    // runPair<true> with the ten gliding coefficients in three registers: {b0, b1}, {b2, a1}
    // and {a2, a2}, each as (left, right)
    __m256d coefficient[3], target[3], rate[3], limit[3];

    for (int r = 0; r < 3; ++r)
    {
        // The index pairs are (0, 1), (2, 3) and (4, 4). The last register carries a2 twice
        // because five coefficients do not fill three registers.
        const auto j = 2 * r, k = juce::jmin (4, 2 * r + 1);
        const auto& l0 = left.smoothers[(size_t) smootherOf[j]];
        const auto& r0 = right.smoothers[(size_t) smootherOf[j]];
        const auto& l1 = left.smoothers[(size_t) smootherOf[k]];
        const auto& r1 = right.smoothers[(size_t) smootherOf[k]];
        // Lanes from low to high are left j, right j, left k, right k, so each 128-bit half is one
        // coefficient for both channels.
        coefficient[r] = _mm256_set_pd (r1.getState(), l1.getState(), r0.getState(), l0.getState());
        target[r] = _mm256_set_pd (right.coefficients[(size_t) k], left.coefficients[(size_t) k], right.coefficients[(size_t) j], left.coefficients[(size_t) j]);
        rate[r] = _mm256_set_pd (r1.getEffectiveCoefficient(), l1.getEffectiveCoefficient(), r0.getEffectiveCoefficient(), l0.getEffectiveCoefficient());
        limit[r] = _mm256_set_pd (r1.getLowerLimit(), l1.getLowerLimit(), r0.getLowerLimit(), l0.getLowerLimit());
    }

    const auto signMask = _mm256_set1_pd (-0.0);
    auto s0 = _mm_set_pd (right.state[0], left.state[0]);
    auto s1 = _mm_set_pd (right.state[1], left.state[1]);

    for (int i = 0; i < numSamples; ++i)
    {
        for (int r = 0; r < 3; ++r)
        {
            const auto c = _mm256_add_pd (coefficient[r], _mm256_mul_pd (_mm256_sub_pd (target[r], coefficient[r]), rate[r]));
            const auto distance = _mm256_andnot_pd (signMask, _mm256_sub_pd (target[r], c));
            // Takes the target in the lanes that are within the limit and the stepped value
            // elsewhere, like the mask selection in runPair.
            coefficient[r] = _mm256_blendv_pd (c, target[r], _mm256_cmp_pd (distance, limit[r], _CMP_LT_OS));
        }

        const auto b0 = _mm256_castpd256_pd128 (coefficient[0]);
        const auto b1 = _mm256_extractf128_pd (coefficient[0], 1);
        const auto b2 = _mm256_castpd256_pd128 (coefficient[1]);
        const auto a1 = _mm256_extractf128_pd (coefficient[1], 1);
        const auto a2 = _mm256_castpd256_pd128 (coefficient[2]);

        const auto x = _mm_set_pd (secondIn[i], firstIn[i]);
        const auto y = _mm_add_pd (_mm_mul_pd (b0, x), s0);
        s0 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s1);
        s1 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        _mm_storel_pd (firstOut + i, y);
        _mm_storeh_pd (secondOut + i, y);
    }

    for (int r = 0; r < 3; ++r)
    {
        alignas (32) double values[4];
        _mm256_store_pd (values, coefficient[r]);
        left.smoothers[(size_t) smootherOf[2 * r]].setState (values[0]);
        right.smoothers[(size_t) smootherOf[2 * r]].setState (values[1]);

        // The upper half of the third register only repeats a2, and index 5 would lie beyond the
        // end of smootherOf.
        if (r < 2)
        {
            left.smoothers[(size_t) smootherOf[2 * r + 1]].setState (values[2]);
            right.smoothers[(size_t) smootherOf[2 * r + 1]].setState (values[3]);
        }
    }

    left.settledSeen = false;
    right.settledSeen = false;

    storeSecondOrderStates (left.state, right.state, s0, s1);
}

// The second pair lags by one sample, so a block takes numSamples + 1 steps. With three samples,
// step 1 feeds x0 to the first pair, steps 2 and 3 run both pairs and write outputs 0 and 1, and
// step 4 lets the second pair finish output 2.
MARVOLT_TARGET_AVX2 void MIIRFilter::runCascadeWide (MIIRFilter* const sections[4], const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
    // lanes 0 and 1: the first pair at sample i; lanes 2 and 3: the second pair at sample i - 1,
    // fed with the first pair's previous output
    __m256d coefficient[5];

    for (int j = 0; j < 5; ++j)
        coefficient[j] = _mm256_set_pd (sections[3]->smoothers[(size_t) smootherOf[j]].getState(),
                                        sections[2]->smoothers[(size_t) smootherOf[j]].getState(),
                                        sections[1]->smoothers[(size_t) smootherOf[j]].getState(),
                                        sections[0]->smoothers[(size_t) smootherOf[j]].getState());

    auto s0 = _mm256_set_pd (sections[3]->state[0], sections[2]->state[0], sections[1]->state[0], sections[0]->state[0]);
    auto s1 = _mm256_set_pd (sections[3]->state[1], sections[2]->state[1], sections[1]->state[1], sections[0]->state[1]);
    auto y = _mm256_setzero_pd();

    // the first sample moves the first pair alone: the second pair's state is put back
    {
        const auto heldS0 = s0, heldS1 = s1;
        cascadeStep (coefficient, _mm_set_pd (secondIn[0], firstIn[0]), y, s0, s1);
        // Mask bits 2 and 3 bring back the second pair's lanes, which just ran on a placeholder
        // input of zero.
        s0 = _mm256_blend_pd (s0, heldS0, 0b1100);
        s1 = _mm256_blend_pd (s1, heldS1, 0b1100);
    }

    for (int i = 1; i < numSamples; ++i)
    {
        cascadeStep (coefficient, _mm_set_pd (secondIn[i], firstIn[i]), y, s0, s1);
        const auto out = _mm256_extractf128_pd (y, 1);
        // Writes behind the read position: input i is already loaded when output i - 1 is stored,
        // so in-place processing works.
        _mm_storel_pd (firstOut + i - 1, out);
        _mm_storeh_pd (secondOut + i - 1, out);
    }

    // the last sample moves the second pair alone
    {
        const auto heldS0 = s0, heldS1 = s1;
        // The zero input only fills the first pair's lanes; their states are restored below, as
        // that pair has already seen the whole block.
        cascadeStep (coefficient, _mm_setzero_pd(), y, s0, s1);
        s0 = _mm256_blend_pd (s0, heldS0, 0b0011);
        s1 = _mm256_blend_pd (s1, heldS1, 0b0011);
        const auto out = _mm256_extractf128_pd (y, 1);
        _mm_storel_pd (firstOut + numSamples - 1, out);
        _mm_storeh_pd (secondOut + numSamples - 1, out);
    }

    // The lower halves belong to the first pair, the upper ones to the second. No smoother is
    // written back, since settled ones did not move.
    storeSecondOrderStates (sections[0]->state, sections[1]->state, _mm256_castpd256_pd128 (s0), _mm256_castpd256_pd128 (s1));
    storeSecondOrderStates (sections[2]->state, sections[3]->state, _mm256_extractf128_pd (s0, 1), _mm256_extractf128_pd (s1, 1));
}
#endif
