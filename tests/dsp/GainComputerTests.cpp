#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/GainComputer.h"

namespace
{
/** Feeds a constant level long enough for the mean-square follower to settle on it. */
float settledGainDb (GainComputer& computer, double level)
{
    // 4000 samples are about 91 ms at 44.1 kHz.
    for (int i = 0; i < 4000; ++i)
        computer.process (level, level);

    return computer.getLastGainDb();
}

GainComputer makeComputer (double threshold, double ratio, double knee)
{
    GainComputer computer;
    // The settings are written before prepare, so that it works from them and not from the
    // defaults.
    computer.threshold = threshold;
    computer.ratio = ratio;
    computer.knee = knee;
    computer.attackTime = 1.0;
    computer.releaseTime = 1.0;
    computer.prepare ({ 44100.0, 512, 1 });
    return computer;
}
} // namespace

TEST (GainComputer, CurveFollowsThresholdRatioAndKnee)
{
    struct Case
    {
        double threshold, ratio, knee, levelDb, expectedDb;
    };

    // Above the knee the gain is the overshoot times 1 / ratio - 1. A knee of 12 reaches 6 dB to
    // each side of the threshold: at ratio 4 the threshold itself gives 6² × -0.375 / 12 = -1.125,
    // and 6 dB above it 12² × -0.375 / 12 = -4.5, the same as 6 × -0.75.
    for (auto c : { Case { -14.0, 1.618033, 0.0, -8.0, 6.0 * (1.0 / 1.618033 - 1.0) }, // -2.29 dB
                    Case { -14.0, 1.618033, 0.0, -4.0, 10.0 * (1.0 / 1.618033 - 1.0) },
                    Case { -14.0, 1.618033, 0.0, -14.0, 0.0 },
                    Case { -14.0, 1.618033, 0.0, -30.0, 0.0 },
                    Case { -14.0, 4.0, 12.0, -14.0, -1.125 }, // inside the knee
                    Case { -14.0, 4.0, 12.0, -20.0, 0.0 },    // its lower end
                    Case { -14.0, 4.0, 12.0, -8.0, -4.5 } })  // its upper end meets the line
    {
        auto computer = makeComputer (c.threshold, c.ratio, c.knee);
        EXPECT_NEAR (settledGainDb (computer, juce::Decibels::decibelsToGain (c.levelDb, -200.0)), c.expectedDb, 2.0e-4)
            << c.levelDb << " dB at ratio " << c.ratio << ", knee " << c.knee;
    }
}

TEST (GainComputer, SilenceGivesNoReduction)
{
    auto computer = makeComputer (-14.0, 4.0, 0.0);
    // Full scale is 14 dB over, about -10.5 dB of gain, so the silence that follows has a
    // reduction to undo.
    settledGainDb (computer, 1.0);
    ASSERT_LT (computer.getLastGainDb(), -3.0f);

    EXPECT_EQ (settledGainDb (computer, 0.0), 0.0f);
}

TEST (GainComputer, ReturnsTheSampleScaledByTheGain)
{
    auto computer = makeComputer (-14.0, 2.0, 0.0);
    settledGainDb (computer, 0.5); // 7.98 dB over at ratio 2: -3.99 dB of gain

    const auto gain = std::pow (10.0f, computer.getLastGainDb() / 20.0f);
    // The two arguments differ to show their roles: 0.5 drives the level, and 0.25 is the sample
    // that gets scaled.
    EXPECT_NEAR (computer.process (0.5, 0.25), 0.25 * gain, 1.0e-9);
    EXPECT_NEAR (computer.getLastGainDb(), (20.0 * std::log10 (0.5) + 14.0) * -0.5, 1.0e-4);
}

TEST (GainComputer, ADetectorThatOverflowedStartsAgainAtTheNextBlock)
{
    // finite, but its square overflows the single-precision detector state
    const std::vector<double> huge (4, 1.0e20);
    const std::vector<double> program (512, 0.5);

    for (const auto paired : { false, true })
    {
        SCOPED_TRACE (paired ? "two computers side by side" : "one computer");
        GainComputer overflowed[2] = { makeComputer (-14.0, 4.0, 0.0), makeComputer (-14.0, 4.0, 0.0) };
        GainComputer fresh[2] = { makeComputer (-14.0, 4.0, 0.0), makeComputer (-14.0, 4.0, 0.0) };

        const auto analyse = [paired] (GainComputer* computers, const std::vector<double>& samples)
        {
            if (paired)
            {
                GainComputer::analysePair (computers[0], computers[1], samples.data(), samples.data(), (int) samples.size());
            }
            else
            {
                computers[0].analyse (samples.data(), (int) samples.size());
                computers[1].analyse (samples.data(), (int) samples.size());
            }
        };

        analyse (overflowed, huge);
        ASSERT_FALSE (std::isfinite (overflowed[0].getDetector().getState()));

        for (auto* computers : { overflowed, fresh })
            analyse (computers, program);

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::isfinite (overflowed[c].getDetector().getState()));
            EXPECT_EQ (overflowed[c].getLastGainDb(), fresh[c].getLastGainDb()) << "computer " << c;
            EXPECT_LT (overflowed[c].getLastGainDb(), -1.0f) << "computer " << c; // 0.5 is above the threshold
        }
    }
}
