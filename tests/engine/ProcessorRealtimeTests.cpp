#include "editor/EditorTestSupport.h"
#include "helpers/AllocationCounter.h"
#include "helpers/LatencyReports.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <thread>

namespace
{
// Adds two sines with a peak of at most 0.8. The position moves on once per sample, not per
// channel, so the next call continues the wave without a jump.
void fillWithSignal (juce::AudioBuffer<double>& buffer, int64_t& position)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, 0.6 * std::sin (0.03 * (double) position + c) + 0.2 * std::sin (0.7 * (double) position));
}
} // namespace

TEST (AllocationCounterCheck, SeesTheAllocationsOfJuceBuffers)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer owns malloc: only operator new is counted in this build";
#endif

    // Counting starts before the buffer and the array exist, so the sample memory and the array's
    // first element each add one. A counter that missed malloc would let the zero checks below
    // pass for nothing.
    AllocationCounter::ScopedCount count;
    juce::AudioBuffer<double> buffer (2, 1000);
    juce::Array<int> array;
    array.add (1);
    EXPECT_GE (count.allocations(), 2u);
}

class ProcessorRealtime : public ProcessorTest
{
};

TEST_F (ProcessorRealtime, SteadyStateProcessingAllocatesNothing)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    int64_t position = 0;

    // Rows build on each other: a parameter that a row does not name keeps its value, so the third
    // row still runs with oversampling on and the mix at 30.
    const std::pair<const juce::String&, float> settings[][4] = {
        { { ParamIds::oversampling, 0.0f }, { ParamIds::mix, 0.0f }, { ParamIds::sideChain, 0.0f }, { ParamIds::phaseFlip, 0.0f } },
        { { ParamIds::oversampling, 1.0f }, { ParamIds::oversamplingType, 0.0f }, { ParamIds::sideChain, 1.0f }, { ParamIds::mix, 30.0f } },
        { { ParamIds::oversamplingType, 1.0f }, { ParamIds::bypass, 1.0f }, { ParamIds::hammerSwitch, 1.0f }, { ParamIds::scHpf, 5.0f } },
        { { ParamIds::oversamplingType, 2.0f }, { ParamIds::bypass, 0.0f }, { ParamIds::phaseFlip, 1.0f }, { ParamIds::subSwitch, 1.0f } },
    };

    for (const auto& row : settings)
    {
        for (const auto& [id, value] : row)
            setValue (*processor, id, value);

        // the first blocks after a change may do the change's work; then every length must be free
        for (const auto length : { 512, 512, 17, 1, 300, 512, 64, 2 })
        {
            juce::AudioBuffer<double> buffer (4, length);
            juce::AudioBuffer<float> floats (4, length);
            fillWithSignal (buffer, position);
            floats.makeCopyOf (buffer);

            // Starts only after both buffers are allocated and filled. Processing is in place, so
            // later calls work on what earlier ones left, which does not matter for a count.
            AllocationCounter::ScopedCount count;
            processor->processBlock (buffer, midi);
            processor->processBlock (floats, midi);
            processor->processBlockBypassed (buffer, midi);
            processor->processBlockBypassed (floats, midi);
            EXPECT_EQ (count.allocations(), 0u) << "block of " << length;
        }
    }
}

TEST_F (ProcessorRealtime, BlocksLongerThanPreparedAreProcessedWithoutAllocating)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 256);
    setValue (*processor, ParamIds::oversampling, 1.0f);
    juce::MidiBuffer midi;
    int64_t position = 0;

    // A first block of the prepared length takes up the oversampling change before the count
    // starts.
    juce::AudioBuffer<double> warmUp (4, 256);
    fillWithSignal (warmUp, position);
    processor->processBlock (warmUp, midi);

    // 1000 samples are three times the prepared 256 and 232 more, so the length is no multiple of
    // it either.
    juce::AudioBuffer<double> longBlock (4, 1000);
    fillWithSignal (longBlock, position);

    AllocationCounter::ScopedCount count;
    processor->processBlock (longBlock, midi);
    EXPECT_EQ (count.allocations(), 0u);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < longBlock.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (longBlock.getSample (c, i)));

    // Silence is finite too, so the output must also show a level.
    EXPECT_GT (longBlock.getMagnitude (0, 0, 1000), 0.01);
}

TEST_F (ProcessorRealtime, AllDryMixInProcessGivesTheDelayedInput)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 512);
    setValue (*processor, ParamIds::mix, 100.0f);
    setValue (*processor, ParamIds::oversampling, 1.0f);
    const auto latency = processor->getLatencySamples();
    ASSERT_EQ (latency, 20);

    juce::MidiBuffer midi;
    std::vector<double> input, output;
    int64_t position = 0;

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<double> buffer (4, 512);
        fillWithSignal (buffer, position);

        // Copied before processing, which overwrites the buffer.
        for (int i = 0; i < 512; ++i)
            input.push_back (buffer.getSample (0, i));

        processor->processBlock (buffer, midi);

        for (int i = 0; i < 512; ++i)
            output.push_back (buffer.getSample (0, i));
    }

    // Skips the first tenth of a second, then compares 16070 of the 20480 samples; output 4410
    // must equal input 4390.
    for (size_t n = 4410; n < output.size(); ++n)
        ASSERT_NEAR (output[n], input[n - (size_t) latency], 1.0e-9) << n;
}

TEST_F (ProcessorRealtime, ConcurrencyAutomationOnAnotherThreadWhileBlocksRun)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };

    std::thread automation ([&]
                            {
        juce::Random random (7);
        const juce::String ids[] = { ParamIds::attack, ParamIds::release, ParamIds::ratio, ParamIds::inputGain,
                                     ParamIds::outputGain, ParamIds::mix, ParamIds::scHpf, ParamIds::hammerSwitch,
                                     ParamIds::oversampling, ParamIds::oversamplingType, ParamIds::subSwitch,
                                     ParamIds::sideChain, ParamIds::phaseFlip, ParamIds::bypass };

        while (running)
        {
            const auto& id = ids[random.nextInt ((int) std::size (ids))];
            // Calls the listener directly, with a random normalised value converted to the
            // parameter's own range.
            processor->parameterChanged (id, processor->parameters.getParameter (id)->convertFrom0to1 (random.nextFloat()));
        } });

    juce::MidiBuffer midi;
    juce::AudioBuffer<double> buffer (4, 256);
    int64_t position = 0;

    for (int block = 0; block < 600; ++block)
    {
        fillWithSignal (buffer, position);
        processor->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, 100)));
    }

    // The flag must fall before the join, or the loop never ends, and the join must come before
    // the processor is destroyed, since the thread uses it by reference.
    running = false;
    automation.join();
}

TEST_F (ProcessorRealtime, ConcurrencyHostAutomatesOversamplingInsideBlocks)
{
    // A VST3 host's automation arrives on the audio thread, inside process and before the
    // block: OS SW and OS Type change latency there. The block must not allocate or wait for
    // it, the delay lines follow at once, and the host hears of the latency on the message
    // thread, where it also asks for it.
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    const LatencyReports reports (*processor);
    std::atomic<bool> done { false };
    std::atomic<size_t> allocations { 0 };

    std::thread audio ([&]
                       {
        auto* oversampling = processor->parameters.getParameter (ParamIds::oversampling);
        auto* type = processor->parameters.getParameter (ParamIds::oversamplingType);
        juce::AudioBuffer<double> buffer (4, 256);
        juce::MidiBuffer midi;
        int64_t position = 0;

        for (int block = 0; block < 240; ++block)
        {
            fillWithSignal (buffer, position);
            AllocationCounter::ScopedCount count;

            if (block % 4 == 0)
                oversampling->setValueNotifyingHost (block % 8 == 0 ? 1.0f : 0.0f);

            if (block % 12 == 0)
                type->setValueNotifyingHost ((float) ((block / 12) % 3) / 2.0f);

            processor->processBlock (buffer, midi);
            allocations += count.allocations();
        }

        // ends with oversampling on, the last type the loop chose
        oversampling->setValueNotifyingHost (1.0f);
        processor->processBlock (buffer, midi);
        done = true; });

    while (! done)
    {
        EditorTest::runMessageLoop (2);
        processor->getLatencySamples();
    }

    audio.join();
    const auto expected = (int) processor->subProcessor.getLatencySamples();
    ASSERT_GT (expected, 0);

    for (int slice = 0; slice < 300 && processor->getLatencySamples() != expected; ++slice)
        EditorTest::runMessageLoop (10);

    EXPECT_EQ (processor->getLatencySamples(), expected);
    EXPECT_GE (reports.count(), 1);
    EXPECT_EQ (reports.countOffTheMessageThread(), 0);
    EXPECT_EQ (allocations.load(), 0u);
}
