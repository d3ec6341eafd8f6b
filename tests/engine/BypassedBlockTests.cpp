/*
 * Sends a known signal through the processor's bypass entry point, in float and in double, and
 * compares the output with the same signal shifted by the reported latency. The run function feeds
 * the blocks and collects the output, and signalAt gives both the input and the expected values.
 * The parameters are set before the latency is read, because oversampling changes it.
 */
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

// When a host bypasses the plug-in itself, the output must still line up in time with the
// processed signal: with oversampling on it is the input delayed by the latency the plug-in reports.

namespace
{
constexpr int blockSize = 256;
constexpr int hostChannels = 4; // main input and side chain

// A pure function of channel and sample index, so the delayed signal can be computed directly
// instead of being stored. The channel alters phase and frequency, so swapped channels would show.
// The peak stays below 0.7.
double signalAt (int channel, int64_t n)
{
    return 0.4 * std::sin (0.017 * (double) n + channel) + 0.3 * std::sin (0.59 * (double) n * (channel + 1));
}

enum class Precision
{
    single,
    doubled
};

enum class Calls
{
    bypassedOnly,
    alternating ///< bypassed host blocks between processed ones with the Bypass parameter on
};

/** Blocks of the test signal through the chosen entry points; returns every channel's output. */
std::vector<std::vector<double>> run (PluginProcessor& processor, Precision precision, Calls calls, int blocks)
{
    std::vector<std::vector<double>> output (hostChannels);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        const auto start = (int64_t) block * blockSize;
        // When alternating, even blocks are processed and odd ones bypassed, so every block border
        // is a switch between the two paths.
        const auto bypassed = calls == Calls::bypassedOnly || block % 2 == 1;
        juce::AudioBuffer<double> doubles (hostChannels, blockSize);

        for (int c = 0; c < hostChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                doubles.setSample (c, i, signalAt (c, start + i));

        if (precision == Precision::single)
        {
            // The single-precision path works on a float copy and converts the result back, so the
            // collecting code below serves both.
            juce::AudioBuffer<float> floats;
            floats.makeCopyOf (doubles);

            if (bypassed)
                processor.processBlockBypassed (floats, midi);
            else
                processor.processBlock (floats, midi);

            doubles.makeCopyOf (floats);
        }
        else if (bypassed)
        {
            processor.processBlockBypassed (doubles, midi);
        }
        else
        {
            processor.processBlock (doubles, midi);
        }

        for (int c = 0; c < hostChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                output[(size_t) c].push_back (doubles.getSample (c, i));
    }

    return output;
}
} // namespace

class BypassedBlocks : public ProcessorTest
{
};

TEST_F (BypassedBlocks, AreTheInputDelayedByTheReportedLatency)
{
    for (const auto precision : { Precision::single, Precision::doubled })
    {
        // Type -1 stands for oversampling left off, where no latency is expected; 0 to 2 are
        // values of the type parameter.
        for (int type = -1; type <= 2; ++type)
        {
            for (const auto calls : { Calls::bypassedOnly, Calls::alternating })
            {
                SCOPED_TRACE ("OS Type " + juce::String (type) + (precision == Precision::single ? ", float" : ", double")
                              + (calls == Calls::alternating ? ", alternating" : ""));

                // A new processor for each combination, so no delayed samples from the previous
                // run are left in it.
                auto processor = makeProcessor();
                processor->prepareToPlay (44100.0, blockSize);

                if (type >= 0)
                {
                    setValue (*processor, ParamIds::oversamplingType, (float) type);
                    setValue (*processor, ParamIds::oversampling, 1.0f);
                }

                // With the parameter on, processed blocks are also plain delayed input. One
                // formula then covers the whole output, and a delay not shared by both paths would
                // show as a jump at a block border such as sample 256.
                if (calls == Calls::alternating)
                    setValue (*processor, ParamIds::bypass, 1.0f);

                const auto latency = processor->getLatencySamples();
                EXPECT_EQ (latency > 0, type >= 0);

                const auto output = run (*processor, precision, calls, 12);
                // Float holds about seven digits, so the single-precision path cannot meet the
                // tighter limit.
                const auto tolerance = precision == Precision::single ? 1.0e-6 : 1.0e-12;

                for (int c = 0; c < 2; ++c)
                {
                    for (size_t n = 0; n < output[(size_t) c].size(); ++n)
                    {
                        // Silence until the delay has filled, then the input from its start: with
                        // a latency of 10, sample 10 must equal input sample 0.
                        const auto expected = (int64_t) n < latency ? 0.0 : signalAt (c, (int64_t) n - latency);
                        ASSERT_NEAR (output[(size_t) c][n], expected, tolerance) << "channel " << c << ", sample " << n;
                    }
                }

                // bypassed host blocks leave the side chain alone
                if (calls == Calls::bypassedOnly)
                {
                    // Channels 2 and 3 are the side chain, which is compared without any shift.
                    for (int c = 2; c < hostChannels; ++c)
                        for (size_t n = 0; n < output[(size_t) c].size(); ++n)
                            ASSERT_NEAR (output[(size_t) c][n], signalAt (c, (int64_t) n), tolerance) << "channel " << c << ", sample " << n;
                }
            }
        }
    }
}
