#include <gtest/gtest.h>

#include "engine/dsp/MDelayLine.h"

namespace
{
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
    line.setTargetDelay (3.0, -1);

    auto buffer = bufferOf (2, { 1, 2, 3, 4, 5 });
    line.process (buffer);

    EXPECT_EQ (channelOf (buffer, 0), (std::vector<double> { 0, 0, 0, 1, 2 }));
    EXPECT_EQ (channelOf (buffer, 1), (std::vector<double> { 0, 0, 0, 2, 4 }));
}

TEST (MDelayLine, DelayOfZeroReturnsEverySampleUnchanged)
{
    MDelayLine line (500);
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

    EXPECT_EQ (channelOf (buffer, 1), (std::vector<double> { 0, 2 }));
}
