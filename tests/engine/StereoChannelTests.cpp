#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

// The two channels of the main input are measured and compressed each on its own: what the right
// channel's meter shows and how its compressor moves come from the right channel.

namespace
{
constexpr int blockSize = 512;

/** Quiet enough to leave the band stage and the compressor at rest. */
enum class Program
{
    dense, ///< a steady sine: low crest factor
    spiky  ///< sparse clicks: high crest factor
};

double sampleOf (Program program, double amplitude, int64_t n)
{
    if (program == Program::dense)
        return amplitude * std::sin (0.05 * (double) n);

    return n % 300 == 0 ? amplitude : 0.0;
}

struct Channels
{
    Program program;
    double amplitude;
};

/** Runs blocks through a prepared processor with one program per main channel and no side chain. */
void run (PluginProcessor& processor, const Channels (&channels)[2], int blocks)
{
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    int64_t position = 0;

    for (int block = 0; block < blocks; ++block, position += blockSize)
    {
        buffer.clear();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, sampleOf (channels[c].program, channels[c].amplitude, position + i));

        processor.processBlock (buffer, midi);
    }
}
} // namespace

class StereoChannels : public ProcessorTest
{
protected:
    std::unique_ptr<PluginProcessor> prepared (bool oversamplingOn = false)
    {
        auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, blockSize);
        setValue (*processor, ParamIds::subSwitch, 1.0f); // no random colouring
        setValue (*processor, ParamIds::oversampling, oversamplingOn ? 1.0f : 0.0f);
        return processor;
    }
};

TEST_F (StereoChannels, EachInputMeterReadsItsOwnChannel)
{
    struct Case
    {
        double left, right;
    };

    for (const auto& c : { Case { 0.5, 0.05 }, Case { 0.05, 0.5 } })
    {
        SCOPED_TRACE ("left " + juce::String (c.left) + ", right " + juce::String (c.right));
        auto processor = prepared();
        run (*processor, { { Program::dense, c.left }, { Program::dense, c.right } }, 1);

        const auto& meters = processor->meters;
        EXPECT_NEAR (meters.peakInputLeft.getLevel(), 20.0 * std::log10 (c.left), 0.01);
        EXPECT_NEAR (meters.peakInputRight.getLevel(), 20.0 * std::log10 (c.right), 0.01);

        // the block's RMS level of a sine is 3 dB below its peak
        EXPECT_NEAR (meters.rmsInputLeft.getWindow().getLast(), 20.0 * std::log10 (c.left) - 3.01, 0.1);
        EXPECT_NEAR (meters.rmsInputRight.getWindow().getLast(), 20.0 * std::log10 (c.right) - 3.01, 0.1);
    }
}

TEST_F (StereoChannels, EachRmsWindowReadsItsOwnChannelBeforeAndAfterProcessing)
{
    auto processor = prepared();
    setValue (*processor, ParamIds::outputGain, -12.0f);

    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    const double amplitudes[] = { 0.2, 0.02 };
    double inputRms[2] {};

    // the output gain glides over the first block; the last one is measured
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, sampleOf (Program::dense, amplitudes[c], block * blockSize + i));

        for (int c = 0; c < 2; ++c)
            inputRms[c] = buffer.getRMSLevel (c, 0, blockSize);

        processor->processBlock (buffer, midi);
    }

    const auto& m = processor->meters;
    const AveragedLevel* inputs[] = { &m.rmsInputLeft, &m.rmsInputRight };
    const AveragedLevel* outputs[] = { &m.rmsOutputLeft, &m.rmsOutputRight };

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c == 0 ? "left" : "right");
        const auto inputDb = 20.0 * std::log10 (inputRms[c]);
        const auto outputDb = 20.0 * std::log10 (buffer.getRMSLevel (c, 0, blockSize));

        // what the host gets back, about 12 dB down, not what it gave
        ASSERT_LT (outputDb, inputDb - 10.0);
        EXPECT_NEAR (inputs[c]->getWindow().getLast(), inputDb, 1.0e-3);
        EXPECT_NEAR (outputs[c]->getWindow().getLast(), outputDb, 1.0e-3);
    }
}

TEST_F (StereoChannels, EachCompressorChannelTakesItsAutomaticTimesFromItsOwnChannel)
{
    for (const auto oversamplingOn : { false, true })
    {
        SCOPED_TRACE (oversamplingOn ? "oversampling on" : "oversampling off");
        auto spikyLeft = prepared (oversamplingOn);
        auto spikyRight = prepared (oversamplingOn);
        run (*spikyLeft, { { Program::spiky, 0.05 }, { Program::dense, 0.05 } }, 40);
        run (*spikyRight, { { Program::dense, 0.05 }, { Program::spiky, 0.05 } }, 40);

        const auto& a = spikyLeft->subProcessor.getCompressor().detectors;
        const auto& b = spikyRight->subProcessor.getCompressor().detectors;

        // a spiky program gets far shorter times than a dense one...
        EXPECT_LT (a[0].attackTime * 3.0, a[1].attackTime);
        EXPECT_LT (a[0].releaseTime * 3.0, a[1].releaseTime);
        EXPECT_LT (b[1].attackTime * 3.0, b[0].attackTime);

        // ...and a channel's times are those its own program gives, whichever side it is on
        for (const auto& [first, second] : { std::pair { &a[0], &b[1] }, std::pair { &a[1], &b[0] } })
        {
            EXPECT_NEAR (first->attackTime, second->attackTime, 0.01 * second->attackTime);
            EXPECT_NEAR (first->releaseTime, second->releaseTime, 0.01 * second->releaseTime);
        }
    }
}

TEST_F (StereoChannels, EachCompressorChannelReducesByItsOwnProgram)
{
    for (const auto oversamplingOn : { false, true })
    {
        SCOPED_TRACE (oversamplingOn ? "oversampling on" : "oversampling off");
        auto spikyLeft = prepared (oversamplingOn);
        auto spikyRight = prepared (oversamplingOn);

        for (auto* processor : { spikyLeft.get(), spikyRight.get() })
            setValue (*processor, ParamIds::ratio, 0.0f);

        run (*spikyLeft, { { Program::spiky, 0.1 }, { Program::dense, 0.1 } }, 40);
        run (*spikyRight, { { Program::dense, 0.1 }, { Program::spiky, 0.1 } }, 40);

        const auto& a = spikyLeft->subProcessor;
        const auto& b = spikyRight->subProcessor;

        // the two programs are reduced differently...
        EXPECT_GT (std::abs (a.getGainReductionLeft() - a.getGainReductionRight()), 0.08);

        // ...and each channel as its own program asks, whichever side it is on (the ratio's slow
        // random drift differs a little between instances)
        EXPECT_NEAR (a.getGainReductionRight(), b.getGainReductionLeft(), 0.02);
        EXPECT_NEAR (a.getGainReductionLeft(), b.getGainReductionRight(), 0.02);
    }
}
