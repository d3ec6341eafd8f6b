#include <gtest/gtest.h>

#include "engine/dsp/MResampler.h"

TEST (MResampler, UpSamplingHoldsEverySampleTwiceAcrossBlocks)
{
    MResampler resampler;
    resampler.prepare ({ 48000.0, 4, 1 });

    juce::AudioBuffer<double> in (1, 3), out (1, 8);
    out.clear();

    for (auto block : { std::vector<double> { 1, 2, 3 }, std::vector<double> { 4, 5, 6 } })
    {
        for (int i = 0; i < 3; ++i)
            in.setSample (0, i, block[(size_t) i]);

        resampler.processUp (in, out);

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (out.getSample (0, i), block[(size_t) i / 2]) << i;
    }
}

TEST (MResampler, UpSamplingRunsInSinglePrecision)
{
    MResampler resampler;
    resampler.prepare ({ 48000.0, 4, 1 });

    juce::AudioBuffer<double> in (1, 1), out (1, 2);
    in.setSample (0, 0, 0.1);
    resampler.processUp (in, out);

    EXPECT_EQ (out.getSample (0, 0), (double) 0.1f);
}
