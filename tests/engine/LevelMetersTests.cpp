/*
 * Checks the two kinds of metering in LevelMeters with blocks of one constant value, whose
 * readings are known in advance. An averaged level keeps a window of per-block dB values and
 * raises a maximum that the reader takes and resets. A peak jumps up at once, then falls in a
 * straight dB line towards -60 as advancePeakMeters is told how many samples have passed. The
 * averages are set up by prepareMeters and the peaks by resetMeterSmoothers. The last test
 * measures and advances on two threads at once.
 */
#include <gtest/gtest.h>

#include "engine/LevelMeters.h"

#include <thread>

namespace
{
// With every sample equal, RMS and peak are both the level itself, so a dB figure put through
// dbToGain must come back as the meter reading.
juce::AudioBuffer<double> constantBlock (int channels, int samples, double level)
{
    juce::AudioBuffer<double> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, samples);

    return buffer;
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

const juce::dsp::ProcessSpec stereo512 { 44100.0, 512, 2 };
} // namespace

TEST (LevelMeters, WindowLengthFollowsTheBlockSize)
{
    // The length shrinks from 4 entries at 32 samples to 1 at 2048, but 65536 expects 16, so a
    // formula that simply keeps falling to 1 would fail here.
    const std::pair<juce::uint32, int> cases[] = { { 512, 2 }, { 64, 3 }, { 2048, 1 }, { 1024, 2 }, { 32, 4 }, { 32768, 1 }, { 65536, 16 } };

    for (const auto& [blockSize, length] : cases)
        EXPECT_EQ (LevelMeters::windowLengthFor (blockSize), length) << blockSize;
}

TEST (LevelMeters, AveragesTheWindowAndOnlyRaisesTheMaximum)
{
    LevelMeters meters;
    meters.prepareMeters (stereo512);
    auto& level = meters.rmsInputLeft;

    EXPECT_EQ (level.getWindow(), juce::Array<float> ({ 0.0f, 0.0f }));

    LevelMeters::updateAveragedLevel (constantBlock (2, 512, dbToGain (-20.0)), 0, level, 2);
    LevelMeters::updateAveragedLevel (constantBlock (2, 512, dbToGain (-30.0)), 0, level, 2);
    EXPECT_NEAR (level.getWindow()[0], -20.0f, 1.0e-4f);
    EXPECT_NEAR (level.getWindow()[1], -30.0f, 1.0e-4f);
    EXPECT_TRUE (level.isNew.load());

    // the editor takes the maximum and resets it; silence does not pull it below the reset level
    level.isNew = false;
    level.max = LevelMeters::rmsResetLevel;
    // The maximum must stay at -63 after both silent blocks. With the oldest entry replaced first,
    // even the half-replaced window averages (-100 - 30) / 2 = -65 dB, which is still too low to
    // raise it.
    LevelMeters::updateAveragedLevel (constantBlock (2, 512, 0.0), 0, level, 2);
    LevelMeters::updateAveragedLevel (constantBlock (2, 512, 0.0), 0, level, 2);
    EXPECT_FLOAT_EQ (level.getWindow()[1], -100.0f);
    EXPECT_DOUBLE_EQ (level.max.load(), -63.0);

    level.max = LevelMeters::rmsResetLevel;
    LevelMeters::updateAveragedLevel (constantBlock (2, 512, dbToGain (-20.0)), 0, level, 2);
    LevelMeters::updateAveragedLevel (constantBlock (2, 512, dbToGain (-30.0)), 0, level, 2);
    // The mean is taken over the dB values: (-20 - 30) / 2 = -25. Averaging the power instead
    // would give about -22.6.
    EXPECT_NEAR (level.max.load(), -25.0, 1.0e-4);
}

TEST (LevelMeters, MonoPreparationReadsChannelZeroForBothSides)
{
    auto block = constantBlock (2, 64, dbToGain (-12.0));
    // Only channel 0 is silent, so the reading tells which channel was used: -100 for channel 0,
    // -12 for channel 1. The last argument decides it, as both calls ask for channel 1.
    block.clear (0, 0, 64);

    AveragedLevel level;
    level.prepare (1);
    LevelMeters::updateAveragedLevel (block, 1, level, 1);
    EXPECT_FLOAT_EQ (level.getWindow()[0], -100.0f);

    LevelMeters::updateAveragedLevel (block, 1, level, 2);
    EXPECT_NEAR (level.getWindow()[0], -12.0f, 1.0e-4f);
}

TEST (LevelMeters, PeaksJumpUpAndFallToTheFloor)
{
    LevelMeters meters;
    meters.resetMeterSmoothers (stereo512);
    EXPECT_DOUBLE_EQ (meters.peakInputLeft.getLevel(), -60.0);

    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-6.0)), 2);
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -6.0, 1.0e-4);

    // a quieter block keeps the peak and starts the fall: four seconds from the peak to the floor
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-20.0)), 2);
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -6.0, 1.0e-4);

    // The fall is linear in dB over 4 * 44100 samples, so half of it gives -6 - 54 / 2 = -33.
    meters.advancePeakMeters (2 * 44100); // half of the ramp
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -33.0, 1.0e-3);

    // A louder block in the middle of a fall takes over at once, without waiting for the ramp to
    // end.
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-3.0)), 2);
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -3.0, 1.0e-4);

    meters.measureInputLeft (constantBlock (2, 512, 0.0), 2);
    meters.advancePeakMeters (4 * 44100);
    EXPECT_DOUBLE_EQ (meters.peakInputLeft.getLevel(), -60.0);
}

TEST (LevelMeters, ALevelMetBeforeLiftsThePeakOnceItHasFallenBelowIt)
{
    LevelMeters meters;
    meters.resetMeterSmoothers (stereo512);

    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-6.0)), 2);
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-20.0)), 2);
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-21.0)), 2);
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -6.0, 1.0e-4);

    // three quarters of the ramp: about -46.5 dB, below the -20 dB and -21 dB blocks of before
    meters.advancePeakMeters (3 * 44100);
    EXPECT_LT (meters.peakInputLeft.getLevel(), -21.0);

    // This level was measured before, while the peak still stood above it. It must count again now
    // that the peak has dropped to -46.5, so comparing only with the previous block's level would
    // not be enough.
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-21.0)), 2);
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -21.0, 1.0e-4);

    // the same level again keeps the peak where it is and lets it fall
    meters.measureInputLeft (constantBlock (2, 512, dbToGain (-21.0)), 2);
    meters.advancePeakMeters (44100);
    // The new ramp starts at -21 and has 39 dB to go; a quarter of it is 9.75 dB, giving -30.75.
    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -21.0 - 39.0 / 4.0, 1.0e-3);
}

TEST (LevelMeters, AMonoInputLeavesTheRightPeaksAlone)
{
    LevelMeters meters;
    meters.resetMeterSmoothers (stereo512);
    // The block has a single channel, so a right-hand measurement that ignored the channel count
    // would read past the buffer.
    const auto block = constantBlock (1, 512, 0.5);

    meters.measureInputLeft (block, 1);
    meters.measureInputRight (block, 1);
    meters.measureOutputRight (block, 1);

    EXPECT_NEAR (meters.peakInputLeft.getLevel(), -6.0206, 1.0e-3);
    EXPECT_DOUBLE_EQ (meters.peakInputRight.getLevel(), -60.0);
    EXPECT_DOUBLE_EQ (meters.peakOutputRight.getLevel(), -60.0);

    meters.measureOutputLeft (block, 0); // no input channels: the left meter reads the floor
    EXPECT_DOUBLE_EQ (meters.peakOutputLeft.getLevel(), -60.0);
}

TEST (LevelMetersConcurrency, AudioMeasuresWhileTheTimerAdvances)
{
    LevelMeters meters;
    meters.resetMeterSmoothers (stereo512);
    meters.prepareMeters (stereo512);
    std::atomic<bool> running { true };

    std::thread audio ([&]
                       {
        const auto loud = constantBlock (2, 512, 0.9);
        const auto quiet = constantBlock (2, 512, 0.01);

        for (int i = 0; i < 20000; ++i)
        {
            // One block in seven is about -0.9 dB and the rest are -40 dB, so the peak is
            // repeatedly lifted and set falling while the other thread advances it.
            const auto& block = (i % 7 == 0) ? loud : quiet;
            meters.measureInputLeft (block, 2);
            meters.measureInputRight (block, 2);
            LevelMeters::updateAveragedLevel (block, 0, meters.rmsInputLeft, 2);
        }

        running = false; });

    while (running)
    {
        meters.advancePeakMeters (4410);

        // The flag is cleared before the maximum is taken, so an update arriving in between sets
        // it again for the next pass. Reading and resetting in one exchange leaves no gap in which
        // a raised value could be overwritten.
        if (meters.rmsInputLeft.isNew.exchange (false))
            meters.rmsInputLeft.last = meters.rmsInputLeft.max.exchange (LevelMeters::rmsResetLevel);
    }

    // The thread uses the meters by reference and must end before they go out of scope. How the
    // two loops interleave is not fixed, so only the range of the final peak can be checked.
    audio.join();

    meters.advancePeakMeters (0);
    EXPECT_LE (meters.peakInputLeft.getLevel(), 0.0);
    EXPECT_GE (meters.peakInputLeft.getLevel(), -60.0);
}
