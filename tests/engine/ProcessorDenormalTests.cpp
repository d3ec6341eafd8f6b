#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <cmath>
#include <xmmintrin.h>

// Detector and envelope states decay towards zero in silence; in the subnormal range they would
// stay, and every sample that touches them would cost many times its usual time.
class ProcessorDenormals : public ProcessorTest
{
};

namespace
{
bool isSubnormal (double x) { return std::fpclassify (x) == FP_SUBNORMAL; }
bool isSubnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }
} // namespace

TEST_F (ProcessorDenormals, TwoMinutesOfSilenceAfterLoudAudioLeaveNoSubnormalState)
{
    auto processor = makeProcessor();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    processor->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    const auto hostMode = _mm_getcsr(); // flush-to-zero and denormals-are-zero live here

    // two seconds of a loud tone, then the silence: long enough for the slowest envelope (the
    // side chain's, about 7600 samples per e-fold) to sink below the normal range
    const auto loudBlocks = (int) (2.0 * rate / blockSize);
    const auto silentBlocks = (int) (120.0 * rate / blockSize);

    for (int block = 0; block < loudBlocks + silentBlocks; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, block < loudBlocks ? 0.9 * std::sin (0.01 * (block * blockSize + i)) : 0.0);

        processor->processBlock (buffer, midi);
    }

    EXPECT_EQ (_mm_getcsr(), hostMode) << "the host's floating-point mode is restored";

    const auto& core = processor->subProcessor;

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        EXPECT_FALSE (isSubnormal (core.getCompressor().detectors[c].getState (c)));
        EXPECT_FALSE (isSubnormal (core.getSideChainEnvelope (c).getState (0)));
        EXPECT_FALSE (isSubnormal (processor->bandStage.getGainComputer (c).getDetector().getState()));
    }

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (buffer.getSample (c, blockSize - 1), 0.0);
}
