#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/EnvelopeDetector.h"
#include "engine/dsp/LevelDetector.h"
#include "engine/dsp/MFilter.h"
#include "helpers/AllocationCounter.h"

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

    AllocationCounter::ScopedCount count;

    for (int block = 0; block < 4; ++block)
    {
        for (auto& filter : filters)
        {
            // the dynamic side-chain high-pass redesigns every block, other owners every sample
            for (int i = 0; i < 64; ++i)
            {
                filter.frequency[0] = 100.0f + (float) i;
                filter.updateCoefficients();
            }

            filter.setFrequency (200.0f + (float) block, -1.0f);
            filter.process (buffer);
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
