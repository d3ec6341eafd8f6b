#include "engine/dsp/EnvelopeDetector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // The smoothed squares are recursions and run sample by sample; the times that each
    // sample's crest factor gives are summed afterwards, two at a time.
    constexpr int pieceLength = 256;
    double crests[pieceLength];

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            const auto x = samples[start + i];
            const auto square = x * x;
            meanSquare = analysisCoeff * meanSquare + analysisComplement * square;
            peakSquare = juce::jmax (analysisCoeff * peakSquare + analysisComplement * square, square);
            crests[i] = peakSquare / meanSquare;
        }

        addTimes (crests, length, attackSum, releaseSum);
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

void EnvelopeDetector::addTimes (const double* crests, int numCrests, double& attackSum, double& releaseSum) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    const auto zero = _mm_setzero_pd();
    const auto attackScale = _mm_set1_pd (2.0 * 0.001);
    const auto releaseScale = _mm_set1_pd (2.0 * 1.0);
    auto attacks = zero, releases = zero;

    for (; i + 2 <= numCrests; i += 2)
    {
        const auto crest = _mm_loadu_pd (crests + i);
        const auto counts = _mm_cmpgt_pd (crest, zero); // false for NaN too
        const auto attack = _mm_div_pd (attackScale, crest);
        const auto release = _mm_sub_pd (_mm_div_pd (releaseScale, crest), attack);
        attacks = _mm_add_pd (attacks, _mm_and_pd (counts, attack));
        releases = _mm_add_pd (releases, _mm_and_pd (counts, release));
    }

    attackSum += _mm_cvtsd_f64 (attacks) + _mm_cvtsd_f64 (_mm_unpackhi_pd (attacks, attacks));
    releaseSum += _mm_cvtsd_f64 (releases) + _mm_cvtsd_f64 (_mm_unpackhi_pd (releases, releases));
#endif

    for (; i < numCrests; ++i)
    {
        const auto crest = crests[i];

        if (crest > 0.0) // false for NaN too
        {
            const auto attack = 2.0 * 0.001 / crest;
            attackSum += attack;
            releaseSum += 2.0 * 1.0 / crest - attack;
        }
    }
}
