#include "engine/dsp/RandomPercent.h"
#include "helpers/ProcessorTest.h"
#include "platform/MillisecondClock.h"
#include "plugin/Identifiers.h"

// The whole engine against renders stored from an earlier, plainer version of it, for settings
// that reach every branch of the chain. Faster code must sound the same: no output sample may
// move by more than 1e-6 and no gain-reduction value by more than 1e-4 dB.
//
// The renders are stored sparsely to keep them small: every 32nd output sample, and per block
// the sum and the sum of squares of each output channel and the three gain-reduction values.
// Run with MARVOLT_WRITE_REFERENCES=1 to store new ones (only after a deliberate change of the
// sound).
namespace
{
constexpr double sampleTolerance = 1.0e-6;
constexpr double gainReductionTolerance = 1.0e-4;
constexpr int storedSampleStride = 32;
constexpr int renderBlocks = 32;
constexpr std::int64_t randomSeed = 20261227;

const juce::File referenceFile = juce::File (MARVOLT_REFERENCE_DIR).getChildFile ("engine-renders.bin");

enum class Signal
{
    program, ///< pink-ish noise with a low sine, loud then 20 dB quieter
    silence,
    step, ///< silence, then a constant 0.5
};

struct Case
{
    std::string name;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::vector<std::pair<const juce::String*, float>> settings {};
    Signal signal = Signal::program;
    double levelDb = -18.0; ///< RMS of the loud part
};

std::vector<Case> referenceCases()
{
    using namespace ParamIds;
    std::vector<Case> cases;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto rateName = juce::String (rate / 1000.0, 1) + " kHz";
        cases.push_back ({ ("off at " + rateName).toStdString(), rate, 512, {} });

        for (int type = 0; type < 3; ++type)
            cases.push_back ({ ("OS Type " + juce::String (type) + " at " + rateName).toStdString(), rate, 512, { { &oversampling, 1.0f }, { &oversamplingType, (float) type } } });
    }

    for (int step = 0; step <= 6; ++step)
        cases.push_back ({ ("ratio step " + juce::String (step)).toStdString(), 48000.0, 512, { { &ratio, (float) step } } });

    for (int step = 1; step <= 9; ++step)
        cases.push_back ({ ("Sc/HPF step " + juce::String (step)).toStdString(), 48000.0, 512, { { &scHpf, (float) step } } });

    const std::vector<Case> others = {
        { "external side chain", 48000.0, 512, { { &sideChain, 1.0f } } },
        { "external side chain, OS Type 2", 48000.0, 512, { { &sideChain, 1.0f }, { &oversampling, 1.0f }, { &oversamplingType, 2.0f } } },
        { "Sub SW", 48000.0, 512, { { &subSwitch, 1.0f } } },
        { "Hammer SW", 48000.0, 512, { { &hammerSwitch, 1.0f } } },
        { "Hammer SW, OS Type 1", 48000.0, 512, { { &hammerSwitch, 1.0f }, { &oversampling, 1.0f }, { &oversamplingType, 1.0f } } },
        { "fastest attack", 48000.0, 512, { { &attack, -100.0f } } },
        { "slowest attack", 48000.0, 512, { { &attack, 100.0f } } },
        { "fastest release", 48000.0, 512, { { &release, -100.0f } } },
        { "slowest release", 48000.0, 512, { { &release, 100.0f } } },
        { "Mix 50", 48000.0, 512, { { &mix, 50.0f } } },
        { "Mix 100, OS Type 0", 48000.0, 512, { { &mix, 100.0f }, { &oversampling, 1.0f }, { &oversamplingType, 0.0f } } },
        { "Phase Flip", 48000.0, 512, { { &phaseFlip, 1.0f } } },
        { "IN +12 and Out -6", 48000.0, 512, { { &inputGain, 12.0f }, { &outputGain, -6.0f } } },
        { "Bypass, OS Type 1", 48000.0, 512, { { &bypass, 1.0f }, { &oversampling, 1.0f }, { &oversamplingType, 1.0f } } },
        { "below the threshold", 48000.0, 512, {}, Signal::program, -45.0 },
        { "around the threshold", 48000.0, 512, {}, Signal::program, -28.0 },
        { "far above the threshold", 48000.0, 512, { { &ratio, 6.0f } }, Signal::program, 0.0 },
        { "far above the threshold, OS Type 2", 48000.0, 512, { { &ratio, 6.0f }, { &oversampling, 1.0f }, { &oversamplingType, 2.0f } }, Signal::program, 0.0 },
        { "silence", 48000.0, 512, {}, Signal::silence },
        { "silence, OS Type 0", 48000.0, 512, { { &oversampling, 1.0f }, { &oversamplingType, 0.0f } }, Signal::silence },
        { "step", 48000.0, 512, {}, Signal::step },
        { "step, OS Type 1", 48000.0, 512, { { &oversampling, 1.0f }, { &oversamplingType, 1.0f } }, Signal::step },
        { "64-sample blocks", 48000.0, 64, {} },
        { "64-sample blocks, OS Type 2", 48000.0, 64, { { &oversampling, 1.0f }, { &oversamplingType, 2.0f } } },
        { "300-sample blocks, OS Type 0", 48000.0, 300, { { &oversampling, 1.0f }, { &oversamplingType, 0.0f } } },
    };

    cases.insert (cases.end(), others.begin(), others.end());
    return cases;
}

/** Fills the main input (channels 0, 1) and the side-chain input (2, 3) of one block. */
class SignalSource
{
public:
    SignalSource (Signal kind, double levelDb, int totalSamples)
        : signal (kind)
        , gain (std::pow (10.0, levelDb / 20.0))
        , loudLength (totalSamples * 2 / 5)
    {
    }

    void fill (juce::AudioBuffer<double>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto frame = next();

            for (int c = 0; c < 4; ++c)
                buffer.setSample (c, i, frame[(size_t) c]);
        }
    }

private:
    std::array<double, 4> next()
    {
        std::array<double, 4> frame {};

        if (signal == Signal::silence)
            return frame;

        if (signal == Signal::step)
        {
            const auto value = position >= 4000 ? 0.5 : 0.0;
            frame.fill (value);
            return frame;
        }

        // a little pinker than white: each channel through a one-pole low-pass
        const auto level = position < loudLength ? gain : gain * 0.1;

        for (size_t c = 0; c < 4; ++c)
        {
            smoothed[c] = 0.7 * smoothed[c] + 0.3 * (random.nextDouble() * 2.0 - 1.0);
            const auto tone = std::sin (0.0131 * (double) position + (double) c);
            frame[c] = level * (2.2 * smoothed[c] + 0.8 * tone);
        }

        return frame;
    }

    Signal signal;
    double gain;
    int loudLength;
    int position = 0;
    juce::Random random { 77 };
    std::array<double, 4> smoothed {};
};

/** What is stored of a render. */
struct Render
{
    std::vector<double> storedSamples;  ///< every 32nd sample of channel 0, then of channel 1
    std::vector<double> blockSums;      ///< per block: sum and sum of squares of channels 0 and 1
    std::vector<double> gainReductions; ///< per block: left, right and display
};

std::atomic<std::uint32_t> renderClock { 0 };

std::uint32_t readRenderClock() noexcept { return renderClock.load(); }

Render render (PluginProcessor& processor, const Case& c)
{
    const auto totalSamples = renderBlocks * 512;
    SignalSource source (c.signal, c.levelDb, totalSamples);
    juce::AudioBuffer<double> buffer (4, c.blockSize);
    juce::MidiBuffer midi;
    Render result;
    std::vector<double> channels[2];

    for (int done = 0; done < totalSamples; done += c.blockSize)
    {
        renderClock = 1000u + (std::uint32_t) ((double) done * 1000.0 / c.sampleRate);
        source.fill (buffer);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            double sum = 0.0, squares = 0.0;

            for (int i = 0; i < c.blockSize; ++i)
            {
                const auto x = buffer.getSample (ch, i);
                channels[ch].push_back (x);
                sum += x;
                squares += x * x;
            }

            result.blockSums.push_back (sum);
            result.blockSums.push_back (squares);
        }

        result.gainReductions.push_back (processor.subProcessor.getGainReductionLeft());
        result.gainReductions.push_back (processor.subProcessor.getGainReductionRight());
        result.gainReductions.push_back (processor.subProcessor.getGainReductionDisplay());
    }

    for (const auto& channel : channels)
        for (size_t i = 0; i < channel.size(); i += storedSampleStride)
            result.storedSamples.push_back (channel[i]);

    return result;
}

void writeValues (juce::OutputStream& out, const std::vector<double>& values)
{
    out.writeInt ((int) values.size());

    for (const auto v : values)
        out.writeDouble (v);
}

std::vector<double> readValues (juce::InputStream& in)
{
    std::vector<double> values ((size_t) juce::jmax (0, in.readInt()));

    for (auto& v : values)
        v = in.readDouble();

    return values;
}

void expectWithin (const std::vector<double>& actual, const std::vector<double>& expected, double tolerance, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    auto worst = 0.0;
    size_t worstIndex = 0;

    for (size_t i = 0; i < actual.size(); ++i)
    {
        const auto difference = std::abs (actual[i] - expected[i]);

        // a NaN must fail as well
        if (! (difference <= worst))
        {
            worst = std::isnan (difference) ? std::numeric_limits<double>::infinity() : difference;
            worstIndex = i;
        }
    }

    EXPECT_LE (worst, tolerance) << what << " at index " << worstIndex << ": " << actual[worstIndex] << " instead of " << expected[worstIndex];
}
} // namespace

class EngineReference : public ProcessorTest
{
protected:
    Render renderCase (const Case& c)
    {
        MillisecondClock::setSource (readRenderClock);
        renderClock = 1000u;

        // the colour units draw their levels while the processor is built and prepared
        seedRandomPercent (randomSeed);
        auto processor = makeProcessor();

        for (const auto& [id, value] : c.settings)
            setValue (*processor, *id, value);

        processor->prepareToPlay (c.sampleRate, c.blockSize);
        auto result = render (*processor, c);

        MillisecondClock::setSource (nullptr);
        return result;
    }
};

TEST_F (EngineReference, RendersMatchTheStoredOnesForEveryBranch)
{
    const auto cases = referenceCases();

    if (juce::SystemStats::getEnvironmentVariable ("MARVOLT_WRITE_REFERENCES", {}).isNotEmpty())
    {
        referenceFile.getParentDirectory().createDirectory();
        referenceFile.deleteFile();
        juce::FileOutputStream out (referenceFile);
        ASSERT_TRUE (out.openedOk());
        out.writeInt ((int) cases.size());

        for (const auto& c : cases)
        {
            const auto result = renderCase (c);
            out.writeString (juce::String (c.name));
            writeValues (out, result.storedSamples);
            writeValues (out, result.blockSums);
            writeValues (out, result.gainReductions);
        }

        GTEST_SKIP() << "stored new references in " << referenceFile.getFullPathName();
    }

    juce::FileInputStream in (referenceFile);
    ASSERT_TRUE (in.openedOk()) << referenceFile.getFullPathName();
    ASSERT_EQ (in.readInt(), (int) cases.size());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (in.readString(), juce::String (c.name));
        const auto storedSamples = readValues (in);
        const auto blockSums = readValues (in);
        const auto gainReductions = readValues (in);

        const auto result = renderCase (c);
        expectWithin (result.storedSamples, storedSamples, sampleTolerance, "output sample");
        // a sum of a block's samples moves by at most the block length times the sample tolerance
        expectWithin (result.blockSums, blockSums, sampleTolerance * 512.0 * 2.0, "block sum");
        expectWithin (result.gainReductions, gainReductions, gainReductionTolerance, "gain reduction");
    }
}
