/*
 * Tests MCompressor from its gain curve up to whole blocks. prepareInstant sets a zero attack, so
 * the detector holds a rising side-chain level from the first sample and the expected gain follows
 * from the static curve alone. On that basis the tests check single gains, the processed audio
 * with its reported reduction, the agreement of the buffer and block forms, and the exact float
 * arithmetic.
 */
#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/MCompressor.h"

using namespace DspTestSignals;

namespace
{
/** A compressor whose detectors take every rising level at once. */
void prepareInstant (MCompressor& compressor, double threshold, double ratio, double knee, juce::uint32 channels = 2)
{
    // The settings come before prepare, so that it derives the curve and the detector coefficients
    // from them.
    compressor.threshold = threshold;
    compressor.ratio = ratio;
    compressor.knee = knee;
    compressor.attackTime = 0.0;
    compressor.prepare ({ 48000.0, 512, channels });
}

// Has no floor, so -200 dB gives 1e-10 and not 0; the row below the floor thus tests a real, very
// small level.
double fromDecibels (double dB) { return std::pow (10.0, dB / 20.0); }
} // namespace

TEST (MCompressor, GainFollowsTheSoftKneeCurveAndTheRangeLimit)
{
    struct Case
    {
        double threshold, ratio, knee, sideChainDb, expectedGainDb;
    };

    // The gain is the overshoot times 1 / ratio - 1. At ratio 51.776 that slope is about -0.9807:
    // 34 dB over the threshold gives -33.343, while 54 dB over would give -52.96 and is held at
    // -50.
    const Case cases[] = {
        { -14.0, 4.0, 0.0, -6.0, -6.0 }, // overshoot 8 dB at slope -0.75
        { -14.0, 4.0, 0.0, -14.0, 0.0 }, // exactly at the threshold
        { -14.0, 4.0, 0.0, -30.0, 0.0 },
        { -14.0, 4.0, 12.0, -14.0, -1.125 }, // middle of the knee: 6² × -0.375 / 12
        { -14.0, 4.0, 12.0, -20.0, 0.0 },    // knee start
        { -14.0, 4.0, 12.0, -8.0, -4.5 },    // knee end meets the straight line
        { -14.0, 4.0, 12.0, -2.0, -9.0 },
        { -14.0, 1.0, 0.0, 0.0, 0.0 },         // ratio 1 leaves the signal alone
        { -14.0, 51.776, 0.0, 20.0, -33.343 }, // inside the range
        { -14.0, 51.776, 0.0, 40.0, -50.0 },   // held at the 50 dB range
        { -14.0, 51.776, 0.0, -200.0, 0.0 },   // below the floor
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knee " << c.knee << " ratio " << c.ratio << " side chain " << c.sideChainDb << " dB");

        MCompressor compressor;
        prepareInstant (compressor, c.threshold, c.ratio, c.knee);

        double gain = 0.0;

        // Alternates the channels and gives each one both signs. The gain that is checked comes
        // from the last call, a negative sample on channel 1, so the level must come from the
        // magnitude.
        for (int i = 0; i < 8; ++i)
            gain = compressor.computeGain (i % 2, (i % 4 < 2 ? 1.0 : -1.0) * fromDecibels (c.sideChainDb));

        EXPECT_NEAR (toDecibels (gain), c.expectedGainDb, 2.0e-3);
    }
}

TEST (MCompressor, ProcessAppliesTheGainAndReportsTheMeanReduction)
{
    struct Case
    {
        const char* name;
        int channels;
        double ratio, leftDb, rightDb, expectedLeft, expectedRight;
    };

    // Reductions are positive dB, one for each channel. In the first row the left side chain is 8
    // dB over, giving 6 dB, while the right one sits at the threshold and gives 0, so the channels
    // must not share a gain. A mono run reports 0 for the right.
    const Case cases[] = {
        { "stereo, ratio 4", 2, 4.0, -6.0, -14.0, 6.0, 0.0 },
        { "ratio 1", 2, 1.0, 0.0, -3.0, 0.0, 0.0 },
        { "loud side chain, ratio 51.776", 2, 51.776, 40.0, 60.0, 50.0, 50.0 },
        { "mono", 1, 4.0, -2.0, 0.0, 9.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        MCompressor compressor;
        prepareInstant (compressor, -14.0, c.ratio, 0.0, (juce::uint32) c.channels);

        const auto main = noise (256);
        auto buffer = bufferOf (main, c.channels);
        juce::AudioBuffer<double> sideChain (c.channels, 256);
        sideChain.clear();
        const double levels[] = { c.leftDb, c.rightDb };

        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < 256; ++i)
                sideChain.setSample (channel, i, fromDecibels (levels[channel]));

        // The side chain is constant and taken at once, so each sample gets the same gain and the
        // mean reduction equals it.
        const auto reduction = compressor.process (buffer, sideChain);

        EXPECT_NEAR (reduction.left, c.expectedLeft, 2.0e-3);
        EXPECT_NEAR (reduction.right, c.expectedRight, 2.0e-3);

        const double expectedGains[] = { fromDecibels (-c.expectedLeft), fromDecibels (-c.expectedRight) };

        // The tolerance is a share of the sample, 0.1 percent, so quiet samples are held as
        // closely as loud ones.
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < 256; ++i)
                EXPECT_NEAR (buffer.getSample (channel, i), main[(size_t) i] * expectedGains[channel], 1.0e-3 * std::abs (main[(size_t) i]));
    }
}

TEST (MCompressor, BlockFormMatchesTheBufferForm)
{
    // Two compressors with equal settings, because the detectors carry their state from sample to
    // sample and a second run on the same one would start from a different level.
    MCompressor withBuffers, withBlocks;
    prepareInstant (withBuffers, -20.0, 7.0, 6.0);
    prepareInstant (withBlocks, -20.0, 7.0, 6.0);

    auto mainA = bufferOf (noise (512, 7), 2);
    auto mainB = mainA;
    auto sideChain = bufferOf (sine (200.0, 48000.0, 512, 0.8), 2);

    const auto fromBuffers = withBuffers.process (mainA, sideChain);
    // An AudioBlock only refers to the buffer's memory, so the result ends up in mainB.
    juce::dsp::AudioBlock<double> blockB (mainB);
    const auto fromBlocks = withBlocks.processBlock (blockB, juce::dsp::AudioBlock<double> (sideChain));

    // Makes sure that the compressor is working, as two idle ones would match as well.
    EXPECT_GT (fromBuffers.left, 1.0);
    EXPECT_EQ (fromBuffers.left, fromBlocks.left);
    EXPECT_EQ (fromBuffers.right, fromBlocks.right);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            EXPECT_EQ (mainA.getSample (c, i), mainB.getSample (c, i));
}

TEST (MCompressor, GainIsTheSinglePrecisionCurveArithmeticBitForBit)
{
    // The gain worked out step by step: level in double, curve and conversions in float,
    // 10^(dB / 20) divided by 20 rather than multiplied by 0.05f, which rounds differently.
    const auto expectedGain = [] (double envelope, double threshold, double ratio, double knee, double range)
    {
        const auto level = envelope > 0.0 ? std::max (20.0 * std::log10 (envelope), -100.0) : -100.0;
        const auto o = (float) (level - threshold);
        const auto s = (float) (1.0 / ratio - 1.0);
        const auto h = (float) (knee / 2.0);
        // The first test must stay first. With a knee of 0, h is 0 as well: an overshoot of 0 or
        // less returns here and a positive one fails o <= h, so the division by the knee is never
        // reached.
        const auto g = o <= -h ? 0.0f : (o <= h ? (o + h) * (o + h) * (s / 2.0f) / (float) knee : o * s);
        const auto toGain = [] (float dB)
        { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; };
        // The gain goes from dB to linear and back before the range is applied. The round trip can
        // change the last bits in float, so it cannot be shortened without breaking the exact
        // match.
        const auto linear = toGain (g);
        const auto back = linear > 0.0f ? std::max (20.0f * std::log10 (linear), -100.0f) : -100.0f;
        // A gain below -range is replaced by -range itself, so the reduction stops at 50 dB here.
        return (double) (back < (float) -range ? toGain ((float) -range) : toGain (back));
    };

    struct Setting
    {
        double ratio, knee;
    };

    // The knees of 12, 8 and 4 exercise the curved part at different widths, and the last setting,
    // with no knee, goes straight from no gain change to the line.
    const Setting settings[] = { { 1.618033, 12.0 }, { 4.23606, 8.0 }, { 7.0, 4.0 }, { 51.776, 0.0 } };
    int checked = 0;

    for (const auto& setting : settings)
    {
        MCompressor compressor;
        prepareInstant (compressor, -14.0, setting.ratio, setting.knee, 1);

        // rising levels from far below the threshold to far above it: the instant detector
        // then holds exactly the side-chain value
        for (double dB = -40.0; dB < 60.0; dB += 0.37)
        {
            const auto x = fromDecibels (dB);
            const auto gain = compressor.computeGain (0, x);
            ASSERT_EQ (gain, expectedGain (x, -14.0, setting.ratio, setting.knee, 50.0))
                << "ratio " << setting.ratio << " knee " << setting.knee << " at " << dB << " dB";
            ++checked;
        }
    }

    // Fails if the loops ever stop producing levels to compare, which would otherwise pass
    // unnoticed.
    EXPECT_GT (checked, 0);
}
