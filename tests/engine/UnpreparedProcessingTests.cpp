#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

// A host may send blocks before it has prepared the processor. They must take the same path in
// both precisions, processed or bypassed, and must neither allocate nor reach past a buffer.

namespace
{
constexpr int hostChannels = 4; // main input and side chain

double signalAt (int channel, int64_t n)
{
    return 0.5 * std::sin (0.021 * (double) n + channel) + 0.25 * std::sin (0.33 * (double) n * (channel + 1));
}

template <typename Sample>
void fill (juce::AudioBuffer<Sample>& buffer, int64_t start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (Sample) signalAt (c, start + i));
}

enum class Call
{
    process,
    bypassed
};

struct Output
{
    std::vector<double> samples[hostChannels];
    size_t allocations = 0;
};

/** Blocks of assorted lengths, some longer than the construction block size, through one entry
    point of a processor that has never been prepared.
*/
template <typename Sample>
Output runUnprepared (PluginProcessor& processor, Call call)
{
    Output output;
    juce::MidiBuffer midi;
    int64_t position = 0;

    for (const auto length : { 512, 64, 1500, 1, 700, 512 })
    {
        juce::AudioBuffer<Sample> buffer (hostChannels, length);
        fill (buffer, position);
        position += length;

        {
            AllocationCounter::ScopedCount count;

            if (call == Call::process)
                processor.processBlock (buffer, midi);
            else
                processor.processBlockBypassed (buffer, midi);

            output.allocations += count.allocations();
        }

        for (int c = 0; c < hostChannels; ++c)
            for (int i = 0; i < length; ++i)
                output.samples[c].push_back ((double) buffer.getSample (c, i));
    }

    return output;
}

double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    auto worst = 0.0;

    for (size_t n = 0; n < a.size(); ++n)
        worst = std::max (worst, std::abs (a[n] - b[n]));

    return worst;
}
} // namespace

class UnpreparedProcessing : public ProcessorTest
{
protected:
    /** A processor that was never prepared, with oversampling switched as asked. */
    std::unique_ptr<PluginProcessor> unprepared (bool oversamplingOn)
    {
        auto processor = makeProcessor();
        setValue (*processor, ParamIds::oversampling, oversamplingOn ? 1.0f : 0.0f);
        return processor;
    }
};

TEST_F (UnpreparedProcessing, ProcessedBlocksAreSilentInBothPrecisions)
{
    for (const auto oversamplingOn : { false, true })
    {
        SCOPED_TRACE (oversamplingOn ? "oversampling on" : "oversampling off");
        auto forDoubles = unprepared (oversamplingOn);
        auto forFloats = unprepared (oversamplingOn);

        const auto doubles = runUnprepared<double> (*forDoubles, Call::process);
        const auto floats = runUnprepared<float> (*forFloats, Call::process);

        EXPECT_EQ (doubles.allocations, 0u);
        EXPECT_EQ (floats.allocations, 0u);

        // no gain has a target yet: the ramps hold everything at 0, the side chain is cleared
        for (int c = 0; c < hostChannels; ++c)
        {
            EXPECT_EQ (largestDifference (doubles.samples[c], std::vector<double> (doubles.samples[c].size(), 0.0)), 0.0) << c;
            EXPECT_EQ (largestDifference (floats.samples[c], doubles.samples[c]), 0.0) << c;
        }
    }
}

TEST_F (UnpreparedProcessing, BypassedBlocksAgreeInBothPrecisions)
{
    for (const auto oversamplingOn : { false, true })
    {
        SCOPED_TRACE (oversamplingOn ? "oversampling on" : "oversampling off");
        auto forDoubles = unprepared (oversamplingOn);
        auto forFloats = unprepared (oversamplingOn);
        const auto latency = forDoubles->getLatencySamples();
        EXPECT_EQ (latency > 0, oversamplingOn);

        const auto doubles = runUnprepared<double> (*forDoubles, Call::bypassed);
        const auto floats = runUnprepared<float> (*forFloats, Call::bypassed);

        EXPECT_EQ (doubles.allocations, 0u);
        EXPECT_EQ (floats.allocations, 0u);

        // the main channels are the input delayed by the latency it reports, the side chain is untouched
        for (int c = 0; c < hostChannels; ++c)
        {
            const auto delay = c < 2 ? latency : 0;

            for (size_t n = 0; n < doubles.samples[c].size(); ++n)
            {
                const auto expected = (int64_t) n < delay ? 0.0 : signalAt (c, (int64_t) n - delay);
                ASSERT_NEAR (doubles.samples[c][n], expected, 1.0e-12) << c << ", " << n;
                ASSERT_NEAR (floats.samples[c][n], expected, 1.0e-6) << c << ", " << n;
            }
        }
    }
}
