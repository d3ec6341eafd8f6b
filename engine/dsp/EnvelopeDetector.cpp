#include "engine/dsp/EnvelopeDetector.h"

#include "engine/dsp/SimdDispatch.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>

namespace
{
/** addTimes on two channels' crests at once: lanes 0 and 1 hold the first channel's even and odd
    sums, lanes 2 and 3 the second's, each summed in the same order as addTimes. Returns how
    many crests of each it did.
*/
MARVOLT_TARGET_AVX2 int addTimesOfPair (const double* firstCrests, const double* secondCrests, int numCrests, double attackSums[2], double releaseSums[2]) noexcept
{
    const auto zero = _mm256_setzero_pd();
    const auto attackScale = _mm256_set1_pd (2.0 * 0.001);
    const auto releaseScale = _mm256_set1_pd (2.0 * 1.0);
    auto attacks = zero, releases = zero;
    int i = 0;

    for (; i + 2 <= numCrests; i += 2)
    {
        const auto crest = _mm256_set_m128d (_mm_loadu_pd (secondCrests + i), _mm_loadu_pd (firstCrests + i));
        const auto counts = _mm256_cmp_pd (crest, zero, _CMP_GT_OS); // false for NaN too
        // The division runs before the test counts: a crest of 0 gives infinity here and NaN in
        // release, and the masks below turn both into 0 before they can reach the sums.
        const auto attack = _mm256_div_pd (attackScale, crest);
        const auto release = _mm256_sub_pd (_mm256_div_pd (releaseScale, crest), attack);
        attacks = _mm256_add_pd (attacks, _mm256_and_pd (counts, attack));
        releases = _mm256_add_pd (releases, _mm256_and_pd (counts, release));
    }

    // _mm256_store_pd needs a 32-byte aligned address and may fault without it.
    alignas (32) double a[4], r[4];
    _mm256_store_pd (a, attacks);
    _mm256_store_pd (r, releases);
    // Even and odd lanes are added to each other first and to the running sum second, as in
    // addTimes; another grouping could round differently.
    attackSums[0] += a[0] + a[1];
    releaseSums[0] += r[0] + r[1];
    attackSums[1] += a[2] + a[3];
    releaseSums[1] += r[2] + r[3];
    // The count is even: for 255 crests it is 254, and the caller still has to add the last one.
    return i;
}
} // namespace
#endif

// The initialisers read k and the two times, which the class declares ahead of both coefficients,
// so their defaults are already in place. Declaring the coefficients earlier would make them read
// unset members.
EnvelopeDetector::EnvelopeDetector()
    : attackCoeff (DetectorBallistics::coefficientFor (k, attackTime))
    , releaseCoeff (DetectorBallistics::coefficientFor (k, releaseTime))
{
}

void EnvelopeDetector::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The rate comes first, because the analysis smoothing and updateCoefficients both read it.
    sampleRate = spec.sampleRate;

    // the program analysis averages over 0.2 s
    analysisCoeff = std::exp (-1.0 / (0.2 * sampleRate));
    // The two weights sum to 1, so a steady input settles at its own square. At 44100 Hz they are
    // exp (-1 / 8820), about 0.999887, and about 0.000113.
    analysisComplement = 1.0 - analysisCoeff;

    // process limits itself to this channel count, whereas processSample only asserts it.
    state.assign (spec.numChannels, 0.0);
    updateCoefficients();
    reset();
}

void EnvelopeDetector::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0);
    // Zero marks the analysis as unstarted, so the next block seeds it again. Times and
    // coefficients already taken from the program stay in force.
    peakSquare = 0.0;
    meanSquare = 0.0;
}

void EnvelopeDetector::updateCoefficients() noexcept
{
    // k goes first, since both coefficients are derived from it.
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
        // The states are not touched here, so after a bypass the follower resumes from the level
        // it last held.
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

    seedAnalysis (samples[0]);

    double attackSum = 0.0, releaseSum = 0.0;

    // The smoothed squares are recursions and run sample by sample; the times that each
    // sample's crest factor gives are summed afterwards, two at a time.
    constexpr int pieceLength = 256;
    // A fixed stack buffer keeps the audio thread from allocating; 600 samples run as pieces of
    // 256, 256 and 88. The paired version uses the same length, because the sums are grouped by
    // piece and another length could round differently.
    double crests[pieceLength];

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            const auto x = samples[start + i];
            const auto square = x * x;
            meanSquare = analysisCoeff * meanSquare + analysisComplement * square;
            // The peak jumps to a louder square at once but falls only at the smoothing rate. When
            // the signal stops, peak and mean shrink by the same coefficient, so the crest hardly
            // moves.
            peakSquare = juce::jmax (analysisCoeff * peakSquare + analysisComplement * square, square);
            // While the input has been nothing but zeros this is 0 / 0, a NaN that addTimes leaves
            // out.
            crests[i] = peakSquare / meanSquare;
        }

        addTimes (crests, length, attackSum, releaseSum);
    }

    applyAutoTimes (attackSum, releaseSum, numSamples);
}

bool EnvelopeDetector::hasFiniteState() const noexcept
{
    return std::all_of (state.begin(), state.end(), [] (double level)
                        { return std::isfinite (level); });
}

void EnvelopeDetector::seedAnalysis (double firstSample) noexcept
{
    // squares that overflowed would hold the times at 0 for good: the analysis starts again
    if (! std::isfinite (peakSquare) || ! std::isfinite (meanSquare))
        peakSquare = meanSquare = 0.0;

    // an unstarted analysis is seeded with the first sample itself, not its square
    if (peakSquare == 0.0)
        peakSquare = firstSample;

    if (meanSquare == 0.0)
        meanSquare = firstSample;
}

void EnvelopeDetector::applyAutoTimes (double attackSum, double releaseSum, int numSamples) noexcept
{
    // The divisor is the whole block, so samples whose crest added nothing pull the averages down.
    // numSamples must be above 0, which both callers check.
    averageAttack = attackSum / numSamples;
    averageRelease = releaseSum / numSamples;

    if (autoAttack)
    {
        // With a crest of 4 throughout, the averages are 0.0005 and 0.4995; at a factor of 0.9
        // attackTime becomes about 45 and releaseTime about 449.6. The result replaces the owner's
        // setting, so a later updateCoefficients works from it.
        attackTime = autoAttackFactor * averageAttack * 1000.0 * 100.0;
        // k is the value updateCoefficients last stored, so a changed speed has no effect here
        // until that has run.
        attackCoeff = DetectorBallistics::coefficientFor (k, attackTime);
    }

    if (autoRelease)
    {
        releaseTime = autoReleaseFactor * averageRelease * 1000.0;
        releaseCoeff = DetectorBallistics::coefficientFor (k, releaseTime);
    }
}

void EnvelopeDetector::followPair (EnvelopeDetector& first, int firstChannel, EnvelopeDetector& second, int secondChannel, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept
{
    jassert (juce::isPositiveAndBelow (firstChannel, (int) first.state.size()) && juce::isPositiveAndBelow (secondChannel, (int) second.state.size()));

#if defined(__SSE2__)
    // The two references must name different states: the levels stay in the register during the
    // loop, and with a shared state the second write at the end would win.
    auto& firstState = first.state[(size_t) firstChannel];
    auto& secondState = second.state[(size_t) secondChannel];
    const auto attack = _mm_set_pd (second.attackCoeff, first.attackCoeff);
    const auto release = _mm_set_pd (second.releaseCoeff, first.releaseCoeff);
    // Only the sign bit of -0.0 is set, so clearing it through andnot gives the absolute value.
    const auto signMask = _mm_set1_pd (-0.0);
    auto s = _mm_set_pd (secondState, firstState);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto r = _mm_andnot_pd (signMask, _mm_set_pd (secondIn[i], firstIn[i]));
        const auto rising = _mm_cmpgt_pd (r, s);
        // Each lane picks its own coefficient through the mask. A NaN compares as not rising and
        // takes the release, as in processSample.
        const auto coefficient = _mm_or_pd (_mm_and_pd (rising, attack), _mm_andnot_pd (rising, release));
        // The coefficient is the share of the old distance that remains: from level 0 towards 1
        // with 0.9, the new level is (0 - 1) * 0.9 + 1 = 0.1.
        s = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (s, r), coefficient), r);
        _mm_storel_pd (firstOut + i, s);
        _mm_storeh_pd (secondOut + i, s);
    }

    firstState = _mm_cvtsd_f64 (s);
    secondState = _mm_cvtsd_f64 (_mm_unpackhi_pd (s, s));
#else
    for (int i = 0; i < numSamples; ++i)
    {
        firstOut[i] = first.processSample (firstChannel, firstIn[i]);
        secondOut[i] = second.processSample (secondChannel, secondIn[i]);
    }
#endif
}

void EnvelopeDetector::updateAutoTimes (EnvelopeDetector& first, EnvelopeDetector& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept
{
#if defined(__SSE2__)
    const auto analysed = [numSamples] (const EnvelopeDetector& d)
    { return (d.autoAttack || d.autoRelease) && numSamples > 0; };

    // Both detectors must need the analysis, since the register advances both and would otherwise
    // change the state of one that is switched off. The length test also protects the read of the
    // first samples.
    if (analysed (first) && analysed (second))
    {
        first.seedAnalysis (firstSamples[0]);
        second.seedAnalysis (secondSamples[0]);

        const auto coefficient = _mm_set_pd (second.analysisCoeff, first.analysisCoeff);
        const auto complement = _mm_set_pd (second.analysisComplement, first.analysisComplement);
        // _mm_set_pd takes the high lane first, so the first detector sits in lane 0 here and in
        // the loop.
        auto meanSquares = _mm_set_pd (second.meanSquare, first.meanSquare);
        auto peakSquares = _mm_set_pd (second.peakSquare, first.peakSquare);
        double attackSums[2] = {}, releaseSums[2] = {};

        constexpr int pieceLength = 256;
        double firstCrests[pieceLength], secondCrests[pieceLength];

        for (int start = 0; start < numSamples; start += pieceLength)
        {
            const auto length = juce::jmin (pieceLength, numSamples - start);

            for (int i = 0; i < length; ++i)
            {
                const auto x = _mm_set_pd (secondSamples[start + i], firstSamples[start + i]);
                const auto square = _mm_mul_pd (x, x);
                meanSquares = _mm_add_pd (_mm_mul_pd (coefficient, meanSquares), _mm_mul_pd (complement, square));
                // jmax (candidate, square): the square wins only where it is larger
                peakSquares = _mm_max_pd (square, _mm_add_pd (_mm_mul_pd (coefficient, peakSquares), _mm_mul_pd (complement, square)));
                const auto crest = _mm_div_pd (peakSquares, meanSquares);
                _mm_storel_pd (firstCrests + i, crest);
                _mm_storeh_pd (secondCrests + i, crest);
            }

            // Stays 0 without AVX2, and addTimes then does the whole piece; otherwise it gets at
            // most one crest per detector.
            auto done = 0;

#if MARVOLT_AVX2_AVAILABLE
            if (SimdDispatch::useAvx2())
                done = addTimesOfPair (firstCrests, secondCrests, length, attackSums, releaseSums);
#endif

            addTimes (firstCrests + done, length - done, attackSums[0], releaseSums[0]);
            addTimes (secondCrests + done, length - done, attackSums[1], releaseSums[1]);
        }

        // The smoothed squares go back to the members so that the next block continues from them.
        first.meanSquare = _mm_cvtsd_f64 (meanSquares);
        second.meanSquare = _mm_cvtsd_f64 (_mm_unpackhi_pd (meanSquares, meanSquares));
        first.peakSquare = _mm_cvtsd_f64 (peakSquares);
        second.peakSquare = _mm_cvtsd_f64 (_mm_unpackhi_pd (peakSquares, peakSquares));
        first.applyAutoTimes (attackSums[0], releaseSums[0], numSamples);
        second.applyAutoTimes (attackSums[1], releaseSums[1], numSamples);
        return;
    }
#endif

    // Each call tests its own switches, so a detector with both off is left as it was.
    first.updateAutoTimes (firstSamples, numSamples);
    second.updateAutoTimes (secondSamples, numSamples);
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

    // The lanes start from zero in each call and join the caller's sum only here, which fixes the
    // grouping that addTimesOfPair has to match.
    attackSum += _mm_cvtsd_f64 (attacks) + _mm_cvtsd_f64 (_mm_unpackhi_pd (attacks, attacks));
    releaseSum += _mm_cvtsd_f64 (releases) + _mm_cvtsd_f64 (_mm_unpackhi_pd (releases, releases));
#endif

    // With SSE2 this handles an odd last crest, without it the whole piece.
    for (; i < numCrests; ++i)
    {
        const auto crest = crests[i];

        if (crest > 0.0) // false for NaN too
        {
            // A crest of 4 gives an attack of 0.002 / 4 = 0.0005 and a release of 0.5 - 0.0005 =
            // 0.4995.
            const auto attack = 2.0 * 0.001 / crest;
            attackSum += attack;
            releaseSum += 2.0 * 1.0 / crest - attack;
        }
    }
}
