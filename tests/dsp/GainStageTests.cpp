/*
 * Tests the two stages that set levels, RampedGain and DryWetStage. RampedGain is checked sample
 * by sample against its ramp formula, DryWetStage against JUCE's own DryWetMixer and against
 * worked-out mixes. Both take new targets through setters and glide towards them inside process,
 * so a last test calls the setters from a second thread while the blocks run.
 */
#include <gtest/gtest.h>

#include "engine/dsp/DryWetStage.h"
#include "engine/dsp/RampedGain.h"

#include <atomic>
#include <thread>

namespace
{
juce::AudioBuffer<double> constantBuffer (int numChannels, int numSamples, double value)
{
    juce::AudioBuffer<double> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

    return buffer;
}

// Copies one channel into a vector, so that a single comparison covers the whole block and a
// failure prints the values.
std::vector<double> channel (const juce::AudioBuffer<double>& buffer, int c)
{
    return { buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples() };
}
} // namespace

TEST (RampedGain, RampsLinearlyAcrossEachBlockFromWhereTheLastOneEnded)
{
    struct Case
    {
        const char* name;
        double startGain, targetGain;
        int numChannels;
        std::vector<double> expectedFirst, expectedSecond;
    };

    // Over a block of 4 the gain at sample n is start + n × (target - start) / 4. The target
    // itself is not reached in the first block: it is the first value of the second, as with 0,
    // 0.25, 0.5, 0.75 and then 1.
    const Case cases[] = {
        { "silent start to unity", 0.0, 1.0, 1, { 0.0, 0.25, 0.5, 0.75 }, { 1.0, 1.0, 1.0, 1.0 } },
        { "unity down to silence, stereo", 1.0, 0.0, 2, { 1.0, 0.75, 0.5, 0.25 }, { 0.0, 0.0, 0.0, 0.0 } },
        { "unchanged target", 0.5, 0.5, 2, { 0.5, 0.5, 0.5, 0.5 }, { 0.5, 0.5, 0.5, 0.5 } },
        { "boost", 1.0, 2.0, 1, { 1.0, 1.25, 1.5, 1.75 }, { 2.0, 2.0, 2.0, 2.0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto gain = RampedGain::create();
        gain->setTargetGain (c.startGain);
        juce::AudioBuffer<double> empty;
        // With no samples to ramp over, process moves the current gain straight to the target.
        // This puts the stage at the start gain without any output to account for.
        gain->process (empty); // reaches the start gain
        ASSERT_EQ (gain->getCurrentGain(), c.startGain);

        gain->setTargetGain (c.targetGain);
        auto first = constantBuffer (c.numChannels, 4, 1.0);
        gain->process (first);
        auto second = constantBuffer (c.numChannels, 4, 1.0);
        gain->process (second);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            EXPECT_EQ (channel (first, ch), c.expectedFirst);
            EXPECT_EQ (channel (second, ch), c.expectedSecond);
        }
    }
}

TEST (RampedGain, EachGainIsStartPlusTheDistanceTimesNOverTheLengthBitForBit)
{
    struct Case
    {
        double start, end;
        int numSamples;
    };

    // Most of these lengths are not powers of two, so the division has to round, and a ramp that
    // added up a fixed step could drift away in the last bits.
    const Case cases[] = { { 0.0, 0.3, 7 }, { 1.0, 0.1, 512 }, { 0.25118864315095796, 3.981071705534973, 441 }, { 2.0, 1.9, 64 }, { 0.7, 0.0, 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " to " << c.end << " over " << c.numSamples);

        const auto gain = RampedGain::create();
        gain->setTargetGain (c.start);
        juce::AudioBuffer<double> empty;
        gain->process (empty);

        gain->setTargetGain (c.end);
        auto ones = constantBuffer (2, c.numSamples, 1.0);
        gain->process (ones);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < c.numSamples; ++n)
                ASSERT_EQ (ones.getSample (ch, n), c.start + n * (c.end - c.start) / c.numSamples) << "sample " << n;
    }
}

TEST (RampedGain, LeavesABufferMarkedClearButStillMovesOn)
{
    const auto gain = RampedGain::create();
    gain->setTargetGain (0.8);

    juce::AudioBuffer<double> buffer (2, 64);
    // Sets JUCE's cleared flag along with zeroing the samples. Asking for a write pointer drops
    // that flag, so the check below shows that process left the samples alone.
    buffer.clear();
    gain->process (buffer);

    EXPECT_TRUE (buffer.hasBeenCleared());
    EXPECT_EQ (gain->getCurrentGain(), 0.8);

    auto next = constantBuffer (1, 4, 1.0);
    // Had the gain not moved on during the cleared block, a ramp up to 0.8 would show here.
    gain->process (next);
    EXPECT_EQ (channel (next, 0), std::vector<double> (4, 0.8));
}

TEST (DryWetStage, MixesAsTheFrameworksMixerThroughChangesOfTheWetShare)
{
    // the stage leaves the mixer out while all wet and settled; the mix must not show it
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };
    DryWetStage stage (4);
    stage.prepare (spec);

    juce::dsp::DryWetMixer<double> mixer;
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin6dB);
    mixer.setWetLatency (0);
    // Set before reset and prepare, so the reference mixer starts out settled at all wet, the
    // state the stage starts from.
    mixer.setWetMixProportion (1.0);
    mixer.reset();
    mixer.prepare (spec);

    juce::Random random (3);
    // A block lasts 5.3 ms, so the mixer's 50 ms glide takes more than nine of them. The first
    // three blocks are all wet and settled; the step to 0.5 then brings the mixer in, and the step
    // back to 1 after two blocks changes the target in mid-glide.
    const double shares[] = { 1.0, 1.0, 1.0, 0.5, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.2, 1.0 };

    for (int block = 0; block < 40; ++block)
    {
        const auto share = shares[block % 16];
        stage.setWetProportion (share);
        mixer.setWetMixProportion (share);

        juce::AudioBuffer<double> dry (2, 256), wet (2, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                dry.setSample (c, i, random.nextDouble() - 0.5);
                wet.setSample (c, i, random.nextDouble() - 0.5);
            }

        // The reference mixes in place into the wet signal, while the stage writes its mix over
        // the dry one, so each works on its own copy. The dry samples have to be pushed before the
        // wet ones are mixed.
        auto expected = wet;
        mixer.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
        mixer.mixWetSamples (juce::dsp::AudioBlock<double> (expected));

        auto mixed = dry;
        stage.process (mixed, wet);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (mixed.getSample (c, i), expected.getSample (c, i)) << "block " << block << " sample " << i;
    }
}

TEST (DryWetStage, MixesBySin6dBOnceTheRampHasSettled)
{
    // dry 1.0, wet 0.25: the mix is dryGain + 0.25 wetGain with sin² gains
    struct Case
    {
        double wetProportion, expected;
    };

    // The dry gain is sin² (π/2 × (1 - share)) and the wet gain sin² (π/2 × share). At a share of
    // 0.5 both are 0.5, giving 0.5 + 0.125 = 0.625; at 0.25 they are about 0.8536 and 0.1464,
    // giving about 0.8902.
    const Case cases[] = { { 1.0, 0.25 }, { 0.0, 1.0 }, { 0.5, 0.625 }, { 0.25, 0.8901650429449552 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wetProportion);

        DryWetStage stage (4);
        stage.prepare ({ 48000.0, 512, 2 });
        stage.setWetProportion (c.wetProportion);

        std::vector<double> firstBlock, lastBlock;

        // 60 ms: past the mixer's 50 ms ramp
        for (int block = 0; block < 6; ++block)
        {
            // 480 samples are 10 ms at 48 kHz and stay within the 512 the stage was prepared for.
            auto wet = constantBuffer (2, 480, 0.25);
            auto dry = constantBuffer (2, 480, 1.0);
            stage.process (dry, wet);

            EXPECT_EQ (dry.getNumSamples(), 480);
            (block == 0 ? firstBlock : lastBlock) = channel (dry, 1);
        }

        // the change glides from the starting proportion (all wet) over 50 ms
        EXPECT_NEAR (firstBlock.front(), 0.25, 0.01);

        // Each later block has overwritten the one before, so this is the sixth, which starts at
        // 50 ms.
        for (auto sample : lastBlock)
            EXPECT_NEAR (sample, c.expected, 1.0e-12);
    }
}

TEST (GainStagesConcurrency, SettersOnAnotherThreadDoNotDisturbTheAudioThread)
{
    const auto gain = RampedGain::create();
    DryWetStage stage (4);
    stage.prepare ({ 48000.0, 256, 2 });

    std::atomic<bool> running { true };
    std::thread parameterThread ([&]
                                 {
                                     for (int i = 0; running.load(); ++i)
                                     {
                                         // Targets run from 0 to 0.99. With inputs of 1.0 the
                                         // ramped signal stays between 0 and 1, and so does its
                                         // mix with the dry signal; a sample outside that range
                                         // would mean that the setters had disturbed the
                                         // processing.
                                         gain->setTargetGain ((i % 100) / 100.0);
                                         stage.setWetProportion ((i % 100) / 100.0);
                                     } });

    for (int block = 0; block < 2000; ++block)
    {
        auto buffer = constantBuffer (2, 256, 1.0);
        gain->process (buffer);
        auto dry = constantBuffer (2, 256, 1.0);
        stage.process (dry, buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (dry.getSample (c, i) >= 0.0 && dry.getSample (c, i) <= 1.0);
    }

    running = false;
    parameterThread.join();
}
