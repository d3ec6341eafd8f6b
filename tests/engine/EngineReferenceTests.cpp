#include "engine/dsp/RandomPercent.h"
#include "engine/dsp/SimdDispatch.h"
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
//
// A second set moves the knobs and switches while the render runs, so the glides and the work
// that a change hands to the audio thread are compared too: single moves at block boundaries and
// inside blocks (the host then splits its block there), continuous sweeps, every block size and
// oversampling kind, and a signal quiet on one side and hot on the other, which moves the band
// stage of one channel only.
namespace
{
constexpr double sampleTolerance = 1.0e-6;
constexpr double gainReductionTolerance = 1.0e-4;
constexpr int storedSampleStride = 32;
constexpr int renderBlocks = 32;
constexpr std::int64_t randomSeed = 20261227;

const juce::File referenceFile = juce::File (MARVOLT_REFERENCE_DIR).getChildFile ("engine-renders.bin");
const juce::File automationReferenceFile = juce::File (MARVOLT_REFERENCE_DIR).getChildFile ("engine-automation.bin");

enum class Signal
{
    program, ///< pink-ish noise with a low sine, loud then 20 dB quieter
    silence,
    step,    ///< silence, then a constant 0.5
    unequal, ///< the program 40 dB quieter on the left than on the right
};

/** A parameter change at a sample position of the render. */
struct Move
{
    int sample;
    const juce::String* id;
    float value;
};

struct Case
{
    std::string name;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::vector<std::pair<const juce::String*, float>> settings {};
    Signal signal = Signal::program;
    double levelDb = -18.0;     ///< RMS of the loud part
    std::vector<Move> moves {}; ///< in the order of their samples
    bool splitAtMoves = false;  ///< a move inside a block splits it there, as sample-exact hosts do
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

std::vector<Move> settingsForOversampling (int osType)
{
    if (osType < 0)
        return {};

    return { { 0, &ParamIds::oversampling, 1.0f }, { 0, &ParamIds::oversamplingType, (float) osType } };
}

/** Every knob and switch moved once, one after the other; every second move lands inside a block. */
std::vector<Move> singleMoves (int blockSize, int osType)
{
    using namespace ParamIds;
    const std::vector<std::pair<const juce::String*, float>> changes = {
        { &inputGain, 9.0f },
        { &attack, -80.0f },
        { &release, 70.0f },
        { &ratio, 5.0f },
        { &scHpf, 6.0f },
        { &mix, 40.0f },
        { &outputGain, -5.0f },
        { &hammerSwitch, 1.0f },
        { &subSwitch, 1.0f },
        { osType < 0 ? &oversampling : &oversamplingType, osType < 0 ? 1.0f : (float) ((osType + 1) % 3) },
        { &phaseFlip, 1.0f },
        { &sideChain, 1.0f },
        { &ratio, 1.0f },
        { &bypass, 1.0f },
        { &hammerSwitch, 0.0f },
        { &bypass, 0.0f },
        { osType < 0 ? &oversamplingType : &oversampling, osType < 0 ? 2.0f : 0.0f },
    };

    auto moves = settingsForOversampling (osType);

    for (size_t k = 0; k < changes.size(); ++k)
    {
        const auto planned = 900 + (int) k * 900;
        const auto sample = (k % 2) == 0 ? planned / blockSize * blockSize : planned + 37;
        moves.push_back ({ sample, changes[k].first, changes[k].second });
    }

    return moves;
}

/** The knobs swept all the time, each at its own pace, a new value every 97 samples; the
    switches flip now and then.
*/
std::vector<Move> sweeps (int osType, int totalSamples)
{
    using namespace ParamIds;
    auto moves = settingsForOversampling (osType);

    for (int sample = 97, step = 1; sample < totalSamples; sample += 97, ++step)
    {
        const auto wave = [step] (double period)
        { return (float) std::sin (juce::MathConstants<double>::twoPi * step / period); };

        moves.push_back ({ sample, &inputGain, 6.0f * wave (40.0) });
        moves.push_back ({ sample, &outputGain, -4.0f * wave (55.0) });
        moves.push_back ({ sample, &attack, 100.0f * wave (31.0) });
        moves.push_back ({ sample, &release, -100.0f * wave (47.0) });
        moves.push_back ({ sample, &mix, 50.0f + 50.0f * wave (62.0) });
        moves.push_back ({ sample, &ratio, (float) std::round (3.0f + 3.0f * wave (29.0)) });
        moves.push_back ({ sample, &scHpf, (float) std::round (4.5f + 4.5f * wave (37.0)) });

        if (step % 23 == 0)
        {
            moves.push_back ({ sample, &hammerSwitch, (float) ((step / 23) % 2) });
            moves.push_back ({ sample, &subSwitch, (float) ((step / 46) % 2) });
        }

        if (osType >= 0 && step % 50 == 0)
            moves.push_back ({ sample, &oversamplingType, (float) ((osType + step / 50) % 3) });
    }

    return moves;
}

std::vector<Case> automationCases()
{
    std::vector<Case> cases;
    const auto totalSamples = renderBlocks * 512;

    for (const auto blockSize : { 64, 300, 512 })
    {
        for (int osType = -1; osType < 3; ++osType)
        {
            const auto where = juce::String (blockSize) + "-sample blocks, " + (osType < 0 ? juce::String ("off") : "OS Type " + juce::String (osType));
            cases.push_back ({ ("single moves, " + where).toStdString(), 48000.0, blockSize, {}, Signal::program, -18.0, singleMoves (blockSize, osType), true });
            cases.push_back ({ ("sweeps, " + where).toStdString(), 48000.0, blockSize, {}, Signal::program, -18.0, sweeps (osType, totalSamples), blockSize == 300 });
            cases.push_back ({ ("unequal channels, sweeps, " + where).toStdString(), 48000.0, blockSize, {}, Signal::unequal, 0.0, sweeps (osType, totalSamples), blockSize == 300 });
        }

        cases.push_back ({ ("unequal channels, still, " + juce::String (blockSize) + "-sample blocks").toStdString(), 48000.0, blockSize, {}, Signal::unequal, 0.0 });
        cases.push_back ({ ("unequal channels, single moves, " + juce::String (blockSize) + "-sample blocks, OS Type 1").toStdString(), 48000.0, blockSize, {}, Signal::unequal, 0.0, singleMoves (blockSize, 1), true });
    }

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
            const auto side = (signal == Signal::unequal && (c % 2) == 0) ? 0.01 : 1.0;
            frame[c] = side * level * (2.2 * smoothed[c] + 0.8 * tone);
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

/** Processes one host block, applying the moves that fall before its end: at its start, or
    where they lie when the case splits blocks at moves.
*/
using SetValue = std::function<void (const juce::String&, float)>;

void processWithMoves (PluginProcessor& processor, const Case& c, const SetValue& setValue, juce::AudioBuffer<double>& buffer, int blockStart, size_t& nextMove)
{
    juce::MidiBuffer midi;
    const auto blockEnd = blockStart + buffer.getNumSamples();
    auto start = blockStart;

    while (start < blockEnd)
    {
        while (nextMove < c.moves.size() && c.moves[nextMove].sample <= (c.splitAtMoves ? start : blockEnd - 1))
        {
            const auto& move = c.moves[nextMove++];
            setValue (*move.id, move.value);
        }

        auto end = blockEnd;

        if (c.splitAtMoves && nextMove < c.moves.size())
            end = juce::jmin (blockEnd, c.moves[nextMove].sample);

        renderClock = 1000u + (std::uint32_t) ((double) start * 1000.0 / c.sampleRate);
        juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start - blockStart, end - start);
        processor.processBlock (piece, midi);
        start = end;
    }
}

Render render (PluginProcessor& processor, const Case& c, const SetValue& setValue)
{
    const auto totalSamples = renderBlocks * 512;
    SignalSource source (c.signal, c.levelDb, totalSamples);
    juce::AudioBuffer<double> buffer (4, c.blockSize);
    Render result;
    std::vector<double> channels[2];
    size_t nextMove = 0;

    for (int done = 0; done < totalSamples; done += c.blockSize)
    {
        source.fill (buffer);
        processWithMoves (processor, c, setValue, buffer, done, nextMove);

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
        auto result = render (*processor, c, [&processor] (const juce::String& id, float value)
                              { setValue (*processor, id, value); });

        MillisecondClock::setSource (nullptr);
        return result;
    }

    void compareWithStored (const std::vector<Case>& cases, const juce::File& file)
    {
        if (juce::SystemStats::getEnvironmentVariable ("MARVOLT_WRITE_REFERENCES", {}).isNotEmpty())
        {
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream out (file);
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

            GTEST_SKIP() << "stored new references in " << file.getFullPathName();
        }

        juce::FileInputStream in (file);
        ASSERT_TRUE (in.openedOk()) << file.getFullPathName();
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
};

TEST_F (EngineReference, RendersMatchTheStoredOnesForEveryBranch)
{
    compareWithStored (referenceCases(), referenceFile);
}

TEST_F (EngineReference, RendersMatchTheStoredOnesWhileKnobsMove)
{
    compareWithStored (automationCases(), automationReferenceFile);
}

// on a CPU with wider vectors the other versions of the hot loops must sound the same
TEST_F (EngineReference, RendersOfThePlainVectorPathsMatchTheStoredOnes)
{
    if (juce::SystemStats::getEnvironmentVariable ("MARVOLT_WRITE_REFERENCES", {}).isNotEmpty())
        GTEST_SKIP();

    SimdDispatch::avx2Allowed = false;
    compareWithStored (referenceCases(), referenceFile);
    compareWithStored (automationCases(), automationReferenceFile);
    SimdDispatch::avx2Allowed = true;
}
