#include "engine/dsp/EnvelopeDetector.h"

EnvelopeDetector::EnvelopeDetector()
    : attackCoeff (DetectorBallistics::coefficientFor (k, attackTime))
    , releaseCoeff (DetectorBallistics::coefficientFor (k, releaseTime))
{
}

void EnvelopeDetector::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // the program analysis averages over 0.2 s
    analysisCoeff = std::exp (-1.0 / (0.2 * sampleRate));
    analysisComplement = 1.0 - analysisCoeff;

    state.assign (spec.numChannels, 0.0);
    updateCoefficients();
    reset();
}

void EnvelopeDetector::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0);
    peakSquare = 0.0;
    meanSquare = 0.0;
}

void EnvelopeDetector::updateCoefficients() noexcept
{
    k = DetectorBallistics::scaleFor (speed, sampleRate);
    attackCoeff = DetectorBallistics::coefficientFor (k, attackTime);
    releaseCoeff = DetectorBallistics::coefficientFor (k, releaseTime);
}

void EnvelopeDetector::process (const juce::dsp::ProcessContextNonReplacing<double>& context) noexcept
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();

    if (context.isBypassed)
    {
        output.copyFrom (input);
        return;
    }

    const auto numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels(), state.size());
    const auto numSamples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto* in = input.getChannelPointer (c);
        auto* out = output.getChannelPointer (c);

        for (size_t i = 0; i < numSamples; ++i)
            out[i] = processSample ((int) c, in[i]);
    }
}

void EnvelopeDetector::updateAutoTimes (const double* samples, int numSamples) noexcept
{
    // an empty block has no crest factor; dividing by its length would poison the times
    if (! (autoAttack || autoRelease) || numSamples <= 0)
        return;

    // an unstarted analysis is seeded with the first sample itself, not its square
    if (peakSquare == 0.0)
        peakSquare = samples[0];

    if (meanSquare == 0.0)
        meanSquare = samples[0];

    double attackSum = 0.0, releaseSum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto square = samples[i] * samples[i];
        meanSquare = analysisCoeff * meanSquare + analysisComplement * square;
        peakSquare = juce::jmax (analysisCoeff * peakSquare + analysisComplement * square, square);

        const auto crest = peakSquare / meanSquare;

        if (crest > 0.0) // false for NaN too
        {
            const auto attack = 2.0 * 0.001 / crest;
            attackSum += attack;
            releaseSum += 2.0 * 1.0 / crest - attack;
        }
    }

    averageAttack = attackSum / numSamples;
    averageRelease = releaseSum / numSamples;

    if (autoAttack)
    {
        attackTime = autoAttackFactor * averageAttack * 1000.0 * 100.0;
        attackCoeff = DetectorBallistics::coefficientFor (k, attackTime);
    }

    if (autoRelease)
    {
        releaseTime = autoReleaseFactor * averageRelease * 1000.0;
        releaseCoeff = DetectorBallistics::coefficientFor (k, releaseTime);
    }
}
