#include "engine/dsp/RampedGain.h"

void RampedGain::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto start = current.load();
    const auto end = target.load();
    const auto numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared() && numSamples > 0)
    {
        const auto step = (end - start) / numSamples;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* samples = buffer.getWritePointer (c);

            if (step == 0.0)
            {
                juce::FloatVectorOperations::multiply (samples, start, numSamples);
                continue;
            }

            // each gain from the start value, not by accumulation, so the ramp does not drift
            for (int n = 0; n < numSamples; ++n)
                samples[n] *= start + n * step;
        }
    }

    current.store (end);
}
