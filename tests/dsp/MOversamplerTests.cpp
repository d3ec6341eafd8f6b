/*
 * Tests an oversampler that raises main and side-chain blocks to a higher rate, hands them to a
 * callback and writes the lowered result back into the main block. Type and sample rate together
 * choose the stage, the rate factor and the latency. Settings are made before prepare, or followed
 * by update once the object is prepared. The caller runs the delay lines itself; they are set to
 * the latency so that a dry signal stays aligned with the processed one.
 */
#include <gtest/gtest.h>

#include "engine/dsp/MOversampler.h"
#include "helpers/AllocationCounter.h"

namespace
{
constexpr int preparedBlockSize = 512;

// Sets the options before prepare, so the object is ready without a call to update. The defaults
// give stereo with oversampling enabled.
std::unique_ptr<MOversampler> makeOversampler (int type, double sampleRate, int numChannels = 2, bool enabled = true)
{
    auto oversampler = std::make_unique<MOversampler>();
    oversampler->setEnabled (enabled);
    oversampler->setType (type);
    oversampler->prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) numChannels });
    return oversampler;
}

// Leaves the oversampled blocks as they are, so the output shows what the rate conversion alone
// does.
const MOversampler::Callback doNothing = [] (juce::dsp::AudioBlock<double>&, juce::dsp::AudioBlock<double>&) {};

/** A repeatable test signal: a sine with some noise on each channel. */
juce::AudioBuffer<double> testSignal (int numChannels, int numSamples)
{
    juce::AudioBuffer<double> buffer (numChannels, numSamples);
    // The fixed seed makes calls with the same sizes return identical samples, so a test can fetch
    // the original again after processing has overwritten its copy. The sine on channel 1 is twice
    // as fast as on channel 0, so swapped channels would differ.
    juce::Random random (1234);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, 0.5 * std::sin (0.01 * i * (channel + 1)) + 0.1 * (random.nextDouble() - 0.5));

    return buffer;
}

/** Runs `signal` through the oversampler (main and side chain alike) in blocks of the given
        lengths, repeated until the signal is used up.
    */
juce::AudioBuffer<double> processInBlocks (MOversampler& oversampler, const juce::AudioBuffer<double>& signal, std::vector<int> lengths, const MOversampler::Callback& callback)
{
    juce::AudioBuffer<double> output (signal.getNumChannels(), signal.getNumSamples());
    juce::AudioBuffer<double> main, side;

    for (int start = 0, index = 0; start < signal.getNumSamples(); ++index)
    {
        // Lengths are taken in turn and the last block is cut to what is left: 4000 samples in
        // blocks of 512 end with one of 416.
        const auto length = juce::jmin (lengths[(size_t) index % lengths.size()], signal.getNumSamples() - start);
        main.setSize (signal.getNumChannels(), length);
        side.setSize (signal.getNumChannels(), length);

        for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        {
            main.copyFrom (channel, 0, signal, channel, start, length);
            side.copyFrom (channel, 0, signal, channel, start, length);
        }

        oversampler.process (main, side, callback);

        for (int channel = 0; channel < signal.getNumChannels(); ++channel)
            output.copyFrom (channel, start, main, channel, 0, length);

        start += length;
    }

    return output;
}

int peakIndex (const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* p = buffer.getReadPointer (channel);
    // Compares magnitudes, so a negative peak counts too, and gives the first index when several
    // are equal.
    return (int) (std::max_element (p, p + buffer.getNumSamples(), [] (double a, double b)
                                    { return std::abs (a) < std::abs (b); })
                  - p);
}
} // namespace

//==============================================================================
TEST (MOversampler, StageFollowsTypeAndSampleRate)
{
    struct Case
    {
        int type;
        double sampleRate;
        int stage, rateFactor;
    };

    // For type 2 the stage is 3 at 44100 and 48000, 2 at 88200 and 96000, and 1 at 192000; 64000
    // also gets 1, so the stage does not simply fall with the rate. Above stage 0 the factor is 2
    // to the power of the stage, so stage 3 gives 8. Stage 0 alone does not tell the factor, which
    // is 2 for type 0 and 1 for type 3.
    for (auto c : { Case { 2, 44100.0, 3, 8 },
                    Case { 2, 48000.0, 3, 8 },
                    Case { 2, 64000.0, 1, 2 },
                    Case { 2, 88200.0, 2, 4 },
                    Case { 2, 96000.0, 2, 4 },
                    Case { 2, 192000.0, 1, 2 },
                    Case { 1, 44100.0, 1, 2 },
                    Case { 1, 192000.0, 1, 2 },
                    Case { 0, 48000.0, 0, 2 },
                    Case { 3, 48000.0, 0, 1 } })
    {
        auto oversampler = makeOversampler (c.type, c.sampleRate);
        EXPECT_EQ (oversampler->getStageIndex(), c.stage) << c.type << " at " << c.sampleRate;
        EXPECT_EQ (MOversampler::stageIndexFor (true, c.type, c.sampleRate), c.stage);
        EXPECT_EQ (MOversampler::rateFactorFor (true, c.type, c.sampleRate), c.rateFactor);
    }
}

TEST (MOversampler, LatencyAndDelayLinesFollowTheSetting)
{
    struct Case
    {
        bool enabled;
        int type;
        double sampleRate;
        int latency;
    };

    // the framework's half-band stages: 49 (2×), 59.5 (4×) and 64.25 (8×) samples, truncated
    for (auto c : { Case { false, 0, 48000.0, 0 },
                    Case { false, 2, 48000.0, 0 },
                    Case { true, 0, 48000.0, 20 },
                    Case { true, 0, 96000.0, 20 },
                    Case { true, 1, 48000.0, 49 },
                    Case { true, 2, 44100.0, 64 },
                    Case { true, 2, 96000.0, 59 },
                    Case { true, 2, 192000.0, 49 },
                    Case { true, 3, 48000.0, 0 } })
    {
        auto oversampler = makeOversampler (c.type, c.sampleRate, 2, c.enabled);
        EXPECT_EQ (oversampler->getLatency(), c.latency) << c.enabled << " " << c.type << " at " << c.sampleRate;
        EXPECT_EQ (oversampler->latencyFor (c.enabled, c.type, c.sampleRate), c.latency);

        // Both channels of each line must hold the latency, or a dry signal sent through it would
        // be out of step with the processed one.
        for (auto& line : oversampler->delayLines)
        {
            EXPECT_EQ (line->getDelay (0), (double) c.latency);
            EXPECT_EQ (line->getDelay (1), (double) c.latency);
        }
    }
}

TEST (MOversampler, SwitchingOffSetsTheDelayLinesToZero)
{
    auto oversampler = makeOversampler (0, 48000.0);
    ASSERT_EQ (oversampler->getLatency(), 20);

    oversampler->setEnabled (false);
    // Carries the switch to the latency and the delay lines. A line left at 20 would hold the dry
    // signal back although nothing is oversampled any more.
    oversampler->update();

    EXPECT_EQ (oversampler->getLatency(), 0);
    EXPECT_EQ (oversampler->getStageIndex(), 0);
    EXPECT_EQ (oversampler->delayLines[0]->getDelay (0), 0.0);
}

TEST (MOversampler, ImpulseComesOutAtTheReportedLatency)
{
    struct Case
    {
        int type;
        double sampleRate;
    };

    for (auto c : { Case { 0, 48000.0 }, Case { 1, 48000.0 }, Case { 2, 44100.0 }, Case { 2, 96000.0 } })
    {
        auto oversampler = makeOversampler (c.type, c.sampleRate);
        juce::AudioBuffer<double> impulse (2, 256);
        impulse.clear();
        impulse.setSample (0, 0, 1.0);
        impulse.setSample (1, 0, 1.0);

        // The impulse sits at sample 0, so the index of the output peak is the latency itself. The
        // longest one here, 64, falls well inside the 256 samples.
        const auto output = processInBlocks (*oversampler, impulse, { 256 }, doNothing);
        EXPECT_EQ (peakIndex (output, 0), oversampler->getLatency()) << "type " << c.type << " at " << c.sampleRate;
        EXPECT_EQ (peakIndex (output, 1), oversampler->getLatency()) << "type " << c.type << " at " << c.sampleRate;
    }
}

TEST (MOversampler, ResamplerKeepsTheLevelOfAConstantSignal)
{
    auto oversampler = makeOversampler (0, 48000.0);
    juce::AudioBuffer<double> constant (2, 512);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (constant.getWritePointer (channel), 0.5, 512);

    const auto output = processInBlocks (*oversampler, constant, { 512 }, doNothing);

    // Skips the first 100 samples, where the output still builds up from silence; the latency
    // alone takes 20 of them.
    for (int i = 100; i < 512; ++i)
        ASSERT_NEAR (output.getSample (0, i), 0.5, 1.0e-6) << i;
}

TEST (MOversampler, CallbackSeesTheOversampledBlocks)
{
    struct Case
    {
        int type;
        double sampleRate;
        size_t factor;
    };

    for (auto c : { Case { 0, 48000.0, 2 }, Case { 1, 48000.0, 2 }, Case { 2, 48000.0, 8 }, Case { 2, 96000.0, 4 } })
    {
        for (int numChannels : { 1, 2 })
        {
            auto oversampler = makeOversampler (c.type, c.sampleRate, numChannels);
            juce::AudioBuffer<double> main (numChannels, 100), side (numChannels, 100);
            main.clear();
            side.clear();

            // The callback runs inside process, so the captured sizes are set when that returns.
            // Had it not run, the zeros would fail the checks.
            size_t mainLength = 0, sideLength = 0, mainChannels = 0, sideChannels = 0;
            oversampler->process (main, side, [&] (juce::dsp::AudioBlock<double>& mainUp, juce::dsp::AudioBlock<double>& sideUp)
                                  {
                                      mainLength = mainUp.getNumSamples();
                                      sideLength = sideUp.getNumSamples();
                                      mainChannels = mainUp.getNumChannels();
                                      sideChannels = sideUp.getNumChannels(); });

            EXPECT_EQ (mainLength, 100 * c.factor) << c.type;
            EXPECT_EQ (sideLength, 100 * c.factor) << c.type;
            EXPECT_EQ (mainChannels, (size_t) numChannels) << c.type;
            EXPECT_EQ (sideChannels, (size_t) numChannels) << c.type;
        }
    }
}

//==============================================================================
// Hosts split blocks at automation points and end renders with a short block: the output must
// not depend on how the signal was cut, and a block longer than prepared must not lose state.
TEST (MOversampler, AnyBlockPartitionGivesTheSameOutput)
{
    // Scaling by a constant keeps no state, so a difference between the two runs can only come
    // from the oversampler.
    const auto halve = [] (juce::dsp::AudioBlock<double>& mainUp, juce::dsp::AudioBlock<double>&)
    { mainUp.multiplyBy (0.5); };
    const auto signal = testSignal (2, 4000);

    for (int type : { 0, 1, 2 })
    {
        auto reference = makeOversampler (type, 48000.0);
        auto varied = makeOversampler (type, 48000.0);

        const auto expected = processInBlocks (*reference, signal, { preparedBlockSize }, halve);
        // The six lengths add up to 1957, so the 4000 samples take two rounds and a final block of
        // 86. They include a single sample as well as 1300, more than twice the prepared 512.
        const auto actual = processInBlocks (*varied, signal, { 100, preparedBlockSize, 1, 37, 1300, 7 }, halve);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_DOUBLE_EQ (actual.getSample (channel, i), expected.getSample (channel, i)) << "type " << type << " sample " << i;
    }
}

TEST (MOversampler, ShorterBlockAfterALongerOneKeepsTheDelayLineContent)
{
    auto oversampler = makeOversampler (0, 48000.0);
    auto& dryLine = *oversampler->delayLines[0];

    auto first = testSignal (2, preparedBlockSize);
    // Processing is in place, so the dry path and the side chain need copies of their own.
    auto firstDry = first;
    auto firstSide = first;
    oversampler->process (first, firstSide, doNothing);
    dryLine.process (firstDry);

    // The second input is silent, so anything nonzero that comes out must stem from the first
    // block.
    juce::AudioBuffer<double> second (2, 100), secondSide (2, 100);
    second.clear();
    secondSide.clear();
    auto secondDry = second;
    oversampler->process (second, secondSide, doNothing);
    dryLine.process (secondDry);

    // the first 20 samples of the short block are the end of the long one, on both paths
    const auto original = testSignal (2, preparedBlockSize);

    // With a delay of 20, dry sample i is sample 492 + i of the original.
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ (secondDry.getSample (0, i), original.getSample (0, preparedBlockSize - 20 + i)) << i;

    // The original lies around -0.47 in that stretch, so a limit of 0.1 leaves room for the
    // filtering and still fails if the state was lost.
    EXPECT_GT (second.getMagnitude (0, 0, 20), 0.1);
}

TEST (MOversampler, NewlySelectedKindStartsFromSilence)
{
    auto oversampler = makeOversampler (1, 48000.0);
    auto loud = testSignal (2, preparedBlockSize);
    auto loudSide = loud;
    oversampler->process (loud, loudSide, doNothing);

    // Switches away from type 1 and back while its filters last saw the loud block. Coming back
    // must clear them: the output has to be exactly 0, not just small.
    oversampler->setType (2);
    oversampler->update();
    oversampler->setType (1);
    oversampler->update();

    juce::AudioBuffer<double> silence (2, preparedBlockSize), silenceSide (2, preparedBlockSize);
    silence.clear();
    silenceSide.clear();
    oversampler->process (silence, silenceSide, doNothing);

    EXPECT_EQ (silence.getMagnitude (0, preparedBlockSize), 0.0);
}

TEST (MOversampler, ProcessingAndSwitchingDoNotAllocate)
{
    auto oversampler = makeOversampler (0, 48000.0);
    // Sized for the longest block in the loop, three times the prepared length, so the views made
    // there fit into memory that already exists.
    auto signal = testSignal (2, 3 * preparedBlockSize);
    auto side = signal;

    // Counting starts once the oversampler and the signals exist, so their own allocations stay
    // out of the result.
    AllocationCounter::ScopedCount count;

    // Visits the types upwards and back down; the first round selects the type that is already
    // active, so a repeated choice is covered too.
    for (int type : { 0, 1, 2, 1, 0 })
    {
        oversampler->setType (type);
        oversampler->update();

        for (int length : { preparedBlockSize, 1, 100, 3 * preparedBlockSize, 33 })
        {
            juce::AudioBuffer<double> main (signal.getArrayOfWritePointers(), 2, 0, length);
            juce::AudioBuffer<double> sideChain (side.getArrayOfWritePointers(), 2, 0, length);
            oversampler->process (main, sideChain, doNothing);
            oversampler->delayLines[0]->process (main);
        }
    }

    oversampler->setEnabled (false);
    oversampler->update();

    EXPECT_EQ (count.allocations(), 0u);
}
