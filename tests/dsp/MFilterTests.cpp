/*
 * Checks a two-section filter against JUCE's IIR designs and against other instances of itself.
 * Most tests set parameters, call prepare, run noise or a sine through in place and compare
 * samples or levels. The filter glides towards a new design, so tests that need the final response
 * let it run for tens of thousands of samples first. State persists between calls, and some tests
 * rely on that by running one filter twice.
 */
#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/MFilter.h"

#include <functional>

using namespace DspTestSignals;

namespace
{
constexpr double rate = 48000.0;

juce::dsp::ProcessSpec specAt (double sampleRate, juce::uint32 channels = 2)
{
    return { sampleRate, 512, channels };
}

/** Runs samples through one channel of a filter in blocks of 512. */
std::vector<double> runMono (MFilter& filter, std::vector<double> samples)
{
    // The last block is shorter when the length is no multiple of 512: 1300 samples would go in as
    // 512, 512 and 276.
    for (size_t start = 0; start < samples.size(); start += 512)
    {
        const auto length = std::min<size_t> (512, samples.size() - start);
        // The buffer refers to the samples of the by-value parameter, so the filter overwrites
        // this copy and the caller's input stays as it was.
        double* channels[] = { samples.data() + start };
        juce::AudioBuffer<double> view (channels, 1, (int) length);
        filter.process (view);
    }

    return samples;
}

struct DesignCase
{
    const char* name;
    juce::uint32 type;
    float frequency, q, gain;
    std::array<double, 6> (*reference) (double, float, float, float);
};

using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

// These wrappers give all six designs one signature, so that DesignCase can hold them as plain
// function pointers. Designs that take no gain leave that parameter unnamed.
std::array<double, 6> lowPass (double r, float f, float q, float) { return Designs::makeLowPass (r, f, q); }
std::array<double, 6> highPass (double r, float f, float q, float) { return Designs::makeHighPass (r, f, q); }
std::array<double, 6> peakFilter (double r, float f, float q, float g) { return Designs::makePeakFilter (r, f, q, g); }
std::array<double, 6> bandPass (double r, float f, float q, float) { return Designs::makeBandPass (r, f, q); }
std::array<double, 6> lowShelf (double r, float f, float q, float g) { return Designs::makeLowShelf (r, f, q, g); }
std::array<double, 6> highShelf (double r, float f, float q, float g) { return Designs::makeHighShelf (r, f, q, g); }
} // namespace

TEST (MFilter, StartsAsAWireAndGlidesToTheFrameworkDesign)
{
    const DesignCase cases[] = {
        { "low-pass", MFilter::lowPass, 1000.0f, 0.707f, 1.0f, lowPass },
        { "high-pass", MFilter::highPass, 200.0f, 1.2f, 1.0f, highPass },
        { "peak", MFilter::peak, 1000.0f, 1.0f, 2.0f, peakFilter },
        { "band-pass", MFilter::bandPass, 3000.0f, 2.0f, 1.0f, bandPass },
        { "low shelf", MFilter::lowShelf, 300.0f, 0.707f, 0.5f, lowShelf },
        { "high shelf", MFilter::highShelf, 5000.0f, 0.707f, 1.7f, highShelf },
    };

    const auto input = noise (48000 + 1024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        MFilter filter (c.type);
        filter.q[0] = c.q;
        filter.gain[0] = c.gain;
        filter.frequency[0] = c.frequency;
        // The parameters are set before prepare, yet the filter must still begin near unity: the
        // first four outputs have to lie within 0.01 of the input.
        filter.prepare (specAt (rate, 1));

        const auto output = runMono (filter, input);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (output[i], input[i], 0.01);

        juce::dsp::IIR::Filter<double> reference (new juce::dsp::IIR::Coefficients<double> (c.reference (rate, c.frequency, c.q, c.gain)));
        reference.prepare (specAt (rate, 1));
        double largestDifference = 0.0;

        for (size_t i = 0; i < input.size(); ++i)
        {
            // The reference runs from the first sample although only the last 1024 are compared,
            // so that both filters carry the same input history when the comparison starts.
            const auto expected = reference.processSample (input[i]);

            if (i >= 48000)
                largestDifference = std::max (largestDifference, std::abs (output[i] - expected));
        }

        EXPECT_LT (largestDifference, 1.0e-9);
    }
}

TEST (MFilter, AFrequencyChangeBetweenBlocksGlidesInsteadOfStepping)
{
    // a 3 kHz tone through a low-pass moved from 1 kHz to 2 kHz: about -19 dB before, -7.6 dB
    // after; the level is read over whole periods of 16 samples
    MFilter filter (MFilter::lowPass);
    filter.setFrequency (1000.0f, -1.0f);
    filter.prepare (specAt (rate, 1));

    const auto before = runMono (filter, sine (3000.0, rate, 48000));
    // 992 samples are 62 periods of 16, and the window ends 8 samples before the run does.
    const auto levelBefore = rms (before.data() + 47000, 992);

    filter.setFrequency (2000.0f, -1.0f);
    const auto after = runMono (filter, sine (3000.0, rate, 48000, 1.0, 48000));

    juce::dsp::IIR::Coefficients<double> target (Designs::makeLowPass (rate, 2000.0f, 0.707f));
    // The magnitude is the peak of a filtered unit sine, so dividing by the square root of 2 turns
    // it into an RMS level comparable with levelBefore.
    const auto levelTarget = target.getMagnitudeForFrequency (3000.0, rate) / std::sqrt (2.0);
    const auto levelAt = [&after] (int start)
    { return rms (after.data() + start, 64); };

    // The factor 3.8 is about 11.6 dB, the gap between the two levels. Right after the change the
    // level must stay below 1.1 times the old one. After 1000 samples it must lie between 1.5 and
    // about 3.4 times (0.9 of 3.8), which a step would exceed and an unchanged design would miss.
    EXPECT_NEAR (levelTarget / levelBefore, 3.8, 0.1);
    EXPECT_LT (levelAt (0), 1.1 * levelBefore);
    EXPECT_GT (levelAt (1000), 1.5 * levelBefore);
    EXPECT_LT (levelAt (1000), 0.9 * levelTarget);
    EXPECT_NEAR (rms (after.data() + 40000, 8000) / levelTarget, 1.0, 1.0e-3);
}

TEST (MFilter, FrequenciesAboveTheCapAreDesignedAtTheCap)
{
    struct Case
    {
        double sampleRate;
        float frequency, frequencyMod, expectedFrequency;
    };

    // The cap is 0.476 of the sample rate: 44100 gives 20991.6 and 48000 gives 22848. In the third
    // case the base frequency lies below the cap and the modulation carries it over. At 96000 the
    // cap would be 45696, so 30000 stays.
    const Case cases[] = {
        { 44100.0, 30000.0f, 0.0f, 20991.6f },
        { 48000.0, 25000.0f, 0.0f, 22848.0f },
        { 48000.0, 15000.0f, 1.0f, 22848.0f },
        { 96000.0, 30000.0f, 0.0f, 30000.0f },
    };

    const auto input = noise (4096);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);

        MFilter requested (MFilter::lowPass), expected (MFilter::lowPass);
        requested.frequency[0] = c.frequency;
        requested.frequencyMod[0] = c.frequencyMod;
        expected.frequency[0] = c.expectedFrequency;
        requested.prepare (specAt (c.sampleRate, 1));
        expected.prepare (specAt (c.sampleRate, 1));

        EXPECT_EQ (runMono (requested, input), runMono (expected, input));
    }
}

TEST (MFilter, SetFrequencyFillsInBothSections)
{
    struct Case
    {
        float f1, f2, expectedLeft, expectedRight;
    };

    // The first frequency is raised to at least 5, and a second one of zero or less then copies
    // that result: 0 and -1 become 5 and 5, while 100 and 0 become 100 and 100.
    const Case cases[] = {
        { 0.0f, -1.0f, 5.0f, 5.0f },
        { -20.0f, 300.0f, 5.0f, 300.0f },
        { 100.0f, -1.0f, 100.0f, 100.0f },
        { 100.0f, 0.0f, 100.0f, 100.0f },
        { 100.0f, 200.0f, 100.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        MFilter filter (MFilter::highPass);
        filter.setFrequency (c.f1, c.f2);
        EXPECT_EQ (filter.frequency[0], c.expectedLeft);
        EXPECT_EQ (filter.frequency[1], c.expectedRight);
    }
}

TEST (MFilter, PassesTheSignalUnchangedWithoutADesignOrWhenBypassed)
{
    struct Case
    {
        const char* name;
        juce::uint32 type;
        bool bypassed;
    };

    const Case cases[] = {
        { "type 0", 0, false },
        { "type 2", 2, false },
        { "type 6", 6, false },
        { "type 9", 9, false },
        { "bypassed low-pass", MFilter::lowPass, true },
    };

    const auto input = noise (2048);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        MFilter filter (c.type);
        filter.setBypassed (c.bypassed);
        filter.prepare (specAt (rate));
        auto buffer = bufferOf (input, 2);
        // The block holds 2048 samples although prepare was told 512. Processing the same buffer
        // twice, with a frequency change between, shows that a retune does not bring the filter in
        // either.
        filter.process (buffer);
        filter.setFrequency (2000.0f, 3000.0f);
        filter.process (buffer);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::vector<double> (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + 2048), input);
    }
}

TEST (MFilter, FiltersTheFirstTwoChannelsWithTheirOwnSectionsAndLeavesTheRest)
{
    const auto input = noise (4096);

    MFilter filter (MFilter::lowPass);
    filter.setFrequency (500.0f, 5000.0f);
    filter.prepare (specAt (rate, 3));

    auto buffer = bufferOf (input, 3);
    // The samples go in as one AudioBlock of 4096, while the mono references get buffers of 512,
    // so the exact comparison also requires a result that depends neither on block length nor on
    // the overload used.
    filter.process (juce::dsp::AudioBlock<double> (buffer));

    MFilter leftOnly (MFilter::lowPass), rightOnly (MFilter::lowPass);
    leftOnly.setFrequency (500.0f, -1.0f);
    rightOnly.setFrequency (5000.0f, -1.0f);
    leftOnly.prepare (specAt (rate, 1));
    rightOnly.prepare (specAt (rate, 1));

    const auto channel = [&buffer] (int c)
    { return std::vector<double> (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples()); };

    EXPECT_EQ (channel (0), runMono (leftOnly, input));
    EXPECT_EQ (channel (1), runMono (rightOnly, input));
    EXPECT_EQ (channel (2), input);
}

TEST (MFilter, FlushesTinyStatesToExactlyZero)
{
    struct Case
    {
        double level;
        bool tailExpected;
    };

    // Levels up to 3.0e-9 must leave nothing behind, while 1.0e-6 must still ring out, so flushing
    // may not cut off that tail.
    const Case cases[] = { { 1.0e-9, false }, { 3.0e-9, false }, { 1.0e-6, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);

        MFilter filter (MFilter::lowPass);
        filter.setFrequency (1000.0f, -1.0f);
        filter.prepare (specAt (rate, 1));

        // The output is dropped, as this run only charges the filter states. The tail then gets
        // zero input, so anything nonzero in it comes from those states.
        runMono (filter, std::vector<double> (48000, c.level));
        const auto tail = runMono (filter, std::vector<double> (512, 0.0));

        EXPECT_EQ (peak (tail.data(), 512) > 0.0, c.tailExpected);
    }
}

TEST (MFilter, EachSectionOfAPairGlidesWhileTheOtherHasSettled)
{
    // One side sweeps block by block, the other holds its design and settles: each side must
    // sound as it does alone, also while only one of them glides.
    struct Case
    {
        const char* name;
        juce::uint32 type;
        int movingSide;
    };

    const Case cases[] = {
        { "peak, left moves", MFilter::peak, 0 },
        { "peak, right moves", MFilter::peak, 1 },
        { "low-pass, left moves", MFilter::lowPass, 0 },
        { "low-pass, right moves", MFilter::lowPass, 1 },
    };

    // 1500 blocks of 32 are 48000 samples, the same settling time as in the comparison with the
    // framework designs.
    constexpr int blockSize = 32;
    constexpr int settleBlocks = 1500;
    constexpr int sweepBlocks = 300;
    constexpr float heldFrequency = 2500.0f;

    // Holds 600 Hz until settling ends, then rises by 10 Hz per block to 3590 Hz in the last one,
    // crossing the held 2500 Hz on the way.
    const auto sweptFrequency = [] (int block)
    { return block < settleBlocks ? 600.0f : 600.0f + 10.0f * (float) (block - settleBlocks); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Both solo filters run in mono and use section 0, even the one that stands for the right
        // side.
        MFilter pair (c.type), alone[] { MFilter (c.type), MFilter (c.type) };
        pair.gain[0] = pair.gain[1] = 2.0f;
        alone[0].gain[0] = alone[1].gain[0] = 2.0f;
        pair.prepare (specAt (rate));

        for (auto& filter : alone)
            filter.prepare (specAt (rate, 1));

        // a loud side and a quiet one
        const auto loud = noise ((settleBlocks + sweepBlocks) * blockSize, 7);
        auto quiet = noise ((settleBlocks + sweepBlocks) * blockSize, 8);

        for (auto& sample : quiet)
            sample *= 0.001;

        // The moving side gets the loud signal and the held side the quiet one, scaled down by 60
        // dB, so anything leaking out of the moving side would stand out in the held one.
        const std::vector<double>* inputs[] = { c.movingSide == 0 ? &loud : &quiet, c.movingSide == 0 ? &quiet : &loud };
        auto worst = 0.0;

        for (int block = 0; block < settleBlocks + sweepBlocks; ++block)
        {
            float frequencies[2];
            frequencies[c.movingSide] = sweptFrequency (block);
            frequencies[1 - c.movingSide] = heldFrequency;

            pair.setFrequency (frequencies[0], frequencies[1]);
            alone[0].setFrequency (frequencies[0], -1.0f);
            alone[1].setFrequency (frequencies[1], -1.0f);

            const auto offset = (size_t) block * blockSize;
            std::vector<double> pairOut[2], aloneOut[2];

            for (int side = 0; side < 2; ++side)
            {
                pairOut[side].assign (inputs[side]->begin() + (long) offset, inputs[side]->begin() + (long) (offset + blockSize));
                aloneOut[side] = pairOut[side];
            }

            double* pairChannels[] = { pairOut[0].data(), pairOut[1].data() };
            juce::AudioBuffer<double> pairBlock (pairChannels, 2, blockSize);
            pair.process (pairBlock);

            for (int side = 0; side < 2; ++side)
            {
                double* channel[] = { aloneOut[side].data() };
                juce::AudioBuffer<double> monoBlock (channel, 1, blockSize);
                alone[side].process (monoBlock);

                // Collects the largest deviation over both sides and all blocks, including the
                // opening stretch in which both sections still glide.
                for (int i = 0; i < blockSize; ++i)
                    worst = std::max (worst, std::abs (pairOut[side][(size_t) i] - aloneOut[side][(size_t) i]));
            }
        }

        EXPECT_LT (worst, 1.0e-12);
    }
}
