#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

namespace
{
// a quiet main input on channels 0 and 1, a loud side chain on channels 2 and 3
void fillMainAndSideChain (juce::AudioBuffer<double>& buffer, int64_t& position)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto level = c < 2 ? 0.1 : 0.9;
            buffer.setSample (c, i, level * std::sin (0.02 * (double) position + c));
        }
    }
}

double mainLevelOf (const juce::AudioBuffer<double>& buffer)
{
    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}

/** Runs a short block without side-chain channels, then blocks that carry them, through the
    float or the double entry point, and returns the main output level of the last block.
*/
double levelAfterANarrowBlock (PluginProcessor& processor, bool useFloat)
{
    processor.prepareToPlay (44100.0, 256);
    processor.parameters.getParameter (ParamIds::sideChain)->setValueNotifyingHost (1.0f);
    juce::MidiBuffer midi;

    juce::AudioBuffer<double> narrow (2, 256);
    narrow.clear();
    juce::AudioBuffer<float> narrowFloats (2, 256);
    narrowFloats.clear();

    if (useFloat)
        processor.processBlock (narrowFloats, midi);
    else
        processor.processBlock (narrow, midi);

    int64_t position = 0;
    juce::AudioBuffer<double> block (4, 256);

    for (int n = 0; n < 200; ++n)
    {
        fillMainAndSideChain (block, position);

        if (useFloat)
        {
            juce::AudioBuffer<float> floats;
            floats.makeCopyOf (block);
            processor.processBlock (floats, midi);
            block.makeCopyOf (floats);
        }
        else
        {
            processor.processBlock (block, midi);
        }
    }

    return mainLevelOf (block);
}
} // namespace

class ProcessorHostBuffers : public ProcessorTest
{
};

TEST_F (ProcessorHostBuffers, FloatBlocksKeepTheSideChainAfterANarrowerBlock)
{
    auto viaDouble = makeProcessor();
    auto viaFloat = makeProcessor();

    const auto expected = levelAfterANarrowBlock (*viaDouble, false);
    const auto actual = levelAfterANarrowBlock (*viaFloat, true);

    EXPECT_NEAR (actual, expected, 0.02 * expected);
}
