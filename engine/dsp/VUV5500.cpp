#include "engine/dsp/VUV5500.h"

#include "engine/dsp/RandomPercent.h"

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

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = tickAtLevel (c, samples[i], currentLevel);
    }

    snapToZero();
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
