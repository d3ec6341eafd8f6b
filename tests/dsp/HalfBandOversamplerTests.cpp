#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/HalfBandOversampler.h"
#include "engine/dsp/SimdDispatch.h"

using namespace DspTestSignals;

// Our half-band chain computes the framework's maximum-quality equiripple oversampler step for
// step: the same samples come out, bit for bit, up and down, in mono and in stereo, two samples a
// step (AVX2) and one.
TEST (HalfBandOversampler, GivesTheFrameworksOversamplerSamplesBitForBit)
{
    using Oversampling = juce::dsp::Oversampling<double>;
    constexpr int blockSize = 96;

    for (const auto avx2 : { true, false })
    {
        SimdDispatch::avx2Allowed = avx2;

        for (int stages = 1; stages <= 3; ++stages)
        {
            for (int channels = 1; channels <= 2; ++channels)
            {
                SCOPED_TRACE (testing::Message() << stages << " stages, " << channels << " channels" << (avx2 ? ", AVX2 allowed" : ", plain"));

                HalfBandOversampler ours (stages);
                ASSERT_TRUE (ours.isUsable());
                ours.prepare (blockSize);

                Oversampling framework ((size_t) channels, (size_t) stages, Oversampling::filterHalfBandFIREquiripple, true, false);
                framework.initProcessing (blockSize);

                auto input = bufferOf (noise (blockSize * 7, 5), channels);

                if (channels == 2) // each channel its own signal, so that a swapped lane shows
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        input.setSample (1, i, std::sin (0.05 * i));

                auto ourOutput = input, frameworkOutput = input;

                // a shorter block in between, as hosts send them
                for (int start = 0, length = blockSize; start < input.getNumSamples(); start += length, length = length == blockSize ? 17 : blockSize)
                {
                    length = juce::jmin (length, input.getNumSamples() - start);
                    auto ourBlock = juce::dsp::AudioBlock<double> (ourOutput).getSubBlock ((size_t) start, (size_t) length);
                    auto frameworkBlock = juce::dsp::AudioBlock<double> (frameworkOutput).getSubBlock ((size_t) start, (size_t) length);

                    auto ourUp = ours.processUp (ourBlock);
                    auto frameworkUp = framework.processSamplesUp (frameworkBlock);
                    ASSERT_EQ (ourUp.getNumChannels(), (size_t) channels);
                    ASSERT_EQ (ourUp.getNumSamples(), (size_t) (length << stages));

                    for (size_t c = 0; c < (size_t) channels; ++c)
                        for (size_t i = 0; i < ourUp.getNumSamples(); ++i)
                            ASSERT_EQ (ourUp.getSample ((int) c, (int) i), frameworkUp.getSample ((int) c, (int) i)) << "up, sample " << i;

                    // the caller's work at the high rate
                    ourUp.multiplyBy (0.5);
                    frameworkUp.multiplyBy (0.5);

                    ours.processDown (ourBlock);
                    framework.processSamplesDown (frameworkBlock);
                }

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        ASSERT_EQ (ourOutput.getSample (c, i), frameworkOutput.getSample (c, i)) << "down, sample " << i;

                EXPECT_GT (ourOutput.getMagnitude (0, 0, input.getNumSamples()), 0.1);
            }
        }
    }

    SimdDispatch::avx2Allowed = true;
}
