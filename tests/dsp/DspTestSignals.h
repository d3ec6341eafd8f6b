#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** Small signal makers and measurements shared by the DSP tests. */
namespace DspTestSignals
{
inline std::vector<double> sine (double frequency, double sampleRate, int numSamples, double amplitude = 1.0, int startSample = 0)
{
    std::vector<double> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / sampleRate);

    return samples;
}

/** Uniform noise in [-1, 1) from a fixed seed, so failures reproduce. */
inline std::vector<double> noise (int numSamples, juce::int64 seed = 1234)
{
    juce::Random random (seed);
    std::vector<double> samples ((size_t) numSamples);

    for (auto& s : samples)
        s = random.nextDouble() * 2.0 - 1.0;

    return samples;
}

inline double peak (const double* samples, int numSamples)
{
    double result = 0.0;

    for (int i = 0; i < numSamples; ++i)
        result = std::max (result, std::abs (samples[i]));

    return result;
}

inline double rms (const double* samples, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += samples[i] * samples[i];

    return std::sqrt (sum / numSamples);
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }

/** A buffer with every channel holding a copy of the same samples. */
inline juce::AudioBuffer<double> bufferOf (const std::vector<double>& samples, int numChannels)
{
    juce::AudioBuffer<double> buffer (numChannels, (int) samples.size());

    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, samples.data(), (int) samples.size());

    return buffer;
}
} // namespace DspTestSignals
