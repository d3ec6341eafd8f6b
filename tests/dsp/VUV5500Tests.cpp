/*
 * Checks the VUV5500 unit by what it does to signals: sines give its steady gain, which is
 * compared with a filter formula or with decibel values, impulses show how its states die away,
 * and a block run is compared with a run sample by sample. Settings are plain fields, and the
 * coefficients must be brought up to date after they change, through prepare or
 * updateCoefficients. Drift is tested by calling the timer callback directly, so no test waits for
 * a timer.
 */
#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/SubProcessor.h"
#include "engine/dsp/VUV5500.h"

#include <complex>

using namespace DspTestSignals;

namespace
{
constexpr double rate = 48000.0;

/** Steady-state gain of a unit for a sine, read over whole periods after a settling second. */
double steadyGain (VUV5500<double>& unit, double frequency)
{
    // Two seconds of signal. The probes are whole numbers of hertz, so the last second holds whole
    // periods, such as 18 at 18 Hz, and its RMS has no leftover part of a period.
    auto buffer = bufferOf (sine (frequency, rate, 96000), 1);

    // 96000 is 187 blocks of 512 plus 256 samples, so the last block is shorter; none exceeds the
    // prepared 512.
    for (int start = 0; start < 96000; start += 512)
    {
        // Refers to the samples of the buffer from start on without copying them, so the unit's
        // output lands in the buffer that is measured below.
        juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 1, start, std::min (512, 96000 - start));
        unit.process (block);
    }

    return rms (buffer.getReadPointer (0) + 48000, 48000) / std::sqrt (0.5);
}

/** The units as the dynamics core sets them up. */
void setUpTxtr (VUV5500<double>& unit) { SubProcessor::setUpTextureColour (unit, { rate, 512, 2 }); }
void setUpTxhp (VUV5500<double>& unit) { SubProcessor::setUpHighPassColour (unit, { rate, 512, 2 }); }
} // namespace

TEST (VUV5500, ModesMixTheStateVariableOutputs)
{
    // reference: the analog state-variable filter at the prewarped frequency ratio, which the
    // topology-preserving form matches exactly in steady state
    struct Case
    {
        int mode;
        double levelBase, probe;
        // Comes last with a default, so that only the row for the disabled unit has to name it.
        bool enabled = true;
    };

    // Mode 7 has no case of its own in the switch below and must behave like mode 5. The negative
    // levels reach the second divisor of that branch.
    const Case cases[] = {
        { 0, 0.5, 1200.0 },
        { 0, 0.5, 6000.0 },
        { 1, 0.5, 1200.0 },
        { 1, 0.5, 300.0 },
        { 2, 0.5, 1200.0 },
        { 2, 0.5, 6000.0 },
        { 3, 0.5, 300.0 },
        { 3, 0.5, 1200.0 },
        { 4, 0.5, 1200.0 },
        { 4, 0.5, 6000.0 },
        { 5, 0.5, 1200.0 },
        { 5, 0.5, 300.0 },
        { 7, 0.5, 1200.0 },
        { 5, -0.6, 1200.0 },
        { 5, -0.6, 6000.0 },
        { 4, 0.5, 1200.0, false },
    };

    const double centre = 1200.0, q = 2.0, dry = 0.8;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " level " << c.levelBase << " at " << c.probe << " Hz");

        VUV5500<double> unit ("probe");
        unit.mode = c.mode;
        unit.enabled = c.enabled;
        unit.frequency = centre;
        unit.q = q;
        unit.dryGain = dry;
        unit.levelBase = c.levelBase;
        // Called once the fields hold this case's values, as is prepare; no separate
        // updateCoefficients call is then needed.
        unit.driftStep();
        unit.prepare ({ rate, 512, 1 });

        // At the centre r is 1, so s is j and den is j / 2 for a q of 2; lp, bp and hp then all
        // have magnitude 2.
        const auto r = std::tan (juce::MathConstants<double>::pi * c.probe / rate) / std::tan (juce::MathConstants<double>::pi * centre / rate);
        const std::complex<double> s (0.0, r);
        const auto den = s * s + s / q + 1.0;
        const auto lp = 1.0 / den, bp = s / den, hp = s * s / den;
        const auto l = c.levelBase;

        std::complex<double> expected;

        switch (c.mode)
        {
            case 0:
                expected = l * lp;
                break;
            case 1:
                expected = l * hp;
                break;
            case 2:
                expected = l * lp / q + dry;
                break;
            case 3:
                expected = l * hp / q + dry;
                break;
            case 4:
                expected = l * bp;
                break;
            default:
                // A negative level is divided by three times q. At the centre bp is 2, so level
                // 0.5 gives 0.8 + 0.5 = 1.3, while level -0.6 gives 0.8 - 0.2 = 0.6.
                expected = dry + l * bp / (l >= 0.0 ? q : 3.0 * q);
                break;
        }

        // A disabled unit must pass the signal at unity gain, whatever its mode, level and dry
        // gain.
        if (! c.enabled)
            expected = 1.0;

        // The parts are summed as complex numbers before the magnitude is taken, because dry and
        // filtered signal are not in phase away from the centre.
        EXPECT_NEAR (steadyGain (unit, c.probe), std::abs (expected), 1.0e-4);
    }
}

TEST (VUV5500, ColouringUnitsShapeTheSignalAsVoiced)
{
    struct Case
    {
        const char* name;
        void (*setUp) (VUV5500<double>&);
        double probe, expectedDb, toleranceDb;
    };

    // 7.52 dB is a gain of about 2.377, hence a level near 1.377. A level 1.6 per cent higher
    // would give about 7.60 dB, still within the 0.09 allowed.
    const Case cases[] = {
        { "TXTR at 18 Hz: (1 + L) times the input", setUpTxtr, 18.0, 7.52, 0.09 },
        { "TXTR at 1 kHz", setUpTxtr, 1000.0, 0.0, 0.01 },
        { "TXHP at 1 kHz", setUpTxhp, 1000.0, 0.0, 0.01 },
        { "TXHP at 10 Hz", setUpTxhp, 10.0, -15.36, 0.02 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        VUV5500<double> unit (c.name);
        c.setUp (unit);

        EXPECT_NEAR (toDecibels (steadyGain (unit, c.probe)), c.expectedDb, c.toleranceDb);
    }

    // Measured against the level this unit really holds, which allows a much tighter tolerance
    // than the fixed decibel value above.
    VUV5500<double> txtr ("TXTR");
    setUpTxtr (txtr);
    EXPECT_NEAR (steadyGain (txtr, 18.0), 1.0 + txtr.getLevel(), 1.0e-4);
}

TEST (VUV5500, LevelDriftsUpwardsByAtMostTheDriftAmount)
{
    struct Case
    {
        double levelBase, driftAmount;
    };

    // The drift amount is a percentage of the base: 1.377 with 1.6 may rise to just below 1.399.
    const Case cases[] = { { 1.377, 0.0 }, { 1.0, 0.0 }, { 1.377, 1.6 }, { 1.0, 0.1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "base " << c.levelBase << " drift " << c.driftAmount);

        VUV5500<double> unit ("drift");
        unit.levelBase = c.levelBase;
        unit.driftAmount = c.driftAmount;
        double lowest = 1.0e9, highest = -1.0e9;

        for (int i = 0; i < 2000; ++i)
        {
            unit.timerCallback (unit.timerId);
            lowest = std::min (lowest, unit.getLevel());
            highest = std::max (highest, unit.getLevel());
        }

        // Without drift the level must equal the base exactly, not just nearly.
        if (c.driftAmount == 0.0)
        {
            EXPECT_EQ (lowest, c.levelBase);
            EXPECT_EQ (highest, c.levelBase);
        }
        else
        {
            EXPECT_GE (lowest, c.levelBase);
            EXPECT_LT (highest, c.levelBase * (1.0 + c.driftAmount / 100.0));
            // The steps must also use the range: for 1.377 and 1.6 the spread has to exceed about
            // 0.0198 of the possible 0.0220.
            EXPECT_GT (highest - lowest, 0.9 * c.levelBase * c.driftAmount / 100.0);
        }

        const auto before = unit.getLevel();
        // A callback with another timer's id must leave the level alone.
        unit.timerCallback (unit.timerId + 1);
        EXPECT_EQ (unit.getLevel(), before);
    }
}

TEST (VUV5500, DriftTimerRunsFromConstructionWithTheSetInterval)
{
    VUV5500<double> unit ("timer");
    EXPECT_TRUE (unit.isTimerRunning (unit.timerId));
    EXPECT_EQ (unit.getTimerInterval (unit.timerId), 10000);

    setUpTxtr (unit);
    EXPECT_EQ (unit.getTimerInterval (unit.timerId), 30);
}

TEST (VUV5500, SilenceDecaysTheStatesToExactlyZero)
{
    for (auto setUp : { setUpTxtr, setUpTxhp })
    {
        VUV5500<double> unit ("decay");
        setUp (unit);

        juce::AudioBuffer<double> block (2, 512);
        block.clear();
        // Opposite signs give the channels mirrored states, so negative tails have to reach zero
        // as well.
        block.setSample (0, 0, 1.0);
        block.setSample (1, 0, -1.0);
        unit.process (block);
        // Shows that the impulse still rings at the end of its block, so the zeros expected later
        // mean something.
        EXPECT_NE (block.getSample (0, 511), 0.0);

        // one second of silence leaves a tail far below the flush level, but not below the
        // smallest double: only the flush makes it exactly zero
        for (int i = 0; i < 94; ++i)
        {
            // process writes its output into the block, so without this the tail would be fed back
            // in as input.
            block.clear();
            unit.process (block);
        }

        block.clear();
        unit.process (block);

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (peak (block.getReadPointer (c), 512), 0.0);
    }
}

TEST (VUV5500, ABlockOfTwoChannelsEqualsTickingEachSampleInEveryMode)
{
    const auto left = noise (1500, 3);
    const auto right = sine (18.0, 48000.0, 1500, 0.7);

    for (int mode = 0; mode <= 6; ++mode)
    {
        SCOPED_TRACE (mode);
        VUV5500<double> byBlock ("TXTR"), bySample ("TXTR");

        for (auto* unit : { &byBlock, &bySample })
        {
            unit->mode = mode;
            unit->prepare ({ 48000.0, 1500, 2 });
            unit->frequency = 18.0;
            unit->q = 1.41;
            unit->dryGain = 0.9;
            // The fields were changed after prepare, so the coefficients must be recomputed here.
            unit->updateCoefficients();
        }

        juce::AudioBuffer<double> buffer (2, 1500);
        std::copy (left.begin(), left.end(), buffer.getWritePointer (0));
        std::copy (right.begin(), right.end(), buffer.getWritePointer (1));
        byBlock.process (buffer);

        for (int i = 0; i < 1500; ++i)
        {
            // Equality is exact, so both paths must do the same arithmetic. Ticking the channels
            // in turn also shows that each keeps its own state.
            ASSERT_EQ (buffer.getSample (0, i), bySample.tick (0, left[(size_t) i])) << i;
            ASSERT_EQ (buffer.getSample (1, i), bySample.tick (1, right[(size_t) i])) << i;
        }
    }
}
