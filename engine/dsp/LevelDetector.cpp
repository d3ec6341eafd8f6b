/*
 * Keeps a follower's coefficients up to date and steps two followers at once. The pair loop
 * applies the same recursion as the header's block loop, s = (s - r) * coefficient + r, and rounds
 * the state to float after each sample. The coefficients depend on speed, the two times and the
 * sample rate, so a change to one of these takes effect only after updateCoefficients.
 */
#include "engine/dsp/LevelDetector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// k is declared before the two coefficients, so its default is set by the time they are computed
// from it.
LevelDetector::LevelDetector()
    : attackCoeff (DetectorBallistics::coefficientFor (k, attackTime))
    , releaseCoeff (DetectorBallistics::coefficientFor (k, releaseTime))
{
}

void LevelDetector::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    // scaleFor takes the rate, so it is stored before the coefficients are worked out.
    sampleRate = spec.sampleRate;
    updateCoefficients();
    reset();
}

void LevelDetector::updateCoefficients() noexcept
{
    k = DetectorBallistics::scaleFor (speed, sampleRate);
    attackCoeff = DetectorBallistics::coefficientFor (k, attackTime);
    releaseCoeff = DetectorBallistics::coefficientFor (k, releaseTime);
}

void LevelDetector::processPair (LevelDetector& first, LevelDetector& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept
{
#if defined(__SSE2__)
    // Modes 0 and 2 both follow |x| yet compare unequal, so such a pair goes through the two
    // separate calls.
    if (first.meanSquare == second.meanSquare)
    {
        const auto isMeanSquare = first.meanSquare == 1;
        const auto attack = _mm_set_pd (second.attackCoeff, first.attackCoeff);
        const auto release = _mm_set_pd (second.releaseCoeff, first.releaseCoeff);
        const auto signMask = _mm_set1_pd (-0.0);
        auto s = _mm_set_pd ((double) second.state, (double) first.state);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = _mm_set_pd (secondSamples[i], firstSamples[i]);
            // Clearing the sign bit gives |x|.
            const auto r = isMeanSquare ? _mm_mul_pd (x, x) : _mm_andnot_pd (signMask, x);
            const auto rising = _mm_cmpgt_pd (r, s);
            const auto coefficient = _mm_or_pd (_mm_and_pd (rising, attack), _mm_andnot_pd (rising, release));
            // the state is kept in single precision
            s = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_add_pd (_mm_mul_pd (_mm_sub_pd (s, r), coefficient), r)));
        }

        first.state = (float) _mm_cvtsd_f64 (s);
        second.state = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (s, s));
        return;
    }
#endif

    first.processBlock (firstSamples, numSamples);
    second.processBlock (secondSamples, numSamples);
}
