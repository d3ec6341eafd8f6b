#include <gtest/gtest.h>

#include "editor/controls/MeterSuppliers.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <thread>

namespace
{
constexpr int blockSize = 512;

// 0.1 peak on the left, a whole number of periods per block: a block RMS of exactly -23.01 dB.
constexpr double leftAmplitude = 0.1;
const float leftRmsDb = (float) juce::Decibels::gainToDecibels (leftAmplitude / std::sqrt (2.0));
const float leftPeakDb = -20.0f;
const float loudRmsDb = (float) juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0));

class MeterSuppliersTest : public ProcessorTest
{
protected:
    void prepare (bool mono)
    {
        processor = makeProcessor();

        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor->setBusesLayout (layout));
        }

        processor->prepareToPlay (44100.0, blockSize);
        suppliers = MeterSuppliers::create (*processor, bypassSwitch);
    }

    /** Blocks with the left channel at leftAmplitude and every other channel silent. */
    void process (int blocks, double leftGain = leftAmplitude)
    {
        juce::AudioBuffer<double> buffer (processor->getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, leftGain * std::sin (juce::MathConstants<double>::twoPi * (double) i / 64.0));

            processor->processBlock (buffer, midi);
        }
    }

    /** Lets the first blocks after preparation (measured against a window of 0 dB entries)
        go by and takes their maxima, so the next take shows the steady level.
    */
    void settle (double leftGain = leftAmplitude)
    {
        process (4, leftGain);
        suppliers.inputRms();
        suppliers.outputRms();
        process (4, leftGain);
    }

    std::unique_ptr<PluginProcessor> processor;
    juce::ToggleButton bypassSwitch;
    MeterSuppliers suppliers;
};
} // namespace

TEST_F (MeterSuppliersTest, StereoShowsTheMeanOfBothChannelsAndMonoTheFirst)
{
    struct Case
    {
        bool mono;
        float rms, peak;
    };

    // The silent right channel reads the RMS reset level and the peak floor.
    for (const auto& c : { Case { false, (leftRmsDb - 63.0f) * 0.5f, (leftPeakDb - 60.0f) * 0.5f },
                           Case { true, leftRmsDb, leftPeakDb } })
    {
        SCOPED_TRACE (c.mono ? "mono" : "stereo");
        prepare (c.mono);
        settle();

        EXPECT_NEAR (suppliers.inputRms(), c.rms, 0.01f);
        EXPECT_NEAR (suppliers.inputPeak(), c.peak, 0.01f);
    }
}

TEST_F (MeterSuppliersTest, MonoAndStereoRmsFollowTheChannelsTheEngineKeeps)
{
    // Different maxima on the two channels tell the rules apart even where the engine measures
    // one channel into both.
    for (const auto mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        prepare (mono);

        auto& meters = processor->meters;
        meters.rmsOutputLeft.max = -10.0;
        meters.rmsOutputRight.max = -30.0;
        meters.rmsOutputLeft.isNew = true;
        meters.rmsOutputRight.isNew = true;

        EXPECT_FLOAT_EQ (suppliers.outputRms(), mono ? -10.0f : -20.0f);
        EXPECT_EQ (meters.rmsOutputLeft.max.load(), -63.0);
        EXPECT_EQ (meters.rmsOutputRight.last.load(), -30.0);
        EXPECT_FALSE (meters.rmsOutputLeft.isNew.load());
    }
}

TEST_F (MeterSuppliersTest, EachSideShowsThePeaksOfItsOwnSignal)
{
    // Settings under which the output differs from the input by several dB, one way or the other.
    struct Case
    {
        const char* name;
        float outputGainDb, ratio;
        double amplitude;
    };

    const Case cases[] = {
        { "output gain", -12.0f, 0.0f, 0.1 },
        { "compression", 0.0f, 6.0f, 0.9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prepare (false);
        setValue (*processor, ParamIds::outputGain, c.outputGainDb);
        setValue (*processor, ParamIds::ratio, c.ratio);

        // the meters hold the highest block peak of each channel while their fall waits for the timer
        juce::AudioBuffer<double> buffer (processor->getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        float highestIn[2] { LevelMeters::meterFloor, LevelMeters::meterFloor };
        float highestOut[2] { LevelMeters::meterFloor, LevelMeters::meterFloor };

        for (int b = 0; b < 40; ++b)
        {
            buffer.clear();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, c.amplitude * (channel == 0 ? 1.0 : 0.5) * std::sin (juce::MathConstants<double>::twoPi * (double) i / 64.0));

            for (int channel = 0; channel < 2; ++channel)
                highestIn[channel] = std::max (highestIn[channel], LevelMeters::peakDb (buffer, channel));

            processor->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                highestOut[channel] = std::max (highestOut[channel], LevelMeters::peakDb (buffer, channel));
        }

        const auto expectedIn = (highestIn[0] + highestIn[1]) * 0.5f;
        const auto expectedOut = (highestOut[0] + highestOut[1]) * 0.5f;
        ASSERT_GT (std::abs (expectedIn - expectedOut), 3.0f);

        EXPECT_NEAR (suppliers.inputPeak(), expectedIn, 0.01f);
        EXPECT_NEAR (suppliers.outputPeak(), expectedOut, 0.01f);
    }
}

TEST_F (MeterSuppliersTest, AMaximumIsTakenOnceAndShownAgainUntilTheNextBlock)
{
    prepare (false);
    process (4, 0.5);
    const auto loud = suppliers.inputRms();

    // Without a block the take shows the same value, not the reset level.
    EXPECT_EQ (suppliers.inputRms(), loud);
    EXPECT_EQ (suppliers.inputRms(), loud);

    // A quieter block shows its own level: the loud maximum was taken and reset.
    process (4);
    suppliers.inputRms();
    process (1);
    const auto quiet = suppliers.inputRms();
    EXPECT_NEAR (quiet, (leftRmsDb - 63.0f) * 0.5f, 0.01f);
    EXPECT_GT (loud, quiet + 10.0f);
}

TEST_F (MeterSuppliersTest, SilenceReadsTheResetLevel)
{
    prepare (false);
    settle (0.0);

    EXPECT_FLOAT_EQ (suppliers.inputRms(), -63.0f);
    EXPECT_FLOAT_EQ (suppliers.outputRms(), -63.0f);
    EXPECT_FLOAT_EQ (suppliers.inputPeak(), -60.0f);
    EXPECT_FLOAT_EQ (suppliers.outputPeak(), -60.0f);
}

TEST_F (MeterSuppliersTest, BypassShowsRestValuesAndTheSwitchState)
{
    prepare (false);
    settle (0.5);
    setValue (*processor, ParamIds::bypass, 1.0f);
    process (2, 0.5);

    EXPECT_FLOAT_EQ (suppliers.inputRms(), -63.0f);
    EXPECT_FLOAT_EQ (suppliers.outputRms(), -63.0f);
    EXPECT_FLOAT_EQ (suppliers.inputPeak(), -60.0f);
    EXPECT_FLOAT_EQ (suppliers.outputPeak(), -60.0f);

    // The lamps follow the switch, not the engine.
    EXPECT_FALSE (suppliers.bypassed());
    bypassSwitch.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (suppliers.bypassed());

    // Bypassed calls leave the maxima alone: after it, the level shows at once.
    setValue (*processor, ParamIds::bypass, 0.0f);
    EXPECT_NEAR (suppliers.inputRms(), (loudRmsDb - 63.0f) * 0.5f, 0.01f);
}

TEST_F (MeterSuppliersTest, ReductionIsTheLeftChannelInStereoAndTheSumInMono)
{
    for (const auto mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        prepare (mono);

        // Right after preparation both engine values rest at -50 dB.
        EXPECT_FLOAT_EQ (suppliers.reductionLevel(), mono ? -100.0f : -50.0f);

        setValue (*processor, ParamIds::ratio, 6.0f);
        process (20, 0.9);
        const auto& core = processor->subProcessor;
        const auto expected = mono ? (float) core.getGainReductionRight() + (float) core.getGainReductionLeft()
                                   : (float) core.getGainReductionLeft();

        EXPECT_GT (core.getGainReductionLeft(), 1.0);
        EXPECT_FLOAT_EQ (suppliers.reductionLevel(), expected);

        // Bypass is the lamps' business, not the level's.
        setValue (*processor, ParamIds::bypass, 1.0f);
        EXPECT_FLOAT_EQ (suppliers.reductionLevel(), expected);
    }
}

TEST_F (MeterSuppliersTest, ConcurrencyTakesWhileBlocksRun)
{
    prepare (false);
    std::atomic<bool> done { false };

    std::thread audio ([this, &done]
                       {
        process (300, 0.5);
        done = true; });

    // Whatever the interleaving, a take shows a level the engine could have measured (or, before
    // the first block, the engine's first last-shown value of -90 dB).
    int polls = 0;

    while (! done.load() || polls < 10)
    {
        for (const auto& level : { suppliers.inputRms(), suppliers.outputRms() })
        {
            EXPECT_GE (level, -90.0f);
            EXPECT_LE (level, 0.0f);
        }

        for (const auto& peak : { suppliers.inputPeak(), suppliers.outputPeak() })
        {
            EXPECT_GE (peak, -60.0f);
            EXPECT_LE (peak, 0.0f);
        }

        suppliers.reductionLevel();
        ++polls;
    }

    audio.join();
}

TEST_F (MeterSuppliersTest, ConcurrencyPreparesWhileTheSuppliersPoll)
{
    // A host may prepare the instance again on its own thread while the editor's meters poll.
    prepare (false);
    std::atomic<bool> done { false };

    std::thread host ([this, &done]
                      {
        for (int i = 0; i < 50; ++i)
            processor->prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, blockSize);

        done = true; });

    int polls = 0;

    while (! done.load() || polls < 10)
    {
        for (const auto& level : { suppliers.inputRms(), suppliers.outputRms(), suppliers.inputPeak(), suppliers.outputPeak() })
        {
            EXPECT_GE (level, -90.0f);
            EXPECT_LE (level, 0.0f);
        }

        ++polls;
    }

    host.join();
}

TEST_F (MeterSuppliersTest, ConcurrencyLayoutChangesWhileTheSuppliersPoll)
{
    // A host may change the bus layout on its own thread, between preparations, while the
    // editor's meters poll the peaks and the reduction.
    prepare (false);
    std::atomic<bool> done { false };

    std::thread host ([this, &done]
                      {
        for (int i = 0; i < 40; ++i)
        {
            const auto set = i % 2 == 0 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            processor->setBusesLayout (layout);
            processor->prepareToPlay (44100.0, blockSize);
        }

        done = true; });

    int polls = 0;

    while (! done.load() || polls < 10)
    {
        for (const auto& peak : { suppliers.inputPeak(), suppliers.outputPeak() })
        {
            EXPECT_GE (peak, -60.0f);
            EXPECT_LE (peak, 0.0f);
        }

        EXPECT_LE (suppliers.reductionLevel(), 0.0f);
        ++polls;
    }

    host.join();
}

TEST_F (MeterSuppliersTest, PeaksAndReductionFollowALayoutChangedAfterPreparation)
{
    // the bus as it is now, not as it was prepared
    prepare (false);
    processor->meters.peakInputLeft.reset (-10.0, 1);
    processor->meters.peakInputRight.reset (-30.0, 1);
    EXPECT_FLOAT_EQ (suppliers.inputPeak(), -20.0f);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));

    EXPECT_FLOAT_EQ (suppliers.inputPeak(), -10.0f);
}
