/*
 * Turns a side chain into a gain and multiplies the main signal by it. A detector follows each of
 * the first two channels, a soft-knee curve turns its envelope into decibels of reduction, and the
 * range limits how deep that goes. Both public block calls end in processChannels, which runs
 * channels 0 and 1 as a pair, a lone channel through applyCurve and further channels through
 * computeGain. The curve exists in scalar, four-lane and eight-lane form, and a change to one has
 * to be made in all three. The block path reads values cached by updateCoefficients, which must
 * therefore follow a change of settings.
 */
#include "engine/dsp/MCompressor.h"

#include "engine/dsp/SimdDispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <sleef.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>

// SLEEF declares its AVX2 versions only for code built for AVX; these run in the AVX2 loop
extern "C"
{
    // With C linkage the linker does not compare parameter types, so these hand-written signatures
    // have to match the library's own.
    MARVOLT_TARGET_AVX2 __m256d Sleef_log10d4_u10avx2 (__m256d);
    MARVOLT_TARGET_AVX2 __m256 Sleef_exp10f8_u10avx2 (__m256);
    MARVOLT_TARGET_AVX2 __m256 Sleef_log10f8_u10avx2 (__m256);
}
#endif

namespace
{
// The floor doubles as silence: a gain of 0 reads as -100 dB, and -100 dB converts back to a gain
// of 0.
constexpr double levelFloor = -100.0;
constexpr float levelFloorFloat = -100.0f;

/** What the curve's vector loops need of the settings. */
struct CurveSettings
{
    // Kept in double because the subtraction from the level happens before the narrowing to float.
    double threshold;
    // slope is 1/ratio - 1, so it is -0.75 for a ratio of 4. range is a depth counted as a
    // positive number of decibels, and the loops compare against its negative.
    float slope, halfKnee, knee, range, rangeGain;
    double rangeGainDb, unityBound;
};

#if MARVOLT_AVX2_AVAILABLE
/** max (20 log10 (e), -100), -100 for no envelope, less the threshold, in single precision. */
MARVOLT_TARGET_AVX2 inline __m128 overshootOf (__m256d e, __m256d threshold) noexcept
{
    const auto floorDouble = _mm256_set1_pd (levelFloor);
    // The ordered comparison is false for zero, negative and NaN envelopes, so those lanes take
    // the floor whatever the logarithm returned.
    const auto positive = _mm256_cmp_pd (e, _mm256_setzero_pd(), _CMP_GT_OS);
    const auto dB = _mm256_max_pd (_mm256_mul_pd (_mm256_set1_pd (20.0), Sleef_log10d4_u10avx2 (e)), floorDouble);
    const auto level = _mm256_or_pd (_mm256_and_pd (positive, dB), _mm256_andnot_pd (positive, floorDouble));
    return _mm256_cvtpd_ps (_mm256_sub_pd (level, threshold));
}

/** 10^(dB / 20), 0 at -100 dB and below. */
MARVOLT_TARGET_AVX2 inline __m256 gainOf (__m256 dB) noexcept
{
    // The test is strict, as in decibelsToGain: exactly -100 dB gives 0, not 0.00001.
    const auto audible = _mm256_cmp_ps (dB, _mm256_set1_ps (levelFloorFloat), _CMP_GT_OS);
    return _mm256_and_ps (audible, Sleef_exp10f8_u10avx2 (_mm256_div_ps (dB, _mm256_set1_ps (20.0f))));
}

/** Adds the reductions in dB of the two lowest gains to the running sums. */
MARVOLT_TARGET_AVX2 inline __m128d withReductions (__m128d sums, __m128 gains, __m128 decibels, const CurveSettings& k) noexcept
{
    const auto dB = _mm_cvtps_pd (decibels);
    // A range of 100 or more makes the range gain 0, and a zero gain counts as -100 dB.
    const auto silent = _mm_cmple_pd (_mm_cvtps_pd (gains), _mm_setzero_pd());
    // This is the comparison that chose the gain, so the decibels summed belong to the gain that
    // was applied.
    const auto beyond = _mm_cmplt_pd (dB, _mm_set1_pd ((double) -k.range));
    const auto held = _mm_or_pd (_mm_and_pd (beyond, _mm_set1_pd (k.rangeGainDb)), _mm_andnot_pd (beyond, dB));
    return _mm_add_pd (sums, _mm_or_pd (_mm_and_pd (silent, _mm_set1_pd (levelFloor)), _mm_andnot_pd (silent, held)));
}

/** The four-sample loop of applyCurveToPiece eight samples at a time: every lane takes the same
    steps, and the reductions reach the two running sums in the same order. Returns how many
    samples it did.
*/
MARVOLT_TARGET_AVX2 size_t applyCurveEightAtATime (const CurveSettings& k, const double* envelopes, double* out, size_t length, __m128d& sums) noexcept
{
    const auto floorFloat = _mm256_set1_ps (levelFloorFloat);
    const auto zeroFloat = _mm256_setzero_ps();
    const auto twentyFloat = _mm256_set1_ps (20.0f);
    const auto thresholdVector = _mm256_set1_pd (k.threshold);
    const auto unityBound = _mm256_set1_pd (k.unityBound);
    const auto slopeVector = _mm256_set1_ps (k.slope);
    const auto halfSlope = _mm256_set1_ps (k.slope / 2.0f);
    const auto halfKneeVector = _mm256_set1_ps (k.halfKnee);
    const auto minusHalfKnee = _mm256_set1_ps (-k.halfKnee);
    const auto kneeVector = _mm256_set1_ps (k.knee);
    const auto minusRange = _mm256_set1_ps (-k.range);
    const auto rangeGainVector = _mm256_set1_ps (k.rangeGain);
    size_t i = 0;

    for (; i + 8 <= length; i += 8)
    {
        const auto e0 = _mm256_loadu_pd (envelopes + i);
        const auto e1 = _mm256_loadu_pd (envelopes + i + 4);
        // The two masks are joined lane by lane, so all four bits are set only when all eight
        // envelopes lie under the bound. One louder sample sends the whole group through the
        // curve, where its quiet neighbours still come out at gain 1.
        const auto quiet = _mm256_and_pd (_mm256_cmp_pd (e0, unityBound, _CMP_LT_OS), _mm256_cmp_pd (e1, unityBound, _CMP_LT_OS));

        if (_mm256_movemask_pd (quiet) == 15)
            continue; // gain 1, 0 dB

        // The second argument fills the low half, which keeps the lanes in sample order.
        const auto o = _mm256_set_m128 (overshootOf (e1, thresholdVector), overshootOf (e0, thresholdVector));
        const auto aboveKnee = _mm256_cmp_ps (o, halfKneeVector, _CMP_GT_OS);
        // An overshoot of exactly halfKnee belongs to the knee and one of exactly -halfKnee lies
        // outside it. With a knee of 0 no lane can be in the knee, so the division by zero in
        // kneeGain is masked away.
        const auto inKnee = _mm256_andnot_ps (aboveKnee, _mm256_cmp_ps (o, minusHalfKnee, _CMP_GT_OS));
        const auto kneeStart = _mm256_add_ps (o, halfKneeVector);
        const auto kneeGain = _mm256_div_ps (_mm256_mul_ps (_mm256_mul_ps (kneeStart, kneeStart), halfSlope), kneeVector);
        const auto curveDb = _mm256_or_ps (_mm256_and_ps (aboveKnee, _mm256_mul_ps (o, slopeVector)), _mm256_and_ps (inKnee, kneeGain));

        const auto curveGain = gainOf (curveDb);
        const auto hasGain = _mm256_cmp_ps (curveGain, zeroFloat, _CMP_GT_OS);
        // The trip through gain and back to decibels repeats curveGainFor step for step, so that
        // both round in the same places.
        const auto backDb = _mm256_or_ps (_mm256_and_ps (hasGain, _mm256_max_ps (_mm256_mul_ps (twentyFloat, Sleef_log10f8_u10avx2 (curveGain)), floorFloat)),
                                          _mm256_andnot_ps (hasGain, floorFloat));
        const auto beyondRange = _mm256_cmp_ps (backDb, minusRange, _CMP_LT_OS);
        const auto gain = _mm256_or_ps (_mm256_and_ps (beyondRange, rangeGainVector), _mm256_andnot_ps (beyondRange, gainOf (backDb)));

        const auto lowGains = _mm256_castps256_ps128 (gain);
        // Only the two lowest floats of a vector can be widened at a time in withReductions, so
        // the eight gains are taken apart into halves and then pairs.
        const auto highGains = _mm256_extractf128_ps (gain, 1);
        _mm256_storeu_pd (out + i, _mm256_mul_pd (_mm256_loadu_pd (out + i), _mm256_cvtps_pd (lowGains)));
        _mm256_storeu_pd (out + i + 4, _mm256_mul_pd (_mm256_loadu_pd (out + i + 4), _mm256_cvtps_pd (highGains)));

        const auto lowDb = _mm256_castps256_ps128 (backDb);
        const auto highDb = _mm256_extractf128_ps (backDb, 1);
        // The pairs go in as samples 0 and 1, 2 and 3, and so on: the first running sum collects
        // the even samples, the second the odd ones. Another order would change the rounding of
        // the totals.
        sums = withReductions (sums, lowGains, lowDb, k);
        sums = withReductions (sums, _mm_movehl_ps (lowGains, lowGains), _mm_movehl_ps (lowDb, lowDb), k);
        sums = withReductions (sums, highGains, highDb, k);
        sums = withReductions (sums, _mm_movehl_ps (highGains, highGains), _mm_movehl_ps (highDb, highDb), k);
    }

    // A multiple of eight, which is the index where the four-sample loop carries on.
    return i;
}
#endif

/** A block channel's samples through one interface for buffers and blocks. */
inline double* channelOf (juce::AudioBuffer<double>& buffer, size_t c) { return buffer.getWritePointer ((int) c); }
// Constness picks the overload: processChannels holds its side chain as const and gets a read-only
// pointer, while main gives a writable one.
inline const double* channelOf (const juce::AudioBuffer<double>& buffer, size_t c) { return buffer.getReadPointer ((int) c); }
inline double* channelOf (juce::dsp::AudioBlock<double>& block, size_t c) { return block.getChannelPointer (c); }
inline const double* channelOf (const juce::dsp::AudioBlock<double>& block, size_t c) { return block.getChannelPointer (c); }
} // namespace

MCompressor::MCompressor()
{
    // Fills the cached values from the initial settings, so that they are defined before prepare
    // is called.
    updateCoefficients();
}

void MCompressor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // processBlock later limits its channel count to the one stored here.
    spec = newSpec;

    for (auto& detector : detectors)
        detector.prepare (spec);

    // Runs after the detectors have received the spec, and hands them the attack and release
    // times.
    updateCoefficients();

    for (auto& detector : detectors)
        detector.reset();
}

// To be called after a change to the ratio, range, threshold, knee or either time. The block path
// reads threshold and knee directly but unityBound from here, so a stale bound could let samples
// that need reduction pass at gain 1.
void MCompressor::updateCoefficients() noexcept
{
    // A ratio of 4 gives 0.25 and thus a slope of -0.75: 8 dB over the threshold is lowered by 6
    // dB. A ratio of 1 gives a slope of 0 and no reduction.
    inverseRatio = 1.0 / ratio;

    // what the block path needs of the range and the threshold, worked out once
    rangeGain = decibelsToGain ((float) -range);
    // Taken from the rounded float gain and not simply set to -range, because the scalar path also
    // measures the gain it applied. A range of 100 or more yields a gain of 0 and -100 dB.
    rangeGainDb = juce::Decibels::gainToDecibels ((double) rangeGain, levelFloor);

    // Below this envelope the overshoot lies well under the knee: the gain is exactly 1 and its
    // reduction exactly 0 dB, so those samples need no conversion at all. The margin keeps the
    // test clear of rounding, the samples near the bound take the full path.
    unityBound = std::pow (10.0, (threshold - (double) (float) (knee / 2.0)) / 20.0) * 0.999;

    for (auto& detector : detectors)
    {
        detector.attackTime = attackTime;
        detector.releaseTime = releaseTime;
        detector.updateCoefficients();
    }
}

double MCompressor::computeGain (int channel, double sideChainSample) noexcept
{
    // Channels other than 0 and 1 take a fixed envelope of 1.0, which is 0 dB, so their gain
    // follows from the settings alone.
    const auto envelope = (channel == 0 || channel == 1) ? detectors[channel].processSample (channel, sideChainSample)
                                                         : 1.0;

    // the curve runs in single precision on purpose: the shipped gains were measured that way
    return (double) curveGainFor (envelope, (float) (inverseRatio - 1.0), (float) (knee / 2.0));
}

// The scalar form of the curve, which the vector loops mirror. With a slope of -0.75 and a knee of
// 6 dB, an overshoot of 0 gives 3 * 3 * -0.375 / 6 = -0.5625 dB. At the knee's upper end, 3 dB, it
// gives 36 * -0.375 / 6 = -2.25 dB, which equals 3 * -0.75, so the knee meets the straight line
// without a step.
float MCompressor::curveGainFor (double envelope, float slope, float halfKnee) const noexcept
{
    const auto level = juce::Decibels::gainToDecibels (envelope, levelFloor);
    // Subtracted in double and only then narrowed; the vector loops narrow at the same point.
    const auto overshoot = (float) (level - threshold);

    float curveDb = 0.0f;

    // With a knee of 0 this branch takes everything up to 0 and the last one everything above, so
    // the division by knee is not reached.
    if (overshoot <= -halfKnee)
        curveDb = 0.0f;
    else if (overshoot <= halfKnee)
        curveDb = (overshoot + halfKnee) * (overshoot + halfKnee) * (slope / 2.0f) / (float) knee;
    else
        curveDb = overshoot * slope;

    const auto curveGain = decibelsToGain (curveDb);
    const auto gainDb = gainToDecibels (curveGain);

    // With a range of 10, a curve result of -15 dB is held at -10 dB, a gain of about 0.316.
    if (gainDb < (float) -range)
        return decibelsToGain ((float) -range);

    return decibelsToGain (gainDb);
}

float MCompressor::decibelsToGain (float decibels) noexcept
{
    // divided by 20, not multiplied by 0.05f: the two differ in the last place for some values
    return decibels > levelFloorFloat ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

// Zero and negative gains read as -100 dB, and tiny positive ones are raised to it, so the
// logarithm never yields minus infinity here.
float MCompressor::gainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), levelFloorFloat) : levelFloorFloat;
}

MCompressor::GainReduction MCompressor::process (juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& sideChain) noexcept
{
    // The assertion is compiled out of release builds, where the minimums that follow still bound
    // the loops. Main channels or samples without a side-chain counterpart are left unchanged.
    jassert (sideChain.getNumChannels() >= main.getNumChannels() && sideChain.getNumSamples() >= main.getNumSamples());

    // a smaller side chain would be read past its end
    const auto numChannels = (size_t) juce::jmin (main.getNumChannels(), sideChain.getNumChannels());
    const auto numSamples = (size_t) juce::jmin (main.getNumSamples(), sideChain.getNumSamples());
    return processChannels (main, sideChain, numChannels, numSamples);
}

MCompressor::GainReduction MCompressor::processBlock (juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& sideChain) noexcept
{
    // Unlike process, this also stops at the channel count given to prepare.
    const auto numChannels = juce::jmin ((size_t) spec.numChannels, main.getNumChannels(), sideChain.getNumChannels());
    const auto numSamples = juce::jmin (main.getNumSamples(), sideChain.getNumSamples());
    return processChannels (main, sideChain, numChannels, numSamples);
}

template <typename Main, typename SideChain>
MCompressor::GainReduction MCompressor::processChannels (Main& main, const SideChain& sideChain, size_t numChannels, size_t numSamples) noexcept
{
    // Sums of the applied gains in decibels for the first two channels; a channel that is not
    // processed keeps 0.
    double sums[2] = { 0.0, 0.0 };
    size_t first = 0;

    if (numChannels >= 2)
    {
        const double* const detectorInputs[2] = { channelOf (sideChain, 0), channelOf (sideChain, 1) };
        double* const outs[2] = { channelOf (main, 0), channelOf (main, 1) };
        applyCurveToBoth (detectorInputs, outs, numSamples, sums);
        first = 2;
    }

    // channel by channel: each channel has its own detector, so the order of samples across
    // channels does not matter
    for (size_t c = first; c < numChannels; ++c)
    {
        auto* out = channelOf (main, c);
        const auto* detectorInput = channelOf (sideChain, c);
        double sum = 0.0;

        // Two or more channels start this loop at 2, so only a lone channel 0 comes through here.
        if (c < 2)
        {
            sum = applyCurve ((int) c, detectorInput, out, numSamples);
            sums[c] = sum;
            continue;
        }

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto gain = computeGain ((int) c, detectorInput[i]);
            out[i] *= gain;
            sum += juce::Decibels::gainToDecibels (gain, levelFloor);
        }
    }

    // An empty block would otherwise divide by zero.
    if (numSamples == 0)
        return {};

    const auto n = (double) numSamples;
    // The mean is taken over decibels, not over gains, and the sign is turned so that a reduction
    // is positive: a sum of -600 over 100 samples reports 6 dB.
    return { -sums[0] / n, -sums[1] / n };
}

double MCompressor::applyCurve (int channel, const double* detectorInput, double* out, size_t numSamples) noexcept
{
    // The detector is a recursion and runs sample by sample; the dB conversions and the curve
    // that follow it are worked out a piece at a time, four samples to a vector.
    constexpr size_t pieceLength = 256;
    // A fixed array on the stack keeps the audio path free of allocation for a block of any
    // length.
    double envelopes[pieceLength];
    double sum = 0.0;
    auto& detector = detectors[channel];

    for (size_t start = 0; start < numSamples; start += pieceLength)
    {
        // A block of 600 samples runs as pieces of 256, 256 and 88.
        const auto length = juce::jmin (pieceLength, numSamples - start);

        for (size_t i = 0; i < length; ++i)
            envelopes[i] = detector.processSample (channel, detectorInput[start + i]);

        sum += applyCurveToPiece (envelopes, out + start, length);
    }

    return sum;
}

void MCompressor::applyCurveToBoth (const double* const detectorInputs[2], double* const outs[2], size_t numSamples, double sums[2]) noexcept
{
    // applyCurve on channels 0 and 1, with both detectors' recursions side by side
    constexpr size_t pieceLength = 256;
    double envelopes[2][pieceLength];

    for (size_t start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = juce::jmin (pieceLength, numSamples - start);
        // The length is at most 256, so the narrowing to int loses nothing.
        EnvelopeDetector::followPair (detectors[0], 0, detectors[1], 1, detectorInputs[0] + start, detectorInputs[1] + start, envelopes[0], envelopes[1], (int) length);

        // Adds to the sums without clearing them, so the caller has to pass them in as zeros.
        for (size_t c = 0; c < 2; ++c)
            sums[c] += applyCurveToPiece (envelopes[c], outs[c] + start, length);
    }
}

// Multiplies the gains into out in place and returns the sum of their decibel values. It changes
// no member, so the pieces depend on one another only through the envelopes handed in.
double MCompressor::applyCurveToPiece (const double* envelopes, double* out, size_t length) const noexcept
{
    const auto slope = (float) (inverseRatio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);
    double sum = 0.0;
    size_t i = 0;

#if defined(__SSE2__)
    const auto floorDouble = _mm_set1_pd (levelFloor);
    const auto floorFloat = _mm_set1_ps (levelFloorFloat);
    const auto zeroDouble = _mm_setzero_pd();
    const auto zeroFloat = _mm_setzero_ps();
    const auto twenty = _mm_set1_pd (20.0);
    const auto twentyFloat = _mm_set1_ps (20.0f);
    const auto thresholdVector = _mm_set1_pd (threshold);
    const auto slopeVector = _mm_set1_ps (slope);
    const auto halfSlope = _mm_set1_ps (slope / 2.0f);
    const auto halfKneeVector = _mm_set1_ps (halfKnee);
    const auto minusHalfKnee = _mm_set1_ps (-halfKnee);
    const auto kneeVector = _mm_set1_ps ((float) knee);
    const auto minusRange = _mm_set1_ps ((float) -range);
    const auto rangeGainVector = _mm_set1_ps (rangeGain);

    const auto levelDb = [&] (__m128d e)
    {
        const auto positive = _mm_cmpgt_pd (e, zeroDouble);
        const auto dB = _mm_max_pd (_mm_mul_pd (twenty, Sleef_log10d2_u10 (e)), floorDouble);
        return _mm_or_pd (_mm_and_pd (positive, dB), _mm_andnot_pd (positive, floorDouble));
    };

    // One pair of running sums serves both vector loops, so the four-sample loop continues the
    // totals that the eight-sample loop began.
    auto sums = _mm_setzero_pd();

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
    {
        const CurveSettings settings { threshold, slope, halfKnee, (float) knee, (float) range, rangeGain, rangeGainDb, unityBound };
        // At most seven samples remain after this. A length of 95 takes 88 here, four in the next
        // loop and three on the scalar path.
        i = applyCurveEightAtATime (settings, envelopes, out, length, sums);
    }
#endif

    const auto toGain = [&] (__m128 dB)
    {
        const auto audible = _mm_cmpgt_ps (dB, floorFloat);
        return _mm_and_ps (audible, Sleef_exp10f4_u10 (_mm_div_ps (dB, twentyFloat)));
    };

    for (; i + 4 <= length; i += 4)
    {
        const auto e01 = _mm_loadu_pd (envelopes + i);
        const auto e23 = _mm_loadu_pd (envelopes + i + 2);
        // With a threshold of -20 dB and a knee of 6 dB the bound is about 0.0707, just under the
        // -23 dB where the knee begins. A NaN envelope fails the comparison and goes through the
        // curve.
        const auto quiet = _mm_and_pd (_mm_cmplt_pd (e01, _mm_set1_pd (unityBound)), _mm_cmplt_pd (e23, _mm_set1_pd (unityBound)));

        if (_mm_movemask_pd (quiet) == 3)
            continue; // gain 1, 0 dB

        // overshoot, in single precision from here on
        const auto o = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (levelDb (e01), thresholdVector)),
                                      _mm_cvtpd_ps (_mm_sub_pd (levelDb (e23), thresholdVector)));

        const auto aboveKnee = _mm_cmpgt_ps (o, halfKneeVector);
        const auto inKnee = _mm_andnot_ps (aboveKnee, _mm_cmpgt_ps (o, minusHalfKnee));
        const auto kneeStart = _mm_add_ps (o, halfKneeVector);
        // Worked out for every lane, in the knee or not; the masks in the next step drop the lanes
        // it does not apply to.
        const auto kneeGain = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (kneeStart, kneeStart), halfSlope), kneeVector);
        const auto curveDb = _mm_or_ps (_mm_and_ps (aboveKnee, _mm_mul_ps (o, slopeVector)), _mm_and_ps (inKnee, kneeGain));

        // 10^(g/20), back to dB and, limited to the range, to a gain again
        const auto curveGain = toGain (curveDb);
        // Lanes with a gain of 0 take the floor directly, as the logarithm of 0 is minus infinity.
        const auto hasGain = _mm_cmpgt_ps (curveGain, zeroFloat);
        const auto backDb = _mm_or_ps (_mm_and_ps (hasGain, _mm_max_ps (_mm_mul_ps (twentyFloat, Sleef_log10f4_u10 (curveGain)), floorFloat)),
                                       _mm_andnot_ps (hasGain, floorFloat));
        // Strict, like the scalar test: a reduction of exactly the range keeps its own converted
        // value.
        const auto beyondRange = _mm_cmplt_ps (backDb, minusRange);
        const auto gain = _mm_or_ps (_mm_and_ps (beyondRange, rangeGainVector), _mm_andnot_ps (beyondRange, toGain (backDb)));

        _mm_storeu_pd (out + i, _mm_mul_pd (_mm_loadu_pd (out + i), _mm_cvtps_pd (gain)));
        // The conversion to double reads only the two lowest floats, so samples 2 and 3 are moved
        // down first.
        _mm_storeu_pd (out + i + 2, _mm_mul_pd (_mm_loadu_pd (out + i + 2), _mm_cvtps_pd (_mm_movehl_ps (gain, gain))));

        // The reduction in dB of the applied gain is the dB value it was made from: no third
        // logarithm is needed.
        const auto addReductions = [&] (__m128 gains, __m128 decibels)
        {
            const auto dB = _mm_cvtps_pd (decibels);
            const auto silent = _mm_cmple_pd (_mm_cvtps_pd (gains), zeroDouble);
            const auto beyond = _mm_cmplt_pd (dB, _mm_set1_pd ((double) (float) -range));
            const auto held = _mm_or_pd (_mm_and_pd (beyond, _mm_set1_pd (rangeGainDb)), _mm_andnot_pd (beyond, dB));
            sums = _mm_add_pd (sums, _mm_or_pd (_mm_and_pd (silent, floorDouble), _mm_andnot_pd (silent, held)));
        };

        addReductions (gain, backDb);
        addReductions (_mm_movehl_ps (gain, gain), _mm_movehl_ps (backDb, backDb));
    }

    // Joins the even and odd totals before the scalar loop adds its own samples to them.
    sum = _mm_cvtsd_f64 (sums) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sums, sums));
#endif

    // what is left over takes the plain path
    for (; i < length; ++i)
    {
        // Yields the gain after the range limit, so its decibel value can be added as it is.
        const auto gain = (double) curveGainFor (envelopes[i], slope, halfKnee);
        out[i] *= gain;
        sum += juce::Decibels::gainToDecibels (gain, levelFloor);
    }

    return sum;
}
