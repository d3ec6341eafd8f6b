#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <cmath>

// A finite sample so large that a state overflows inside the chain (the type-0 oversampler
// works in single precision) must not end the sound: what overflowed starts again from silence.
// Non-finite samples from the host are the host tests' (tests/host).
class ProcessorOverflow : public ProcessorTest
{
};

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Per channel, the output level in dB of a render from checkedFrom on, whether all of it was
    finite, and what the block with the huge sample and the one after it allocated.
*/
struct Level
{
    double db[2] {};
    bool finite = true;
    std::size_t allocations = 0;
};

Level renderLevel (PluginProcessor& processor, double hugeSample, int hugeAt, int checkedFrom, int total)
{
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    double sums[2] {};
    Level level;

    for (int start = 0; start < total; start += blockSize)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, start + i == hugeAt ? hugeSample : 0.4 * std::sin (0.013 * (start + i) + c));

        {
            const AllocationCounter::ScopedCount count;
            processor.processBlock (buffer, midi);

            if (hugeAt >= 0 && start + blockSize > hugeAt && start <= hugeAt + blockSize)
                level.allocations += count.allocations();
        }

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                if (start + i < checkedFrom)
                    continue;

                const auto x = buffer.getSample (c, i);
                level.finite = level.finite && std::isfinite (x);
                sums[c] += x * x;
            }
        }
    }

    for (int c = 0; c < 2; ++c)
        level.db[c] = 10.0 * std::log10 (sums[c] / (total - checkedFrom));

    return level;
}
} // namespace

TEST_F (ProcessorOverflow, AStateThatOverflowedStartsAgainAtTheNextBlock)
{
    constexpr int hugeAt = 9700;
    constexpr int checkedFrom = hugeAt + (int) rate;
    constexpr int total = checkedFrom + 24000;

    const auto render = [&] (int at)
    {
        auto processor = makeProcessor();
        processor->prepareToPlay (rate, blockSize);
        setValue (*processor, ParamIds::oversamplingType, 0.0f);
        setValue (*processor, ParamIds::oversampling, 1.0f);
        return renderLevel (*processor, 1.0e300, at, checkedFrom, total);
    };

    const auto clean = render (-1);
    const auto overflowed = render (hugeAt);

    EXPECT_TRUE (overflowed.finite);
    EXPECT_EQ (overflowed.allocations, 0u) << "starting again happens on the audio thread";

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (overflowed.db[c], clean.db[c], 0.1) << "channel " << c;
}
