/*
 * Checks that the DSP units stay off the heap once they are prepared, since an allocation on the
 * audio thread can block it. Each test builds its objects and buffers first, then opens an
 * AllocationCounter::ScopedCount, runs the calls an audio callback would make, and expects a count
 * of zero. Anything that has to allocate during set-up therefore belongs above the counter.
 */
#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/DryWetStage.h"
#include "engine/dsp/EnvelopeDetector.h"
#include "engine/dsp/LevelDetector.h"
#include "engine/dsp/MCompressor.h"
#include "engine/dsp/MFilter.h"
#include "engine/dsp/RampedGain.h"
#include "engine/dsp/RandomPercent.h"
#include "engine/dsp/VUV5500.h"
#include "helpers/AllocationCounter.h"

#include <thread>

namespace
{
const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
}

TEST (DspAllocation, PreparedUnitsProcessAndRedesignWithoutAllocating)
{
    auto buffer = DspTestSignals::bufferOf (DspTestSignals::noise (512), 2);
    juce::AudioBuffer<double> output (2, 512);

    MFilter filters[] = { MFilter (MFilter::lowPass), MFilter (MFilter::highPass), MFilter (MFilter::peak), MFilter (MFilter::bandPass), MFilter (MFilter::lowShelf), MFilter (MFilter::highShelf) };
    EnvelopeDetector envelope;
    LevelDetector level;

    for (auto& filter : filters)
        filter.prepare (spec);

    envelope.autoAttack = envelope.autoRelease = true;
    envelope.prepare (spec);
    level.prepare (spec);

    // Counting starts here, after the buffers exist and prepare has run on the filters and both
    // detectors.
    AllocationCounter::ScopedCount count;

    for (int block = 0; block < 4; ++block)
    {
        for (auto& filter : filters)
        {
            // the dynamic side-chain high-pass redesigns every block, other owners every sample
            for (int i = 0; i < 64; ++i)
            {
                // Moves from 100 to 163 Hz, so each updateCoefficients call has a new frequency to
                // design for: 64 redesigns per filter and block.
                filter.frequency[0] = 100.0f + (float) i;
                filter.updateCoefficients();
            }

            filter.setFrequency (200.0f + (float) block, -1.0f);
            filter.process (buffer);
            // The same filter is run through both of its overloads, the buffer and the AudioBlock,
            // as either could allocate.
            filter.process (juce::dsp::AudioBlock<double> (buffer));
        }

        envelope.speed = 150.0f;
        envelope.updateCoefficients();
        envelope.updateAutoTimes (buffer.getReadPointer (0), 512);

        juce::dsp::AudioBlock<double> in (buffer), out (output);
        envelope.process (juce::dsp::ProcessContextNonReplacing<double> (in, out));

        level.attackTime = 24.1;
        level.updateCoefficients();

        for (int i = 0; i < 512; ++i)
            level.processSample (buffer.getSample (0, i));
    }

    EXPECT_EQ (count.allocations(), 0u);
}

TEST (DspAllocation, PreparedStagesProcessWithoutAllocating)
{
    auto main = DspTestSignals::bufferOf (DspTestSignals::noise (512), 2);
    // A seed other than the default gives the side chain a different signal from the main input.
    auto sideChain = DspTestSignals::bufferOf (DspTestSignals::noise (512, 99), 2);

    MCompressor compressor;
    compressor.threshold = -14.0;
    compressor.ratio = 4.0;
    compressor.prepare (spec);
    compressor.detectors[0].autoAttack = compressor.detectors[1].autoAttack = true;

    VUV5500<double> colour ("TXTR");
    colour.prepare (spec);
    colour.frequency = 18.0;
    colour.updateCoefficients();

    const auto gain = RampedGain::create();
    DryWetStage dryWet (4);
    dryWet.prepare (spec);
    // Copied before counting starts, because copying an AudioBuffer allocates. Both copies then
    // have the size of main, which the loop relies on.
    auto dry = main;
    auto wet = main;

    AllocationCounter::ScopedCount count;

    for (int block = 0; block < 4; ++block)
    {
        // Takes the values 4, 5, 6 and 7, so the curve is worked out for a new ratio in each
        // block.
        compressor.ratio = 4.0 + block;
        compressor.updateCoefficients();
        compressor.detectors[0].updateAutoTimes (main.getReadPointer (0), 512);
        compressor.process (main, sideChain);
        juce::dsp::AudioBlock<double> mainBlock (main);
        compressor.processBlock (mainBlock, juce::dsp::AudioBlock<double> (sideChain));
        compressor.computeGain (1, 0.5);

        colour.process (main);
        colour.tick (0, 0.1);
        colour.driftStep();

        gain->setTargetGain (0.25 * block);
        gain->process (main);

        // The wet shares 0, 0.2, 0.4 and 0.6 keep changing and stay below 1, so the stage really
        // has to mix and cannot pass an all-wet signal straight through.
        dryWet.setWetProportion (0.2 * block);
        // The second argument tells JUCE to keep the existing memory if it is large enough, which
        // it is here as the sizes match. Without it the refill itself could add to the count.
        wet.makeCopyOf (main, true);
        dryWet.process (dry, wet);
    }

    EXPECT_EQ (count.allocations(), 0u);
}

TEST (DspAllocation, FirstRandomPercentOnAThreadAllocatesNothing)
{
    // Starts at 1 so that the test passes only if the thread has really run and stored its own
    // count.
    std::size_t allocations = 1;

    std::thread audioThread ([&allocations]
                             {
                                 // Opened inside the new thread, so that what std::thread
                                 // allocates to start it comes before the count. A fresh thread
                                 // matters because its first call is where any per-thread set-up
                                 // would happen.
                                 AllocationCounter::ScopedCount count;
                                 randomPercent (0.15);
                                 randomPercent (0.1);
                                 allocations = count.allocations(); });
    audioThread.join();

    EXPECT_EQ (allocations, 0u);
}
