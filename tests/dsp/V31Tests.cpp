/*
 * Checks the band stage, whose bell filter moves with the level that two gain computers, one per
 * channel, find in a filtered detector signal. makeStage prepares and configures a stage, runTone
 * feeds it tones, and the tests then read the bell's gain or the computers' last reduction. Two
 * delays matter throughout: a setting waits for the next process call, and the reduction found in
 * one block moves the bell for the following one.
 */
#include <gtest/gtest.h>

#include "engine/dsp/V31.h"
#include "helpers/AllocationCounter.h"

#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr float ratioStep0 = 1.618033f;

/** The band stage as the processor sets it up: a bell at 130.155 Hz raised by up to 3 dB
        when the 60 ... 320.31 Hz band exceeds -14 dB.
    */
void configureAsTheProcessorDoes (V31& stage)
{
    // Pairs of setting index and value. They are only stored here and reach the filters at the
    // next process call.
    const std::pair<int, float> settings[] = { { 0, 1.0f }, { 1, 130.155f }, { 2, 1.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, -14.0f }, { 6, 24.1f }, { 7, 5.3f }, { 8, ratioStep0 }, { 9, 0.0f }, { 10, 320.31f }, { 11, 60.0f }, { 12, 0.0f } };

    for (auto [index, value] : settings)
        stage.setParameter (index, value);
}

/** The same, but analysing the whole spectrum with equal attack and release, so that the
        computers read the true RMS of a steady tone.
    */
void configureForExactAnalysis (V31& stage)
{
    // Goes first, because the four settings below replace values that it has just stored.
    configureAsTheProcessorDoes (stage);
    stage.setParameter (V31::attack, 24.1f);
    stage.setParameter (V31::release, 24.1f);
    stage.setParameter (V31::detectorLowPassFrequency, 20000.0f);
    stage.setParameter (V31::detectorHighPassFrequency, 0.0f);
}

struct Tone
{
    double frequency, rmsDb;
};

/** Runs blocks of a sine per channel (a level below -200 dB is silence) and returns the
        last block's output.
    */
juce::AudioBuffer<double> runTone (V31& stage, std::vector<Tone> channels, int numBlocks, int length = blockSize)
{
    juce::AudioBuffer<double> io ((int) channels.size(), length), detector;
    // Static, so a tone runs on without a jump from one call to the next.
    static int phase = 0;

    for (int block = 0; block < numBlocks; ++block, phase += length)
    {
        for (int channel = 0; channel < io.getNumChannels(); ++channel)
        {
            // The level is an RMS value, hence the factor √2: 0 dB gives a peak of 1.414.
            const auto amplitude = juce::Decibels::decibelsToGain (channels[(size_t) channel].rmsDb, -200.0) * std::sqrt (2.0);
            const auto w = juce::MathConstants<double>::twoPi * channels[(size_t) channel].frequency / sampleRate;

            for (int i = 0; i < length; ++i)
                io.setSample (channel, i, amplitude * std::sin (w * (phase + i)));
        }

        // process overwrites io, so the detector gets its own copy of the input.
        detector.makeCopyOf (io);
        stage.process (io, detector);
    }

    return io;
}

double bellGainDb (const V31& stage, int section)
{
    return juce::Decibels::gainToDecibels ((double) stage.getBandFilter().gain[section], -200.0);
}

std::unique_ptr<V31> makeStage (void (*configure) (V31&))
{
    auto stage = std::make_unique<V31>();
    stage->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    configure (*stage);
    return stage;
}
} // namespace

//==============================================================================
TEST (V31, BellRisesByTheReductionOfTheAnalysedBand)
{
    struct Case
    {
        double overThresholdDb, bellDb;
    };

    // ratio step 0: 6 dB over gives 6 × (1/1.618033 - 1) = -2.29 dB; 10 dB over saturates at 3
    for (auto c : { Case { 6.0, 2.2918 }, Case { 10.0, 3.0 }, Case { 20.0, 3.0 }, Case { -6.0, 0.0 } })
    {
        // The reduction is the excess × (1 - 1 / ratio), and the bell rises by it up to 3 dB: 10
        // dB over would give 3.82. The 200 blocks, about 2.3 s, let the measured level settle.
        auto stage = makeStage (configureForExactAnalysis);
        runTone (*stage, { { 1000.0, -14.0 + c.overThresholdDb }, { 1000.0, -14.0 + c.overThresholdDb } }, 200);

        EXPECT_NEAR (bellGainDb (*stage, 0), c.bellDb, 0.02) << c.overThresholdDb << " dB over";
        EXPECT_NEAR (bellGainDb (*stage, 1), c.bellDb, 0.02) << c.overThresholdDb << " dB over";
    }
}

TEST (V31, LoudBandRaisesTheBellByThreeDecibelsAndSilenceReturnsIt)
{
    auto stage = makeStage (configureAsTheProcessorDoes);

    runTone (*stage, { { 130.0, 0.0 }, { 130.0, 0.0 } }, 100);
    // The tone is 14 dB over the threshold, which takes the reduction past 3 dB. The bell then
    // stands at its limit, so the gain can be compared exactly.
    EXPECT_EQ (stage->getBandFilter().gain[0], std::pow (10.0f, 3.0f / 20.0f));
    EXPECT_EQ (stage->getBandFilter().gain[1], std::pow (10.0f, 3.0f / 20.0f));

    // -300 dB is under runTone's floor, so these blocks are all zeros. Computer and bell must
    // return to rest exactly, not just come close.
    runTone (*stage, { { 130.0, -300.0 }, { 130.0, -300.0 } }, 200);
    EXPECT_EQ (stage->getBandFilter().gain[0], 1.0f);
    EXPECT_EQ (stage->getGainComputer (0).getLastGainDb(), 0.0f);
}

TEST (V31, ToneOutsideTheAnalysedBandLeavesTheBellAlone)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    // At -6 dB the tone is 8 dB over the threshold, but 5 kHz lies far above the detector's 320.31
    // Hz limit.
    runTone (*stage, { { 5000.0, -6.0 }, { 5000.0, -6.0 } }, 100);

    EXPECT_NEAR (bellGainDb (*stage, 0), 0.0, 0.01);
}

TEST (V31, DirectionOneLowersTheBell)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    // Direction 1 subtracts the movement from the set band gain instead of adding it: 2 - 3 = -1
    // dB.
    stage->setParameter (V31::modulationDirection, 1.0f);
    stage->setParameter (V31::bandGainDb, 2.0f);

    runTone (*stage, { { 130.0, 0.0 }, { 130.0, 0.0 } }, 100);
    EXPECT_NEAR (bellGainDb (*stage, 0), 2.0 - 3.0, 1.0e-4);
}

TEST (V31, BellFollowsTheAnalysisOneBlockLater)
{
    auto stage = makeStage (configureAsTheProcessorDoes);

    // the freshly prepared bell is flat, so the first loud block passes untouched
    juce::AudioBuffer<double> io (2, blockSize);

    // 0.0185 radians per sample is about 130 Hz at 44.1 kHz, close to the bell's centre and inside
    // the analysed band.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            io.setSample (channel, i, 0.9 * std::sin (0.0185 * i));

    const auto input = io;
    auto detector = io;
    stage->process (io, detector);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (io.getSample (0, i), input.getSample (0, i)) << i;

    // The analysis of this block has already raised the bell, ready for the next one.
    EXPECT_GT (stage->getBandFilter().gain[0], 1.0f);
}

TEST (V31, MonoBlockUpdatesOnlyTheFirstComputer)
{
    auto stage = makeStage (configureAsTheProcessorDoes);

    // stereo: left silent, right loud
    runTone (*stage, { { 130.0, -300.0 }, { 130.0, 0.0 } }, 100);
    // The computer reports the whole reduction, here beyond -3 dB; only the bell is limited to 3
    // dB. The left section staying at 1 shows that the channels are not linked.
    const auto rightGainDb = stage->getGainComputer (1).getLastGainDb();
    ASSERT_LT (rightGainDb, -3.0f);
    EXPECT_EQ (stage->getBandFilter().gain[0], 1.0f);

    // mono and loud: the first section rises, the second keeps the last stereo block's value
    runTone (*stage, { { 130.0, 0.0 } }, 100);
    // A one-channel block does not run the second computer, so its value stays, and the second
    // bell section keeps following it.
    EXPECT_EQ (stage->getGainComputer (1).getLastGainDb(), rightGainDb);
    EXPECT_NEAR (bellGainDb (*stage, 0), 3.0, 1.0e-4);
    EXPECT_NEAR (bellGainDb (*stage, 1), 3.0, 1.0e-4);

    // mono and silent: only the first section falls back
    runTone (*stage, { { 130.0, -300.0 } }, 200);
    EXPECT_EQ (stage->getGainComputer (1).getLastGainDb(), rightGainDb);
    EXPECT_EQ (stage->getBandFilter().gain[0], 1.0f);
    EXPECT_NEAR (bellGainDb (*stage, 1), 3.0, 1.0e-4);
}

TEST (V31, BandOffPassesTheSignalUnchanged)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    // Raises the bell first; a flat bell would pass the signal unchanged even with the band on.
    runTone (*stage, { { 130.0, 0.0 }, { 130.0, 0.0 } }, 50);
    stage->setParameter (V31::bandOn, 0.0f);

    juce::AudioBuffer<double> io (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
        io.setSample (0, i, std::sin (0.0185 * i));

    const auto input = io;
    auto detector = io;
    stage->process (io, detector);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (io.getSample (0, i), input.getSample (0, i)) << i;
}

TEST (V31, SettingsTakeEffectAtTheNextBlock)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    // One silent block takes over the settings from makeStage, so the filter holds 130.155 Hz
    // before the change.
    runTone (*stage, { { 130.0, -300.0 }, { 130.0, -300.0 } }, 1);

    // 0 Hz is stored as given, but the filter later gets 5 Hz, its lower limit.
    stage->setParameter (V31::bandFrequency, 0.0f);
    EXPECT_EQ (stage->getParameter (V31::bandFrequency), 0.0f);
    EXPECT_EQ (stage->getBandFilter().frequency[0], 130.155f);

    runTone (*stage, { { 130.0, -300.0 }, { 130.0, -300.0 } }, 1);
    EXPECT_EQ (stage->getBandFilter().frequency[0], 5.0f);
    EXPECT_EQ (stage->getBandFilter().frequency[1], 5.0f);
}

TEST (V31, ProcessingAnyBlockLengthDoesNotAllocate)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    juce::AudioBuffer<double> io (2, 4 * blockSize), detector (2, 4 * blockSize);
    io.clear();

    AllocationCounter::ScopedCount count;

    // One length is four times the prepared block size. The settings are stored again before every
    // block, so taking them over is counted too.
    for (int length : { blockSize, 1, 100, 4 * blockSize, 7 })
    {
        stage->setParameter (V31::ratio, 4.0f);
        stage->setParameter (V31::bandFrequency, 200.0f);
        juce::AudioBuffer<double> ioBlock (io.getArrayOfWritePointers(), 2, 0, length);
        juce::AudioBuffer<double> detectorBlock (detector.getArrayOfWritePointers(), 2, 0, length);
        stage->process (ioBlock, detectorBlock);
    }

    EXPECT_EQ (count.allocations(), 0u);
}

// One thread changes every setting without pause while another processes blocks: the settings
// reach the filters only through the audio thread's hand-over, so nothing races.
TEST (V31Concurrency, SettingsChangeWhileBlocksRun)
{
    auto stage = makeStage (configureAsTheProcessorDoes);
    std::atomic<bool> running { true };

    std::thread writer ([&]
                        {
                            // Each value is one of 1, 21 ... 121: n = 3 with index 5 gives 8 % 7 =
                            // 1 and so 21.
                            for (int n = 0; running.load(); ++n)
                                for (int index = 0; index < V31::numSettings; ++index)
                                    stage->setParameter (index, (float) ((n + index) % 7) * 20.0f + 1.0f); });

    juce::AudioBuffer<double> io (2, blockSize), detector;

    for (int block = 0; block < 300; ++block)
    {
        // The phase comes from the total sample count, so the tone is continuous across blocks.
        for (int i = 0; i < blockSize; ++i)
            io.setSample (0, i, 0.5 * std::sin (0.02 * (block * blockSize + i)));

        io.copyFrom (1, 0, io, 0, 0, blockSize);
        detector.makeCopyOf (io, true);
        stage->process (io, detector);
    }

    // Ends the writer's loop; join would otherwise wait forever.
    running = false;
    writer.join();

    // Which settings a block met depends on timing, so only finite output can be demanded.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (io.getSample (0, i)));
}
