/*
 * Drives the dynamics core from outside and checks its side-chain filters, compressor settings,
 * oversampling, latency, meters and behaviour under threads. makeCore prepares a core and applies
 * its settings; from then on setParameter stores a value, which reaches the processing units
 * through applyPendingSettings or the next process call. SineSource supplies tones whose phase
 * runs on from block to block, runSine sends them through the whole core, and sideChainLevelDb
 * through the side-chain path alone. Tests that compare output samples exactly keep the level far
 * below the threshold, so that neither gain reduction nor random drift shows.
 */
#include <gtest/gtest.h>

#include "engine/dsp/SubProcessor.h"
#include "helpers/AllocationCounter.h"

#include <thread>

namespace
{
// Also the largest block the cores are prepared for; some tests send longer ones.
constexpr int blockSize = 512;

struct CoreSetup
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    bool oversampling = false;
    int oversamplingType = 0;
    bool subSwitch = true; // the colouring units drift at random; most tests leave them out
};

/** A dynamics core set up the way the processor does it: prepared, then the second ratio
        and high-pass tables selected, then the settings.
    */
std::unique_ptr<SubProcessor> makeCore (const CoreSetup& setup = {}, const juce::String& name = SubProcessor::engineName)
{
    auto core = std::make_unique<SubProcessor> (name);
    core->prepare ({ setup.sampleRate, (juce::uint32) blockSize, (juce::uint32) setup.numChannels });
    core->setParameter (SubProcessor::oversamplingOn, setup.oversampling ? 1.0f : 0.0f);
    core->setParameter (SubProcessor::oversamplingType, (float) setup.oversamplingType);
    core->setParameter (SubProcessor::subSwitch, setup.subSwitch ? 1.0f : 0.0f);
    core->setParameter (SubProcessor::ratioTableSelect, 1.0f);
    core->setParameter (SubProcessor::hpfTableSelect, 1.0f);
    // Hands the stored settings to the units now, so that a test can read them back without
    // running a block.
    core->applyPendingSettings();
    return core;
}

/** Sets the four settings that the processor derives from the Ratio parameter. */
void setRatioStep (SubProcessor& core, int step)
{
    core.setParameter (SubProcessor::ratioIndex, (float) step);
    core.setParameter (SubProcessor::kneeControl, (float) step);
    // Maps steps 0 ... 6 onto 0 ... 10: step 3 gives 5.
    core.setParameter (SubProcessor::detectorControl, (float) step * 10.0f / 6.0f);
}

/** A sine of the given peak amplitude on every channel, continuing across calls. */
struct SineSource
{
    double frequency, amplitude, sampleRate;
    // Samples handed out so far. A copy of the source taken before a run therefore replays the
    // same tone from the same phase.
    juce::int64 position = 0;

    void fill (juce::AudioBuffer<double>& buffer)
    {
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, amplitude * std::sin (w * (double) (position + i)));

        position += buffer.getNumSamples();
    }
};

/** Runs numBlocks blocks of a sine as main input and side chain; returns the last output. */
juce::AudioBuffer<double> runSine (SubProcessor& core, int numChannels, SineSource& source, int numBlocks)
{
    juce::AudioBuffer<double> main (numChannels, blockSize), side (numChannels, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        source.fill (main);
        // Copied anew for each block, because process writes its output into main; the flag keeps
        // the memory already allocated.
        side.makeCopyOf (main, true);
        core.process (main, side);
    }

    return main;
}

/** The RMS in dB of the side-chain path's output for a sine, after its filters settled. */
double sideChainLevelDb (SubProcessor& core, double frequency, double sampleRate)
{
    // Each call starts a new source at phase 0 and reads the first channel of the last of 200
    // blocks, about 2.1 s in at 48 kHz. Two fresh cores with equal settings therefore give exactly
    // equal levels, which lets the callers compare without a tolerance.
    SineSource source { frequency, 0.01, sampleRate };
    juce::AudioBuffer<double> side (2, blockSize);

    for (int block = 0; block < 200; ++block)
    {
        source.fill (side);
        core.processSideChain (juce::dsp::AudioBlock<double> (side));
    }

    return juce::Decibels::gainToDecibels (side.getRMSLevel (0, 0, blockSize), -200.0);
}
} // namespace

//==============================================================================
TEST (SubProcessor, KneeAndDetectorSpeedFollowTheRatioStep)
{
    struct Case
    {
        int step;
        double knee;
        float speed;
    };

    auto core = makeCore();

    // The cases lie on straight lines: the knee is 12 - 2 × step, and the speed is 100 + 15.3 ×
    // the detector control, so step 3 with control 5 gives 176.5. Both detectors must get the same
    // speed.
    for (auto c : { Case { 0, 12.0, 100.0f }, Case { 3, 6.0, 176.5f }, Case { 6, 0.0, 253.0f } })
    {
        setRatioStep (*core, c.step);
        core->applyPendingSettings();

        EXPECT_NEAR (core->getCompressor().knee, c.knee, 1.0e-6) << "step " << c.step;
        EXPECT_NEAR (core->getCompressor().detectors[0].speed, c.speed, 1.0e-3f) << "step " << c.step;
        EXPECT_NEAR (core->getCompressor().detectors[1].speed, c.speed, 1.0e-3f) << "step " << c.step;
    }
}

TEST (SubProcessor, AttackAndReleaseScaleTheAutomaticTimes)
{
    auto core = makeCore();
    core->setParameter (SubProcessor::attack, 2.0f);
    core->setParameter (SubProcessor::release, 0.05f);
    core->applyPendingSettings();

    // The settings arrive multiplied by 0.9: attack 2.0 becomes 1.8 and release 0.05 becomes
    // 0.045. They are factors on the automatic times, so the automatic flags must stay on.
    for (auto& detector : core->getCompressor().detectors)
    {
        EXPECT_FLOAT_EQ (detector.autoAttackFactor, 1.8f);
        EXPECT_FLOAT_EQ (detector.autoReleaseFactor, 0.045f);
        EXPECT_TRUE (detector.autoAttack);
        EXPECT_TRUE (detector.autoRelease);
    }

    // None of the settings made here is the threshold; -14 dB is what the core holds on its own.
    EXPECT_EQ (core->getCompressor().threshold, -14.0);
}

TEST (SubProcessor, SideChainHighPassFollowsStepAndTable)
{
    struct Case
    {
        float table, step, frequency;
    };

    // One core serves all the cases, so each also checks that the filters are designed again after
    // the previous choice. Step 3 tells the tables apart (25.34 against 30.757 Hz), while step 0
    // gives 5 Hz in both.
    auto core = makeCore();

    for (auto c : { Case { 1.0f, 0.0f, 5.0f }, Case { 1.0f, 3.0f, 25.34f }, Case { 0.0f, 3.0f, 30.757f }, Case { 1.0f, 9.0f, 373.696f }, Case { 0.0f, 0.0f, 5.0f } })
    {
        core->setParameter (SubProcessor::hpfTableSelect, c.table);
        core->setParameter (SubProcessor::hpfIndex, c.step);
        core->applyPendingSettings();

        EXPECT_EQ (core->getSideChainHighPass().frequency[0], c.frequency) << c.table << " " << c.step;
        EXPECT_EQ (core->getSideChainHighPass().frequency[1], c.frequency) << c.table << " " << c.step;
    }
}

TEST (SubProcessor, SideChainHighPassRunsFromStepOneWhileEnabled)
{
    struct Case
    {
        float step;
        int enabled;
    };

    const auto sideChainOf = [] (Case c)
    {
        // A new core for each case, so that no filter state from an earlier one enters the level.
        auto core = makeCore();
        core->setParameter (SubProcessor::hpfIndex, c.step);
        core->setSideChainHighPassEnabled (c.enabled);
        core->applyPendingSettings();
        return sideChainLevelDb (*core, 15.0, 48000.0);
    };

    // Step 3 with the control disabled gives the level without the high-pass, the base line for
    // the other cases.
    const auto skipped = sideChainOf ({ 3.0f, 0 });

    // step 0 is designed at 5 Hz but does not run; a disabled control does not run either
    EXPECT_EQ (sideChainOf ({ 0.0f, 1 }), skipped);
    EXPECT_EQ (sideChainOf ({ 0.0f, 0 }), skipped);

    // step 3 (25.34 Hz) takes a 15 Hz tone down
    EXPECT_LT (sideChainOf ({ 3.0f, 1 }), skipped - 3.0);
}

TEST (SubProcessor, HammerDipsTheSideChainAround700HzAndLiftsTheTop)
{
    struct Case
    {
        double frequency, lowestDb, highestDb;
    };

    // The two cores differ only in the hammer setting, so the difference of their levels is its
    // effect alone; the rest of the side-chain path cancels out.
    auto plain = makeCore();
    auto hammered = makeCore();
    hammered->setParameter (SubProcessor::hammer, 1.0f);
    hammered->applyPendingSettings();

    for (auto c : { Case { 639.0, -1.3, -0.9 }, Case { 757.0, -1.3, -0.9 }, Case { 10080.0, 1.0, 1.4 }, Case { 100.0, -0.1, 0.0 } })
    {
        const auto change = sideChainLevelDb (*hammered, c.frequency, 48000.0) - sideChainLevelDb (*plain, c.frequency, 48000.0);
        EXPECT_GE (change, c.lowestDb) << c.frequency << " Hz";
        EXPECT_LE (change, c.highestDb) << c.frequency << " Hz";
    }
}

TEST (SubProcessor, SideChainIsTheSumOfThreePathsWhereThePeaksAreFlat)
{
    // 9.54 dB above the input, less the tiny 45 Hz shelf, plus the 9 kHz low shelf's +4.63 dB
    auto core = makeCore();
    // 9.54 dB is a factor of 3, three equal paths added. The input reads -43.01 dB (0.01 / √2), so
    // the result should be near -28.84 dB.
    EXPECT_NEAR (sideChainLevelDb (*core, 200.0, 48000.0) - juce::Decibels::gainToDecibels (0.01 / std::sqrt (2.0)), 9.54 + 4.63, 0.1);
}

TEST (SubProcessor, HammerLeavesTheMainSignalAlone)
{
    for (float hammerSwitch : { 0.0f, 1.0f })
    {
        auto core = makeCore();
        core->setParameter (SubProcessor::hammer, hammerSwitch);

        // far below the threshold: the compressor's gain is exactly 1
        SineSource source { 700.0, 0.001, 48000.0 };
        // Copied before runSine moves the source on, so it still starts at sample 0.
        SineSource reference = source;
        const auto output = runSine (*core, 2, source, 20);

        juce::AudioBuffer<double> expected (2, blockSize);

        // Filled as often as the core was fed, so that only the 20th block remains, samples 9728
        // ... 10239, the one that runSine returned.
        for (int block = 0; block < 20; ++block)
            reference.fill (expected);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (output.getSample (0, i), expected.getSample (0, i)) << i;
    }
}

TEST (SubProcessor, DynamicHighPassFollowsTheSideChainFrom20To50Hz)
{
    struct Case
    {
        double amplitude;
        float cutoff;
    };

    // after the 131 Hz high-pass and the 20 Hz low-pass a 60 Hz tone keeps about 2 %, so 200
    // reads well above -3 dBFS
    for (auto c : { Case { 0.0, 20.0f }, Case { 200.0, 50.0f } })
    {
        // Silence must leave the cutoff at its lower end, and the loud tone must push it to its
        // upper end. The loud case works out as 2 % of 200 = 4, about +12 dBFS.
        auto core = makeCore();
        SineSource source { 60.0, c.amplitude, 48000.0 };
        juce::AudioBuffer<double> side (2, blockSize);

        for (int block = 0; block < 100; ++block)
        {
            source.fill (side);
            core->processSideChain (juce::dsp::AudioBlock<double> (side));
        }

        EXPECT_EQ (core->getDynamicHighPass().frequency[0], c.cutoff) << c.amplitude;
        EXPECT_EQ (core->getDynamicHighPass().frequency[1], c.cutoff) << c.amplitude;
    }
}

//==============================================================================
TEST (SubProcessor, OversamplingRunsTheDynamicsAtTheCallbackRate)
{
    struct Case
    {
        double sampleRate;
        bool on;
        int type;
        double dynamicsRate;
        float latency;
    };

    // The dynamics run at the callback rate times a factor: 1 when off, whatever the type; 2 for
    // types 0 and 1; for type 2 it is 8 at 44.1 and 48 kHz but 4 at 96 kHz (4 × 96000 = 384000).
    // The latency is counted in samples at the callback rate and changes with type and rate.
    for (auto c : { Case { 48000.0, false, 2, 48000.0, 0.0f },
                    Case { 48000.0, true, 0, 96000.0, 20.0f },
                    Case { 48000.0, true, 1, 96000.0, 49.0f },
                    Case { 48000.0, true, 2, 384000.0, 64.0f },
                    Case { 44100.0, true, 2, 352800.0, 64.0f },
                    Case { 96000.0, true, 2, 384000.0, 59.0f } })
    {
        auto core = makeCore ({ c.sampleRate, 2, c.on, c.type });

        EXPECT_EQ (core->getSideChainHighPass().sampleRate, c.dynamicsRate) << c.on << " " << c.type << " at " << c.sampleRate;
        EXPECT_EQ (core->getDynamicHighPass().sampleRate, c.dynamicsRate) << c.on << " " << c.type << " at " << c.sampleRate;
        EXPECT_EQ (core->getLatencySamples(), c.latency) << c.on << " " << c.type << " at " << c.sampleRate;
        EXPECT_EQ (core->getOversampler().delayLines[0]->getDelay (0), (double) c.latency);
        EXPECT_EQ (core->getOversampler().delayLines[1]->getDelay (1), (double) c.latency);
    }
}

TEST (SubProcessor, LatencyIsKnownAtOnceAndReachesTheDelayLinesWithTheNextBlock)
{
    auto core = makeCore ({ 44100.0, 2, false, 0 });
    EXPECT_EQ (core->getLatencySamples(), 0.0f);

    // OS Type while off changes nothing
    core->setParameter (SubProcessor::oversamplingType, 2.0f);
    EXPECT_EQ (core->getLatencySamples(), 0.0f);

    // The type stored above counts from here on: type 2 means 64 samples. The getter answers at
    // once, while the delay line keeps 0 until process takes over the settings.
    core->setParameter (SubProcessor::oversamplingOn, 1.0f);
    EXPECT_EQ (core->getLatencySamples(), 64.0f);
    EXPECT_EQ (core->getOversampler().delayLines[0]->getDelay (0), 0.0);

    juce::AudioBuffer<double> main (2, blockSize), side (2, blockSize);
    main.clear();
    side.clear();
    core->process (main, side);
    EXPECT_EQ (core->getOversampler().delayLines[0]->getDelay (0), 64.0);

    core->setParameter (SubProcessor::oversamplingOn, 0.0f);
    EXPECT_EQ (core->getLatencySamples(), 0.0f);
}

TEST (SubProcessor, OversampledPathCompressesLikeTheBasePath)
{
    // The last setup runs type 2 with a single channel, so the oversampled path is also checked in
    // mono.
    for (auto setup : { CoreSetup { 48000.0, 2, false, 0 }, CoreSetup { 48000.0, 2, true, 0 }, CoreSetup { 48000.0, 2, true, 1 }, CoreSetup { 48000.0, 2, true, 2 }, CoreSetup { 48000.0, 1, true, 2 } })
    {
        auto core = makeCore (setup);
        setRatioStep (*core, 6);
        SineSource source { 1000.0, 1.0, setup.sampleRate };
        const auto output = runSine (*core, setup.numChannels, source, 100);

        // a 0 dBFS tone is pulled down by many dB, whichever path runs
        EXPECT_GT (core->getGainReductionLeft(), 10.0) << setup.oversampling << " " << setup.oversamplingType;
        // A peak of 0.5 is about 6 dB below the input's 1.0. The meter alone would not show that
        // the reduction reaches the output.
        EXPECT_LT (output.getMagnitude (0, 0, blockSize), 0.5) << setup.oversampling << " " << setup.oversamplingType;
    }
}

//==============================================================================
TEST (SubProcessor, GainReductionRestsAtMinus50AfterPreparation)
{
    auto core = makeCore();
    EXPECT_EQ (core->getGainReductionLeft(), -50.0);
    EXPECT_EQ (core->getGainReductionRight(), -50.0);
    EXPECT_EQ (core->getGainReductionDisplay(), -50.0);

    // Without prepare the display still holds 0, so the resting value of -50 comes from
    // preparation and not from the constructor.
    SubProcessor fresh (SubProcessor::engineName);
    EXPECT_EQ (fresh.getGainReductionDisplay(), 0.0);
}

TEST (SubProcessor, GainReductionRisesAtOnceAndFallsGradually)
{
    auto core = makeCore();
    setRatioStep (*core, 6);

    SineSource loud { 1000.0, 1.0, 48000.0 };
    // One block lasts 10.7 ms at 48 kHz; more than 5 dB of reduction must show by its end.
    runSine (*core, 2, loud, 1);
    const auto first = core->getGainReductionLeft();
    EXPECT_GT (first, 5.0);

    runSine (*core, 2, loud, 50);
    const auto held = core->getGainReductionDisplay();
    EXPECT_NEAR (held, core->getGainReductionLeft(), 1.0e-9); // linked channels reduce alike

    // silence: the ramp advances before it takes its new target, so the shown value starts to
    // fall with the second block, by at most that block's share of the 0.4 s glide
    SineSource silence { 1000.0, 0.0, 48000.0 };
    runSine (*core, 2, silence, 2);
    // One block is 512 of the glide's 19200 samples, or 2.67 % of the way towards 0: from 20 dB
    // the display may not be below 19.47 dB.
    EXPECT_GE (core->getGainReductionDisplay(), held * (1.0 - (double) blockSize / (0.4 * 48000.0)) - 1.0e-9);
    EXPECT_LT (core->getGainReductionDisplay(), held);

    // 400 blocks are about 4.3 s, more than ten times the glide, so hardly anything of the old
    // reduction may remain.
    runSine (*core, 2, silence, 400);
    EXPECT_LT (core->getGainReductionDisplay(), 0.5);
}

TEST (SubProcessor, MonoInputShowsTheFirstChannel)
{
    for (bool oversampling : { false, true })
    {
        auto core = makeCore ({ 48000.0, 1, oversampling, 2 });
        setRatioStep (*core, 6);
        SineSource loud { 1000.0, 1.0, 48000.0 };
        runSine (*core, 1, loud, 50);

        EXPECT_GT (core->getGainReductionLeft(), 10.0) << oversampling;
        // With one channel the display must equal the left value exactly; a mean with the right
        // one, which reads 0, would show only half of it.
        EXPECT_EQ (core->getGainReductionDisplay(), core->getGainReductionLeft()) << oversampling;
        EXPECT_EQ (core->getGainReductionRight(), 0.0) << oversampling; // no second channel to reduce
    }
}

//==============================================================================
TEST (SubProcessor, RatioComesFromTheSelectedTableWithASmallUpwardDrift)
{
    struct Case
    {
        juce::String name;
        float table;
        int step;
        double ratio;
    };

    // The core's name takes part in the choice of table: with table 1 and step 2 the engine name
    // gives 4.854099, but "another" gives 2.0.
    for (auto c : { Case { SubProcessor::engineName, 1.0f, 2, 4.854099 },
                    Case { SubProcessor::engineName, 0.0f, 2, 4.23606 },
                    Case { "PROCESSOR1", 1.0f, 6, 51.776 },
                    Case { "another", 1.0f, 2, 2.0 } })
    {
        auto core = makeCore ({}, c.name);
        EXPECT_EQ (core->getCompressor().ratio, 1.0); // until the first block's drift step

        core->setParameter (SubProcessor::ratioTableSelect, c.table);
        setRatioStep (*core, c.step);
        SineSource silence { 1000.0, 0.0, 48000.0 };
        // One block of silence both takes over the settings stored above and performs a drift
        // step, without which the ratio would still read 1.
        runSine (*core, 2, silence, 1);

        // The drift is random, so only a range can be checked: for 4.854099 the ratio must stay
        // below 4.858953, 0.1 % above. The lower bound leaves room for single-precision rounding.
        EXPECT_GE (core->getCompressor().ratio, (double) (float) c.ratio * 0.99999) << c.name << " " << c.step;
        EXPECT_LT (core->getCompressor().ratio, c.ratio * 1.001) << c.name << " " << c.step;
    }
}

TEST (SubProcessor, SubSwitchTakesTheColouringUnitsOut)
{
    for (bool subSwitch : { true, false })
    {
        auto core = makeCore ({ 48000.0, 2, false, 0, subSwitch });

        // 18.75 Hz: one period is exactly five blocks, so their RMS is the tone's
        SineSource source { 18.75, 0.001, 48000.0 };
        auto reference = source;
        juce::AudioBuffer<double> output (2, 5 * blockSize), input (2, 5 * blockSize);

        for (int run = 0; run < 40; ++run)
        {
            for (int block = 0; block < 5; ++block)
            {
                // Fed block by block because runSine returns only its last block; five of them are
                // joined into one period of 2560 samples. Each run overwrites the one before, so
                // the 40th remains, after about 2.1 s of settling.
                const auto last = runSine (*core, 2, source, 1);
                output.copyFrom (0, block * blockSize, last, 0, 0, blockSize);
            }
        }

        // Ends on the same period as the output, since the copy began at the same position.
        for (int run = 0; run < 40; ++run)
            reference.fill (input);

        // The change is exactly 0 dB only if both levels are equal to the last bit, which the
        // first case demands. The second expects the two units together: 7.5 - 6.8 = 0.7 dB.
        const auto changeDb = juce::Decibels::gainToDecibels (output.getRMSLevel (0, 0, output.getNumSamples()) / input.getRMSLevel (0, 0, input.getNumSamples()));

        // "TXTR" lifts the tone by about 7.5 dB, "TXHP" takes about 6.8 dB back this far below
        // its 22.99 Hz corner
        if (subSwitch)
            EXPECT_EQ (changeDb, 0.0);
        else
            EXPECT_NEAR (changeDb, 0.7, 0.3);
    }
}

//==============================================================================
// Hosts split blocks at automation points and end renders with a short block; neither may
// reset the oversampler, its delay lines or the filters.
TEST (SubProcessor, BlockLengthDoesNotChangeTheOutput)
{
    for (int type : { 0, 1, 2 })
    {
        // quiet enough that the compressor's gain is exactly 1, so the random drift cannot show
        auto reference = makeCore ({ 48000.0, 2, true, type });
        // Separate cores, since the oversampler, delay lines and filters carry state from block to
        // block and each run must begin fresh.
        auto varied = makeCore ({ 48000.0, 2, true, type });
        SineSource source { 440.0, 0.01, 48000.0 };

        juce::AudioBuffer<double> signal (2, 6000);
        source.fill (signal);

        const auto run = [&signal] (SubProcessor& core, std::vector<int> lengths)
        {
            juce::AudioBuffer<double> output (2, signal.getNumSamples());

            for (int start = 0, index = 0; start < signal.getNumSamples(); ++index)
            {
                // The list of lengths repeats until the signal is used up, and the last block is
                // cut to fit: in the varied run 5964 samples are done when the entry 2000 comes
                // round again, so it shrinks to 36.
                const auto length = juce::jmin (lengths[(size_t) index % lengths.size()], signal.getNumSamples() - start);
                juce::AudioBuffer<double> main (2, length), side (2, length);

                for (int channel = 0; channel < 2; ++channel)
                    main.copyFrom (channel, 0, signal, channel, start, length);

                side.makeCopyOf (main);
                core.process (main, side);

                for (int channel = 0; channel < 2; ++channel)
                    output.copyFrom (channel, start, main, channel, 0, length);

                start += length;
            }

            return output;
        };

        const auto expected = run (*reference, { blockSize });
        // 2000 is longer than the 512 samples the core was prepared for, so blocks beyond the
        // announced size are covered along with very short ones.
        const auto actual = run (*varied, { 100, blockSize, 1, 37, 2000, 7 });

        // ASSERT_DOUBLE_EQ allows 4 units in the last place, so another split may change the
        // rounding of a sample but nothing more.
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_DOUBLE_EQ (actual.getSample (0, i), expected.getSample (0, i)) << "type " << type << " sample " << i;
    }
}

TEST (SubProcessor, ProcessingAndSettingsDoNotAllocate)
{
    auto core = makeCore ({ 48000.0, 2, true, 0, false });
    // Allocated before the counting starts, and long enough for the longest block used below, 4 ×
    // 512 samples.
    juce::AudioBuffer<double> main (2, 4 * blockSize), side (2, 4 * blockSize);
    SineSource source { 440.0, 0.8, 48000.0 };
    source.fill (main);
    side.makeCopyOf (main);

    // Counts from here on, so preparing the core and filling the buffers stay outside.
    AllocationCounter::ScopedCount count;

    for (int step = 0; step < 12; ++step)
    {
        // The type repeats every 3 steps and the switch is off in every 4th, so the 12 steps meet
        // each type both on and off: off at steps 3, 7 and 11, with types 0, 1 and 2.
        core->setParameter (SubProcessor::oversamplingType, (float) (step % 3));
        core->setParameter (SubProcessor::oversamplingOn, step % 4 == 3 ? 0.0f : 1.0f);
        core->setParameter (SubProcessor::hammer, (float) (step % 2));
        core->setParameter (SubProcessor::hpfIndex, (float) (step % 10));
        core->setParameter (SubProcessor::hpfTableSelect, (float) (step % 2));
        core->setParameter (SubProcessor::attack, 0.05f + 0.1f * (float) step);
        core->setParameter (SubProcessor::release, 2.0f - 0.1f * (float) step);
        setRatioStep (*core, step % 7);

        for (int length : { blockSize, 1, 100, 4 * blockSize, 33 })
        {
            // Refers to main's memory instead of copying it, so the shorter block needs no
            // allocation of its own. The process call below also takes over the settings stored
            // above, which puts the redesign of the filters inside the count.
            juce::AudioBuffer<double> mainBlock (main.getArrayOfWritePointers(), 2, 0, length);
            core->process (mainBlock, side);
            core->getOversampler().delayLines[0]->process (mainBlock);
            juce::ignoreUnused (core->getLatencySamples(), core->getGainReductionDisplay());
        }
    }

    EXPECT_EQ (count.allocations(), 0u);
}

// One thread changes every setting that redesigns or re-prepares units, without pause, and asks
// for the latency and the meters, while another processes blocks: only the hand-over crosses.
TEST (SubProcessorConcurrency, SettingsChangeWhileBlocksRun)
{
    // The last value, subSwitch false, keeps the colouring units in the signal path, so they run
    // during the changes too.
    auto core = makeCore ({ 48000.0, 2, true, 0, false });
    std::atomic<bool> running { true };
    std::atomic<int> reads { 0 };

    std::thread writer ([&]
                        {
                            // Each listed setting steps through 0, 1 and 2 from pass to pass:
                            // index 7 gets 1, 2 and 0 for n = 0, 1 and 2.
                            const int indices[] = { 2, 6, 7, 8, 10, 11, 12, 13, 14, 0, 1, 5, 17 };

                            for (int n = 0; running.load(); ++n)
                            {
                                for (auto index : indices)
                                    core->setParameter (index, (float) ((n + index) % 3));

                                // The values depend on timing, so they are only held against wide
                                // limits, which the resting meter value of -50 also meets. The
                                // count proves afterwards that the writer completed at least one
                                // pass.
                                if (core->getLatencySamples() >= 0.0f && core->getGainReductionDisplay() > -100.0)
                                    ++reads;
                            } });

    juce::AudioBuffer<double> main (2, blockSize), side (2, blockSize);
    SineSource source { 440.0, 0.8, 48000.0 };

    for (int block = 0; block < 300; ++block)
    {
        source.fill (main);
        side.makeCopyOf (main, true);
        core->process (main, side);
        core->getOversampler().delayLines[0]->process (main);
    }

    // Must come before join, or the writer would loop forever and the test would never end.
    running = false;
    writer.join();

    EXPECT_GT (reads.load(), 0);

    // The exact output depends on when each setting arrived, so the test asks only for finite
    // samples.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (main.getSample (0, i)));
}
