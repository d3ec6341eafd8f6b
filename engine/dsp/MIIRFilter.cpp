#include "engine/dsp/MIIRFilter.h"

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

void MIIRFilter::snapToZero() noexcept
{
    // single-precision bound on purpose: it is the flush level the filters were tuned with
    constexpr auto bound = (double) 1.0e-8f;

    for (auto& value : state)
        if (value > -bound && value < bound)
            value = 0.0;
}
