#include "engine/dsp/RampedGain.h"

void RampedGain::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto start = current.load();
    const auto end = target.load();
    const auto numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared() && numSamples > 0)
    {
        const auto distance = end - start;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* samples = buffer.getWritePointer (c);

            if (distance == 0.0)
            {
                // a unity gain changes no sample
                if (start != 1.0)
                    juce::FloatVectorOperations::multiply (samples, start, numSamples);

                continue;
            }

            // each gain from the start value, not by accumulation, so the ramp does not drift;
            // multiplied before dividing, which rounds differently from a precomputed step
            for (int n = 0; n < numSamples; ++n)
                samples[n] *= start + n * distance / numSamples;
        }
    }

    current.store (end);
}
