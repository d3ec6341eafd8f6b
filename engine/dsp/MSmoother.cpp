/*
 * Keeps the fraction that process applies per call between 1e-6 and 0.9, so a request of 1.0 is
 * used as 0.9.
 */
#include "engine/dsp/MSmoother.h"

void MSmoother::prepare (const juce::dsp::ProcessSpec& newSpec) noexcept
{
    spec = newSpec;
    updateEffectiveCoefficient();
}

void MSmoother::setCoefficient (double newCoefficient) noexcept
{
    if (newCoefficient > 0.0)
        coefficient = newCoefficient;

    updateEffectiveCoefficient();
}

void MSmoother::updateEffectiveCoefficient() noexcept
{
    effectiveCoefficient = (double) (float) juce::jlimit (lowerLimit, upperLimit, coefficient);
}
