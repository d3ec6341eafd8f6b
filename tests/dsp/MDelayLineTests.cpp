/*
 * Checks a two-channel sample delay line by feeding it buffers with known contents and comparing
 * what is left in them, since processing works in place. The tests share one order: construct,
 * prepare with a rate, block size and channel count, set a delay where one is wanted, then
 * process. Hand-written samples are small whole numbers or halves, so exact equality can be used.
 * The last test compares whole buffers with a second line fed by single pushes and pops.
 */
#include <gtest/gtest.h>

#include "engine/dsp/MDelayLine.h"

namespace
{
// Scales the samples by channel number plus one, so { 1, 2 } becomes 1, 2 on channel 0 and 2, 4 on
// channel 1, and a mix-up of the channels shows in the results.
juce::AudioBuffer<double> bufferOf (int numChannels, std::initializer_list<double> samples)
{
    juce::AudioBuffer<double> buffer (numChannels, (int) samples.size());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        int i = 0;

        for (auto s : samples)
            buffer.setSample (channel, i++, s * (channel + 1));
    }

    return buffer;
}

std::vector<double> channelOf (const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* p = buffer.getReadPointer (channel);
    return { p, p + buffer.getNumSamples() };
}
} // namespace

TEST (MDelayLine, DelayOfThreeTurnsARampIntoItsPastAfterSilence)
{
    MDelayLine line (500);
    line.prepare ({ 48000.0, 512, 2 });
    // A channel index of -1 sets the delay on both channels, as the two expectations below
    // confirm.
    line.setTargetDelay (3.0, -1);

    auto buffer = bufferOf (2, { 1, 2, 3, 4, 5 });
    line.process (buffer);

    EXPECT_EQ (channelOf (buffer, 0), (std::vector<double> { 0, 0, 0, 1, 2 }));
    EXPECT_EQ (channelOf (buffer, 1), (std::vector<double> { 0, 0, 0, 2, 4 }));
}

TEST (MDelayLine, DelayOfZeroReturnsEverySampleUnchanged)
{
    MDelayLine line (500);
    // No delay is set here, so the test also fixes zero as the delay of a newly prepared line.
    line.prepare ({ 48000.0, 512, 2 });

    auto buffer = bufferOf (2, { 1, -2, 3, 0.5 });
    line.process (buffer);

    EXPECT_EQ (channelOf (buffer, 0), (std::vector<double> { 1, -2, 3, 0.5 }));
}

TEST (MDelayLine, ChannelsFromTheThirdOnPassUnchanged)
{
    MDelayLine line (500);
    line.prepare ({ 48000.0, 512, 2 });
    line.setTargetDelay (2.0, -1);

    // Channel 2 receives three times the input and must come back as 3, 6, 9 while channel 0
    // shifts by two samples.
    auto buffer = bufferOf (3, { 1, 2, 3 });
    line.process (buffer);

    EXPECT_EQ (channelOf (buffer, 0), (std::vector<double> { 0, 0, 1 }));
    EXPECT_EQ (channelOf (buffer, 2), (std::vector<double> { 3, 6, 9 }));
}

TEST (MDelayLine, ChannelsCanBeDelayedApart)
{
    MDelayLine line (500);
    line.prepare ({ 48000.0, 512, 2 });
    line.setTargetDelay (1.0, 0);
    line.setTargetDelay (2.0, 1);

    auto buffer = bufferOf (2, { 1, 2, 3 });
    line.process (buffer);

    EXPECT_EQ (channelOf (buffer, 0), (std::vector<double> { 0, 1, 2 }));
    EXPECT_EQ (channelOf (buffer, 1), (std::vector<double> { 0, 0, 2 }));
}

TEST (MDelayLine, DelayIsLimitedToTheCapacity)
{
    struct Case
    {
        double requested, expected;
    };

    MDelayLine line (500);
    line.prepare ({ 1000.0, 64, 2 });
    ASSERT_EQ (line.getCapacity(), 1000);

    // The longest delay is one sample less than the capacity, 999 of 1000, and a negative request
    // becomes 0.
    for (auto c : { Case { -5.0, 0.0 }, Case { 10.0, 10.0 }, Case { 999.0, 999.0 }, Case { 5000.0, 999.0 } })
    {
        line.setTargetDelay (c.requested, -1);
        EXPECT_EQ (line.getDelay (0), c.expected) << c.requested;
        EXPECT_EQ (line.getDelay (1), c.expected) << c.requested;
    }
}

TEST (MDelayLine, PrepareKeepsTheDelayAndClearsTheContent)
{
    MDelayLine line (500);
    line.prepare ({ 48000.0, 512, 2 });
    line.setTargetDelay (2.0, -1);

    auto first = bufferOf (2, { 7, 8, 9 });
    line.process (first);

    // Without clearing, the 8 and 9 still held by the line would come out first and the second
    // buffer would read 8, 9, 1.
    line.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (line.getDelay (0), 2.0);

    auto second = bufferOf (2, { 1, 2, 3 });
    line.process (second);
    EXPECT_EQ (channelOf (second, 0), (std::vector<double> { 0, 0, 1 }));
}

TEST (MDelayLine, MonoPreparedLineStillDelaysTwoChannels)
{
    MDelayLine line (500);
    line.prepare ({ 48000.0, 512, 1 });
    line.setTargetDelay (1.0, -1);

    auto buffer = bufferOf (2, { 1, 2 });
    line.process (buffer);

    // Channel 1 was given 2, 4, so a delay of one sample leaves 0, 2 although the spec names a
    // single channel.
    EXPECT_EQ (channelOf (buffer, 1), (std::vector<double> { 0, 2 }));
}

// Whole buffers give what pushing and popping sample by sample gives, round the line's wrap
// many times, with the channels moving together and apart, and with both channels of the
// buffer being one and the same.
TEST (MDelayLine, ProcessingBuffersGivesWhatSampleBySampleGives)
{
    struct Case
    {
        double delay0, delay1;
        bool sameChannel;
    };

    for (const auto c : { Case { 0.0, 0.0, false }, Case { 1.0, 1.0, false }, Case { 7.0, 7.0, false }, Case { 99.0, 99.0, false }, Case { 3.0, 5.0, false }, Case { 7.0, 7.0, true } })
    {
        SCOPED_TRACE (testing::Message() << "delays " << c.delay0 << " and " << c.delay1 << (c.sameChannel ? ", one channel twice" : ""));
        const juce::dsp::ProcessSpec spec { 100.0, 64, 2 }; // a capacity of 100 samples
        MDelayLine line (500), reference (500);
        line.prepare (spec);
        reference.prepare (spec);

        for (auto* l : { &line, &reference })
        {
            l->setTargetDelay (c.delay0, 0);
            l->setTargetDelay (c.delay1, 1);
        }

        juce::Random random (3);
        auto length = 1;

        // The old length moves start on before the next one is computed. Lengths run 1, 7, 13 up
        // to 37, then 6, 12 and so on to 42, staying under the prepared 64 while ending at
        // shifting places in the 100-sample line.
        for (int start = 0; start < 450; start += length, length = length % 37 + 6)
        {
            juce::AudioBuffer<double> block (2, length);
            std::vector<double> expected0, expected1;

            for (int i = 0; i < length; ++i)
            {
                const auto x0 = random.nextDouble(), x1 = c.sameChannel ? x0 : random.nextDouble();
                block.setSample (0, i, x0);
                block.setSample (1, i, x1);
                // Pushing before popping lets a delay of zero return the sample just pushed.
                reference.pushSample (0, x0);
                expected0.push_back (reference.popSample (0));
            }

            // the second channel's samples meet the first's pops when both are one
            for (int i = 0; i < length; ++i)
            {
                reference.pushSample (1, c.sameChannel ? expected0[(size_t) i] : block.getSample (1, i));
                expected1.push_back (reference.popSample (1));
            }

            if (c.sameChannel)
            {
                // Both channel pointers name the same memory, so the second channel delays what
                // the first wrote: 7 plus 7 samples make 14. The buffer only refers to the samples
                // of block, so the result is read from there.
                double* one[] = { block.getWritePointer (0), block.getWritePointer (0) };
                juce::AudioBuffer<double> aliased (one, 2, length);
                line.process (aliased);
                ASSERT_EQ (channelOf (block, 0), expected1) << "block at " << start;
                continue;
            }

            line.process (block);
            ASSERT_EQ (channelOf (block, 0), expected0) << "block at " << start;
            ASSERT_EQ (channelOf (block, 1), expected1) << "block at " << start;
        }
    }
}
