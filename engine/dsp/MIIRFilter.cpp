#include "engine/dsp/MIIRFilter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void MIIRFilter::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    for (auto& smoother : smoothers)
    {
        smoother.prepare (spec);
        smoother.setState (0.0);
    }

    smoothers[0].setState (1.0);
    reset();
}

void MIIRFilter::reset() noexcept
{
    order = getFilterOrder();
    state.fill (0.0);
}

void MIIRFilter::setCoefficients (const double* values, int numValues) noexcept
{
    const auto usable = numValues >= 3 && numValues <= maximumNumCoefficients && (numValues % 2) == 1;
    jassert (usable);

    if (! usable)
        return;

    std::copy (values, values + numValues, coefficients.begin());
    numCoefficients = numValues;
}

void MIIRFilter::processSamples (const double* input, double* output, int numSamples, const double* targetCoefficients) noexcept
{
    if (getFilterOrder() != order)
        reset();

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

template <int filterOrder>
void MIIRFilter::processWithOrder (const double* input, double* output, int numSamples, const double* target) noexcept
{
    std::array<double, filterOrder + 1> b;
    std::array<double, filterOrder + 1> a; // a[0] unused
    auto settled = true;

    for (int j = 0; j <= filterOrder; ++j)
    {
        b[(size_t) j] = smoothers[(size_t) j].getState();
        settled = settled && b[(size_t) j] == target[j];
    }

    for (int j = 1; j <= filterOrder; ++j)
    {
        a[(size_t) j] = smoothers[(size_t) (3 + j)].getState();
        settled = settled && a[(size_t) j] == target[filterOrder + j];
    }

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

        const auto x = input[i];
        const auto y = b[0] * x + s[0];

        for (int j = 1; j < filterOrder; ++j)
            s[(size_t) j - 1] = b[(size_t) j] * x - a[(size_t) j] * y + s[(size_t) j];

        s[filterOrder - 1] = b[filterOrder] * x - a[filterOrder] * y;
        output[i] = y;
    }

    state = s;
}

bool MIIRFilter::isExactWire() const noexcept
{
    return isSettled() && isWireOnceSettled();
}

bool MIIRFilter::isWireOnceSettled() const noexcept
{
    return numCoefficients == 5 && order == 2 && state[0] == 0.0 && state[1] == 0.0
           && coefficients[0] == 1.0 && coefficients[1] == coefficients[3] && coefficients[2] == coefficients[4];
}

void MIIRFilter::snapToZero() noexcept
{
    // single-precision bound on purpose: it is the flush level the filters were tuned with
    constexpr auto bound = (double) 1.0e-8f;

    for (auto& value : state)
        if (value > -bound && value < bound)
            value = 0.0;
}

void MIIRFilter::processPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
#if defined(__SSE2__)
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
            runPair<true> (left, right, firstIn, secondIn, firstOut, secondOut, numSamples);
        }

        return;
    }
#endif

    left.processSamples (firstIn, firstOut, numSamples, left.getCoefficients());
    right.processSamples (secondIn, secondOut, numSamples, right.getCoefficients());
}

bool MIIRFilter::isSettled() const noexcept
{
    constexpr int smootherOf[] = { 0, 1, 2, 4, 5 };

    for (int j = 0; j < 5; ++j)
        if (smoothers[(size_t) smootherOf[j]].getState() != coefficients[(size_t) j])
            return false;

    return true;
}

#if defined(__SSE2__)
template <bool gliding>
void MIIRFilter::runPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
    // lane 0 is the left section, lane 1 the right one; b0, b1, b2, a1, a2 in smoother order
    constexpr int smootherOf[] = { 0, 1, 2, 4, 5 };
    __m128d coefficient[5], target[5], rate[5], limit[5];

    for (int j = 0; j < 5; ++j)
    {
        const auto& l = left.smoothers[(size_t) smootherOf[j]];
        const auto& r = right.smoothers[(size_t) smootherOf[j]];
        coefficient[j] = _mm_set_pd (r.getState(), l.getState());

        if constexpr (gliding)
        {
            target[j] = _mm_set_pd (right.coefficients[(size_t) j], left.coefficients[(size_t) j]);
            rate[j] = _mm_set_pd (r.getEffectiveCoefficient(), l.getEffectiveCoefficient());
            limit[j] = _mm_set_pd (r.getLowerLimit(), l.getLowerLimit());
        }
    }

    const auto signMask = _mm_set1_pd (-0.0);
    auto s0 = _mm_set_pd (right.state[0], left.state[0]);
    auto s1 = _mm_set_pd (right.state[1], left.state[1]);

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (gliding)
        {
            for (int j = 0; j < 5; ++j)
            {
                auto c = _mm_add_pd (coefficient[j], _mm_mul_pd (_mm_sub_pd (target[j], coefficient[j]), rate[j]));
                const auto distance = _mm_andnot_pd (signMask, _mm_sub_pd (target[j], c));
                const auto snaps = _mm_cmplt_pd (distance, limit[j]);
                coefficient[j] = _mm_or_pd (_mm_and_pd (snaps, target[j]), _mm_andnot_pd (snaps, c));
            }
        }

        const auto x = _mm_set_pd (secondIn[i], firstIn[i]);
        const auto y = _mm_add_pd (_mm_mul_pd (coefficient[0], x), s0);
        s0 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (coefficient[1], x), _mm_mul_pd (coefficient[3], y)), s1);
        s1 = _mm_sub_pd (_mm_mul_pd (coefficient[2], x), _mm_mul_pd (coefficient[4], y));
        _mm_storel_pd (firstOut + i, y);
        _mm_storeh_pd (secondOut + i, y);
    }

    if constexpr (gliding)
    {
        for (int j = 0; j < 5; ++j)
        {
            left.smoothers[(size_t) smootherOf[j]].setState (_mm_cvtsd_f64 (coefficient[j]));
            right.smoothers[(size_t) smootherOf[j]].setState (_mm_cvtsd_f64 (_mm_unpackhi_pd (coefficient[j], coefficient[j])));
        }
    }

    left.state[0] = _mm_cvtsd_f64 (s0);
    left.state[1] = _mm_cvtsd_f64 (s1);
    right.state[0] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s0, s0));
    right.state[1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));

    left.snapToZero();
    right.snapToZero();
}
#endif
