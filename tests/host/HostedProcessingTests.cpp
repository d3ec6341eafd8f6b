#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "HostedPlugin.h"
#include "helpers/LatencyReports.h"
#include "helpers/TemporaryHome.h"

// The audio path as a host drives it: blocks through the loaded Marvolt.vst3, parameters set
// through its VST3 parameters, latency read from what it reports.

namespace
{
/** A deterministic test signal: a few sines and a little noise, different per channel. */
double signalAt (int channel, int64_t n)
{
    // The value depends only on channel and n, so a check can ask for any position again, even a
    // negative one. The three sines add up to at most 0.55; the channels differ in the phase of
    // the first and the frequency of the third.
    const auto t = (double) n;
    static juce::Random noise (1234);
    return 0.3 * std::sin (0.0131 * t + channel) + 0.2 * std::sin (0.171 * t) + 0.05 * std::sin (1.3 * t * (channel + 1));
}

// Channels from mainChannels upwards form the side chain and get a plain sine scaled by
// sideChainGain, silent at 0. The start position keeps both signals continuous across block
// borders.
template <typename Sample>
void fillBlock (juce::AudioBuffer<Sample>& buffer, int64_t start, int mainChannels, double sideChainGain, double mainGain)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (Sample) (c < mainChannels ? mainGain * signalAt (c, start + i) : sideChainGain * std::sin (0.02 * (double) (start + i))));
}

struct Run
{
    // Indexed by channel, then by sample.
    std::vector<std::vector<double>> output;
    int latency = 0;
};

/** Feeds seconds of the test signal in blocks and collects the main output. */
template <typename Sample = float>
Run runInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, double seconds, double sideChainGain = 0.0, double mainGain = 1.0)
{
    Run run;
    // Read before the first block, so parameters must be set and their messages delivered before
    // the run.
    run.latency = instance.getLatencySamples();
    const auto total = (int64_t) (seconds * sampleRate);
    // processBlock works in place, so one buffer has to hold whichever is larger, the inputs or
    // the outputs.
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    run.output.assign (2, {});

    // Only whole blocks are processed, so the output may run past the requested time: 0.5 s at
    // 44100 Hz is 22050 samples, which takes 44 blocks of 512 and gives 22528.
    for (int64_t start = 0; start < total; start += blockSize)
    {
        fillBlock (buffer, start, 2, sideChainGain, mainGain);
        instance.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                run.output[(size_t) c].push_back ((double) buffer.getSample (c, i));
    }

    return run;
}

/** The largest difference between the output and the input delayed by the latency (and
        multiplied by sign), after the first settle samples.
    */
double deviationFromDelayedInput (const Run& run, int settle, double sign = 1.0)
{
    auto worst = 0.0;

    // Output sample n is held against input sample n - latency: with a latency of 20, output 4410
    // must equal input 4390. The input is taken at full level, so this fits only runs with a
    // mainGain of 1.
    for (int c = 0; c < 2; ++c)
        for (size_t n = (size_t) settle; n < run.output[(size_t) c].size(); ++n)
            worst = std::max (worst, std::abs (run.output[(size_t) c][n] - sign * signalAt (c, (int64_t) n - run.latency)));

    return worst;
}

// Walks the length of a, so b must be at least as long; runs of equal rate, block size and
// duration are.
double largestDifference (const Run& a, const Run& b)
{
    auto worst = 0.0;

    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < a.output[c].size(); ++n)
            worst = std::max (worst, std::abs (a.output[c][n] - b.output[c][n]));

    return worst;
}

// Pools both channels into one level. When from lies past the end nothing is summed, and the
// divisor of at least 1 makes the result 0.
double rmsOf (const Run& run, size_t from)
{
    auto sum = 0.0;
    auto count = 0;

    for (const auto& channel : run.output)
        for (size_t n = from; n < channel.size(); ++n, ++count)
            sum += channel[n] * channel[n];

    return std::sqrt (sum / juce::jmax (1, count));
}

// Maps a choice to the 0 to 1 range of a host parameter. OS Type has three choices and so two
// steps: 0, 1 and 2 become 0, 0.5 and 1.
float normalisedStep (int step, int steps) { return (float) step / (float) steps; }

struct Oversampling
{
    double rate;
    int type;
};
} // namespace

class HostedProcessing : public testing::Test
{
protected:
    // Built before the test body runs, so HOME already points at an empty folder when the plug-in
    // is loaded.
    TemporaryHome home;
};

TEST_F (HostedProcessing, AllDryMixGivesTheInputBackDelayedByTheReportedLatency)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Type -1 stands for oversampling left off, where no latency may be reported; 0 to 2 are
        // the real choices.
        for (int type = -1; type <= 2; ++type)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, OS Type " + juce::String (type));
            auto instance = HostedPlugin::load (rate, 512);
            ASSERT_NE (instance, nullptr);

            HostedPlugin::setNormalised (*instance, "Mix", 1.0f);

            if (type >= 0)
            {
                HostedPlugin::setNormalised (*instance, "OS Type", normalisedStep (type, 2));
                HostedPlugin::setNormalised (*instance, "OS SW", 1.0f);
                EXPECT_GT (instance->getLatencySamples(), 0);
            }
            else
            {
                EXPECT_EQ (instance->getLatencySamples(), 0);
            }

            const auto run = runInstance (*instance, rate, 512, 0.5);
            // The first tenth of a second is skipped, 4410 samples at 44100 Hz, so that the
            // start-up does not count against the match.
            EXPECT_LT (deviationFromDelayedInput (run, (int) (0.1 * rate)), 1.0e-6);
        }
    }
}

TEST_F (HostedProcessing, BypassGivesTheInputDelayedByTheSameLatency)
{
    for (const auto type : { 0, 2 })
    {
        auto instance = HostedPlugin::load (44100.0, 256);
        ASSERT_NE (instance, nullptr);
        HostedPlugin::setNormalised (*instance, "OS Type", normalisedStep (type, 2));
        HostedPlugin::setNormalised (*instance, "OS SW", 1.0f);
        HostedPlugin::setNormalised (*instance, "IN", 1.0f); // audible if the wet path leaked through
        HostedPlugin::setNormalised (*instance, "Bypass", 1.0f);

        const auto run = runInstance (*instance, 44100.0, 256, 0.3);
        EXPECT_GT (run.latency, 0);
        // Only the first block is left out of the comparison.
        EXPECT_LT (deviationFromDelayedInput (run, 256), 1.0e-6) << "OS Type " << type;
    }
}

TEST_F (HostedProcessing, LatencyIsReportedAsOversamplingChanges)
{
    auto instance = HostedPlugin::load (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    // Declared after the instance, so it is destroyed first and can still remove itself as a
    // listener.
    const LatencyReports latencyReports (*instance);

    HostedPlugin::setNormalised (*instance, "OS Type", 1.0f);
    EXPECT_EQ (instance->getLatencySamples(), 0); // OS SW is off

    HostedPlugin::setNormalised (*instance, "OS Type", 0.0f);
    HostedPlugin::setNormalised (*instance, "OS SW", 1.0f);
    EXPECT_EQ (instance->getLatencySamples(), 20);
    const auto reportsAfterSwitchingOn = latencyReports.count();
    EXPECT_GE (reportsAfterSwitchingOn, 1);

    // Preparing again with unchanged settings must arrive at the same latency, not drop it or add
    // it twice.
    instance->releaseResources();
    instance->prepareToPlay (44100.0, 512);
    HostedPlugin::deliverPendingMessages();
    EXPECT_EQ (instance->getLatencySamples(), 20);

    HostedPlugin::setNormalised (*instance, "OS SW", 0.0f);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_GT (latencyReports.count(), reportsAfterSwitchingOn);
}

TEST_F (HostedProcessing, LatencyAutomatedInsideProcessReachesTheHost)
{
    // Automation as a VST3 host plays it: set on the audio thread, carried into the plug-in
    // with the next block. The delay lines follow within that block, the host hears of the
    // latency from the plug-in's message thread.
    auto instance = HostedPlugin::load (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedPlugin::setNormalised (*instance, "Mix", 1.0f);
    auto* oversampling = HostedPlugin::parameterNamed (*instance, "OS SW");
    ASSERT_NE (oversampling, nullptr);
    const LatencyReports latencyReports (*instance);

    ::Run run;
    std::thread audio ([&]
                       {
        oversampling->setValue (1.0f);
        run = runInstance (*instance, 44100.0, 512, 0.5); });
    audio.join();

    for (int slice = 0; slice < 300 && instance->getLatencySamples() != 20; ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (instance->getLatencySamples(), 20);
    EXPECT_GE (latencyReports.count(), 1);

    // the blocks that carried the change already had the new latency, before the host heard
    // of it (past the mix's first glide to all dry)
    run.latency = 20;
    EXPECT_LT (deviationFromDelayedInput (run, 4410), 1.0e-6);
}

TEST_F (HostedProcessing, SideChainDrivesTheCompressorWhenSwitchedOn)
{
    // Each level comes from an instance of its own, so no compressor state carries over. One
    // second is played and the level taken from sample 22050 on, after the gain has had half a
    // second to settle.
    const auto outputLevel = [] (bool sideChainOn, double sideChainGain)
    {
        auto instance = HostedPlugin::load (44100.0, 512);
        HostedPlugin::setNormalised (*instance, "Ratio", 1.0f);
        HostedPlugin::setNormalised (*instance, "SC SW", sideChainOn ? 1.0f : 0.0f);
        return rmsOf (runInstance (*instance, 44100.0, 512, 1.0, sideChainGain), 22050);
    };

    const auto ownInput = outputLevel (false, 0.0);
    const auto quietSideChain = outputLevel (true, 0.001);
    const auto loudSideChain = outputLevel (true, 0.99);
    const auto loudSideChainSwitchedOff = outputLevel (false, 0.99);

    EXPECT_GT (quietSideChain, ownInput * 1.2);      // a quiet key leaves the main signal alone
    EXPECT_LT (loudSideChain, quietSideChain * 0.8); // a loud key pulls it down
    // switched off, the key is ignored (the ratio's slow random drift differs between instances)
    EXPECT_NEAR (loudSideChainSwitchedOff, ownInput, ownInput * 0.01);
}

TEST_F (HostedProcessing, FloatAndDoubleBlocksAgree)
{
    // Loaded unprepared, because the precision has to be chosen before prepareToPlay.
    auto single = HostedPlugin::load (48000.0, 512, false);
    auto doubled = HostedPlugin::load (48000.0, 512, false);
    ASSERT_TRUE (doubled->supportsDoublePrecisionProcessing());

    single->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    doubled->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

    for (auto* instance : { single.get(), doubled.get() })
    {
        instance->prepareToPlay (48000.0, 512);
        HostedPlugin::setNormalised (*instance, "Ratio", 0.5f);
        HostedPlugin::setNormalised (*instance, "Mix", 0.3f);
        HostedPlugin::setNormalised (*instance, "Sub SW", 1.0f);
    }

    // Every instance drifts at random in its own way (the colouring units, which Sub SW removes,
    // and the ratio, which plays no part below the threshold); the rest must agree.
    const auto a = runInstance<float> (*single, 48000.0, 512, 0.5, 0.0, 0.1);
    // The gain of 0.1 keeps the peaks under 0.055. Both runs are stored as double, so the float
    // run's rounding is part of the difference that the limit below allows.
    const auto b = runInstance<double> (*doubled, 48000.0, 512, 0.5, 0.0, 0.1);

    EXPECT_LT (largestDifference (a, b), 1.0e-6);
}

TEST_F (HostedProcessing, AZeroLengthBlockChangesNothing)
{
    auto plain = HostedPlugin::load (44100.0, 512);
    auto interrupted = HostedPlugin::load (44100.0, 512);

    // no random drift: colouring units off, signal below the threshold
    for (auto* instance : { plain.get(), interrupted.get() })
        HostedPlugin::setNormalised (*instance, "Sub SW", 1.0f);

    // Has channels but no samples. Both runs below start at signal position 0, so any state that
    // this call moved on would show as a difference between them.
    juce::AudioBuffer<float> empty (4, 0);
    juce::MidiBuffer midi;
    interrupted->processBlock (empty, midi);

    const auto a = runInstance (*plain, 44100.0, 512, 0.2, 0.0, 0.1);
    const auto b = runInstance (*interrupted, 44100.0, 512, 0.2, 0.0, 0.1);

    EXPECT_LT (largestDifference (a, b), 1.0e-6); // what is left of the ratio drift far below the threshold
}

TEST_F (HostedProcessing, PhaseFlipInvertsTheDryMixInTimeWithTheLatency)
{
    for (const auto oversamplingOn : { false, true })
    {
        auto instance = HostedPlugin::load (44100.0, 512);
        ASSERT_NE (instance, nullptr);
        HostedPlugin::setNormalised (*instance, "Mix", 1.0f);
        HostedPlugin::setNormalised (*instance, "Phase Flip", 1.0f);
        HostedPlugin::setNormalised (*instance, "OS SW", oversamplingOn ? 1.0f : 0.0f);

        const auto run = runInstance (*instance, 44100.0, 512, 0.5);
        EXPECT_EQ (run.latency > 0, oversamplingOn);
        // The sign of -1 expects the negated input at the reported delay, so a flip applied to a
        // dry signal out of step with the latency would fail as well.
        EXPECT_LT (deviationFromDelayedInput (run, 4410, -1.0), 1.0e-6) << "oversampling " << oversamplingOn;
    }
}

TEST_F (HostedProcessing, PhaseFlipInvertsTheWetSignal)
{
    auto plain = HostedPlugin::load (44100.0, 512);
    auto flipped = HostedPlugin::load (44100.0, 512);

    // no random drift: colouring units off, signal below the threshold
    for (auto* instance : { plain.get(), flipped.get() })
        HostedPlugin::setNormalised (*instance, "Sub SW", 1.0f);

    HostedPlugin::setNormalised (*flipped, "Phase Flip", 1.0f);

    const auto a = runInstance (*plain, 44100.0, 512, 0.3, 0.0, 0.1);
    auto b = runInstance (*flipped, 44100.0, 512, 0.3, 0.0, 0.1);

    for (auto& channel : b.output)
        for (auto& sample : channel)
            sample = -sample;

    // Two silent outputs would also agree, so the signal must first prove to be there.
    EXPECT_GT (rmsOf (a, 4410), 0.01);
    EXPECT_LT (largestDifference (a, b), 1.0e-6);
}

TEST_F (HostedProcessing, LatencyFollowsTheOversamplingTypeWhileOversamplingIsOn)
{
    auto instance = HostedPlugin::load (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedPlugin::setNormalised (*instance, "Mix", 1.0f);
    HostedPlugin::setNormalised (*instance, "OS SW", 1.0f);
    ASSERT_EQ (instance->getLatencySamples(), 20);

    const LatencyReports latencyReports (*instance);
    // Starts with the latency already asserted above; the set keeps one entry per distinct value.
    std::set<int> latencies { 20 };

    // The order moves both up and down and includes a direct jump from 0 to 2.
    for (const auto type : { 1, 2, 0, 2 })
    {
        SCOPED_TRACE ("OS Type " + juce::String (type));
        const auto before = instance->getLatencySamples();
        const auto reportsBefore = latencyReports.count();
        HostedPlugin::setNormalised (*instance, "OS Type", normalisedStep (type, 2));

        // the latency reported is the one the output really has
        const auto run = runInstance (*instance, 44100.0, 512, 0.5);
        EXPECT_EQ (run.latency, instance->getLatencySamples());
        // The instance still holds audio from the previous run while the signal restarts at 0, so
        // the first 0.2 s are skipped.
        EXPECT_LT (deviationFromDelayedInput (run, 8820), 1.0e-6);
        latencies.insert (run.latency);

        // A report is demanded only when the latency moved; choosing a type with the same latency
        // need not notify the host.
        if (run.latency != before)
        {
            EXPECT_GT (latencyReports.count(), reportsBefore);
        }
    }

    EXPECT_EQ (latencies.size(), 3u); // each type has a latency of its own
}

namespace
{
/** Where a bad sample lands: the main input or the side chain (with SC SW on), on its first
    channel or on both.
*/
struct BadSample
{
    bool inSideChain;
    bool onBothChannels;
    float value;
    int osType; ///< -1: oversampling off
};

juce::String describe (const BadSample& bad)
{
    return juce::String (bad.value) + (bad.inSideChain ? " in the side chain" : " in the main input")
           + (bad.onBothChannels ? " on both channels" : " on the first channel")
           + (bad.osType < 0 ? juce::String (", oversampling off") : ", OS Type " + juce::String (bad.osType));
}

/** The test signal through a new instance, with one bad sample at badAt when a case is given. */
Run renderWithBadSample (int osType, bool sideChainOn, const BadSample* bad, int64_t badAt, double seconds)
{
    constexpr auto rate = 44100.0;
    constexpr auto blockSize = 512;
    auto instance = HostedPlugin::load (rate, blockSize);
    HostedPlugin::setNormalised (*instance, "Ratio", 1.0f);
    HostedPlugin::setNormalised (*instance, "SC SW", sideChainOn ? 1.0f : 0.0f);

    if (osType >= 0)
    {
        HostedPlugin::setNormalised (*instance, "OS Type", normalisedStep (osType, 2));
        HostedPlugin::setNormalised (*instance, "OS SW", 1.0f);
    }

    Run run;
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    run.output.assign (2, {});

    for (int64_t start = 0; start < (int64_t) (seconds * rate); start += blockSize)
    {
        fillBlock (buffer, start, 2, 0.5, 1.0);

        if (bad != nullptr && badAt >= start && badAt < start + blockSize)
        {
            const auto first = bad->inSideChain ? 2 : 0;

            for (int c = first; c < first + (bad->onBothChannels ? 2 : 1); ++c)
                buffer.setSample (c, (int) (badAt - start), bad->value);
        }

        instance->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                run.output[(size_t) c].push_back ((double) buffer.getSample (c, i));
    }

    return run;
}

double channelRmsDb (const Run& run, int channel, size_t from)
{
    const auto& samples = run.output[(size_t) channel];
    auto sum = 0.0;

    for (auto n = from; n < samples.size(); ++n)
        sum += samples[n] * samples[n];

    return 10.0 * std::log10 (sum / (double) juce::jmax ((size_t) 1, samples.size() - from));
}
} // namespace

TEST_F (HostedProcessing, OneBadSampleIsForgottenWithinASecond)
{
    constexpr int64_t badAt = 8920; // 0.2 s, inside a block
    constexpr auto seconds = 1.6;
    const auto checkedFrom = (size_t) (badAt + 44100);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto osType : { -1, 0, 1, 2 })
    {
        for (const auto inSideChain : { false, true })
        {
            // the same setting without the bad sample, in an instance whose random drift differs
            // a little from the spoilt ones' (well below the tolerance)
            const auto clean = renderWithBadSample (osType, inSideChain, nullptr, badAt, seconds);

            for (const auto onBoth : { false, true })
            {
                for (const auto value : { nan, inf, -inf })
                {
                    const BadSample bad { inSideChain, onBoth, value, osType };
                    SCOPED_TRACE (describe (bad));
                    const auto spoilt = renderWithBadSample (osType, inSideChain, &bad, badAt, seconds);

                    auto nonFinite = 0;

                    for (const auto& channel : spoilt.output)
                        for (auto n = checkedFrom; n < channel.size(); ++n)
                            nonFinite += std::isfinite (channel[n]) ? 0 : 1;

                    EXPECT_EQ (nonFinite, 0);

                    for (int c = 0; c < 2; ++c)
                        EXPECT_NEAR (channelRmsDb (spoilt, c, checkedFrom), channelRmsDb (clean, c, checkedFrom), 0.1) << "channel " << c;
                }
            }
        }
    }
}
