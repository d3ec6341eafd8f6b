/*
 * Checks that the up-sampler writes 2n output samples for n input samples, each input held twice
 * and narrowed to single precision. The tests prepare a resampler, run blocks through processUp
 * and compare the samples exactly; the last one repeats this under both settings of the
 * process-wide AVX2 switch.
 */
#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/MResampler.h"
#include "engine/dsp/SimdDispatch.h"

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

    // 0.1 and 0.1f differ as doubles, so exact equality holds only if the sample really passed
    // through a float.
    EXPECT_EQ (out.getSample (0, 0), (double) 0.1f);
}

// Blocks of every length around the vector steps, in both vector widths: each input sample comes
// out twice, rounded to single precision, in its place.
TEST (MResampler, UpSamplingHoldsEverySampleTwiceForEveryBlockLength)
{
    const auto input = DspTestSignals::noise (64, 7);

    for (const auto avx2 : { true, false })
    {
        SimdDispatch::avx2Allowed = avx2;

        for (const auto length : { 1, 2, 3, 4, 5, 7, 8, 9, 13, 64 })
        {
            SCOPED_TRACE (testing::Message() << "block of " << length << (avx2 ? ", AVX2 allowed" : ", plain"));
            MResampler resampler;
            resampler.prepare ({ 48000.0, 64, 2 });

            auto in = DspTestSignals::bufferOf (std::vector<double> (input.begin(), input.begin() + length), 2);
            juce::AudioBuffer<double> out (2, 128);
            out.clear();
            resampler.processUp (in, out);

            // Output sample i comes from input i / 2 in whole numbers, so 4 and 5 both expect
            // input 2.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 2 * length; ++i)
                    ASSERT_EQ (out.getSample (c, i), (double) (float) input[(size_t) i / 2]) << "channel " << c << ", sample " << i;
        }
    }

    // The loop ends with the switch at false, and the value outlives the test, so it is put back
    // for the tests that follow.
    SimdDispatch::avx2Allowed = true;
}
