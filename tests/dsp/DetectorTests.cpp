#include <gtest/gtest.h>

#include "dsp/DspTestSignals.h"
#include "engine/dsp/EnvelopeDetector.h"
#include "engine/dsp/LevelDetector.h"

using namespace DspTestSignals;

namespace
{
juce::dsp::ProcessSpec specAt (double sampleRate, juce::uint32 channels = 2)
{
    return { sampleRate, 512, channels };
}

// One row of the shared table; time serves as the attack time and as the release time. Worked
// through for the first row: 2π × 1000 / 48000 / 10 is about 0.0131, and exp (-0.0131) is about
// 0.98700. The rows at 0.001 and 0.0009 sit on either side of the limit: the first still gives a
// tiny non-zero value, the second exactly 0.
struct CoefficientCase
{
    float speed;
    double sampleRate, time, expected;
};

// exp (-2π F / fs / t), or 0 below 0.001
const CoefficientCase coefficientCases[] = {
    { 1000.0f, 48000.0, 10.0, 0.9869953316576752 },
    { 100.0f, 44100.0, 1.0, 0.9858534308027079 },
    { 253.0f, 96000.0, 50.0, 0.999668878607227 },
    { 100.0f, 48000.0, 100.0, 0.9998691088730915 },
    { 1000.0f, 48000.0, 0.001, 1.4157457174676516e-57 },
    { 1000.0f, 48000.0, 0.0009, 0.0 },
    { 100.0f, 48000.0, 0.0, 0.0 },
};
} // namespace

TEST (EnvelopeDetector, CoefficientsFollowTheTimeRule)
{
    for (const auto& c : coefficientCases)
    {
        SCOPED_TRACE (testing::Message() << "F " << c.speed << " fs " << c.sampleRate << " t " << c.time);

        // Two detectors, each with only one of its times set, so that a mix-up of attack and
        // release shows. The fields are written before prepare, and no separate updateCoefficients
        // call follows: prepare has to derive the coefficients.
        EnvelopeDetector attackSide, releaseSide;
        attackSide.speed = releaseSide.speed = c.speed;
        attackSide.attackTime = c.time;
        releaseSide.releaseTime = c.time;
        attackSide.prepare (specAt (c.sampleRate));
        releaseSide.prepare (specAt (c.sampleRate));

        EXPECT_DOUBLE_EQ (attackSide.getAttackCoefficient(), c.expected);
        EXPECT_DOUBLE_EQ (releaseSide.getReleaseCoefficient(), c.expected);
    }
}

TEST (LevelDetector, CoefficientsFollowTheTimeRule)
{
    for (const auto& c : coefficientCases)
    {
        SCOPED_TRACE (testing::Message() << "F " << c.speed << " fs " << c.sampleRate << " t " << c.time);

        LevelDetector detector;
        detector.prepare (specAt (c.sampleRate, 1));
        detector.speed = c.speed;
        detector.attackTime = c.time;
        detector.releaseTime = c.time;
        // The fields were written after prepare, so this call has to bring the new speed and times
        // into the coefficients.
        detector.updateCoefficients();

        EXPECT_DOUBLE_EQ (detector.getAttackCoefficient(), c.expected);
        EXPECT_DOUBLE_EQ (detector.getReleaseCoefficient(), c.expected);
    }
}

TEST (EnvelopeDetector, FollowsEachChannelAndJumpsWithAZeroAttack)
{
    EnvelopeDetector detector;
    // Below the 0.001 limit, so the attack coefficient is 0 and a rising level is taken over
    // whole. The release time is left as it is.
    detector.attackTime = 0.0005;
    detector.prepare (specAt (48000.0));

    juce::AudioBuffer<double> input (2, 4), output (2, 4);
    const double left[] = { 0.2, -0.7, 0.9, 0.1 };
    const double right[] = { -0.5, -0.5, 0.25, -0.8 };
    input.copyFrom (0, 0, left, 4);
    input.copyFrom (1, 0, right, 4);

    juce::dsp::AudioBlock<double> in (input), out (output);
    detector.process (juce::dsp::ProcessContextNonReplacing<double> (in, out));

    // rising inputs are taken at once; the slow release barely moves in one sample
    EXPECT_EQ (output.getSample (0, 0), 0.2);
    // The input is -0.7: the detector follows the magnitude, not the signed sample.
    EXPECT_EQ (output.getSample (0, 1), 0.7);
    EXPECT_EQ (output.getSample (0, 2), 0.9);
    EXPECT_NEAR (output.getSample (0, 3), 0.9, 0.001);
    EXPECT_EQ (output.getSample (1, 0), 0.5);
    EXPECT_EQ (output.getSample (1, 1), 0.5);
    EXPECT_NEAR (output.getSample (1, 2), 0.5, 0.001);
    EXPECT_EQ (output.getSample (1, 3), 0.8);

    // Bypassed, the output must equal the input with its signs, so -0.7 comes back as -0.7 and not
    // as the level 0.7.
    juce::dsp::ProcessContextNonReplacing<double> bypassed (in, out);
    bypassed.isBypassed = true;
    detector.process (bypassed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (output.getSample (c, i), input.getSample (c, i));
}

TEST (EnvelopeDetector, AutomaticTimesComeFromTheCrestFactor)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing; length is constexpr and can be used without a capture.
        std::vector<double> (*signal)();
        bool autoAttack, autoRelease;
        float attackFactor, releaseFactor;
        double expectedAttack, expectedRelease, relativeTolerance;
    };

    // Three seconds at 48 kHz, to give the running crest measurement time to settle.
    constexpr int length = 3 * 48000;
    const auto sineWave = []
    { return sine (1000.0, 48000.0, length, 0.5); };
    const auto squareWave = []
    {
        auto s = sine (1000.0, 48000.0, length, 1.0, 1);
        for (auto& x : s)
            x = x >= 0.0 ? 0.5 : -0.5;
        return s;
    };
    const auto silence = []
    { return std::vector<double> (length, 0.0); };

    // The crest here is peak² over mean square: for the sine 0.25 / 0.125 = 2, for the square wave
    // 1. The expected times fit 200 × factor / crest for the attack and 1998 × factor / crest for
    // the release, so the sine at 0.9 gives 90 and 899.1. In the attack-only row the release has
    // to stay at 100, a value the test never sets.
    const Case cases[] = {
        // a sampled sine reads a crest a little under 2, hence the looser tolerance
        { "sine, crest 2", sineWave, true, true, 0.9f, 0.9f, 90.0, 899.1, 1.5e-3 },
        { "square, crest 1", squareWave, true, true, 0.9f, 0.9f, 180.0, 1798.2, 1.0e-7 },
        { "sine, other factors", sineWave, true, true, 0.45f, 1.8f, 45.0, 1798.2, 1.5e-3 },
        { "sine, attack only", sineWave, true, false, 0.9f, 0.9f, 90.0, 100.0, 1.5e-3 },
        { "silence", silence, true, true, 0.9f, 0.9f, 0.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        EnvelopeDetector detector;
        detector.autoAttack = c.autoAttack;
        detector.autoRelease = c.autoRelease;
        detector.autoAttackFactor = c.attackFactor;
        detector.autoReleaseFactor = c.releaseFactor;
        detector.prepare (specAt (48000.0));

        const auto samples = c.signal();

        // Feeds blocks of 512 as a host would. 144000 samples make 281 full blocks and a last one
        // of 128, which std::min keeps inside the vector.
        for (int start = 0; start < length; start += 512)
            detector.updateAutoTimes (samples.data() + start, std::min (512, length - start));

        // The tolerance scales with the expected time, so for silence it is 0 and the times must
        // be exactly 0.
        EXPECT_NEAR (detector.attackTime, c.expectedAttack, c.expectedAttack * c.relativeTolerance);
        EXPECT_NEAR (detector.releaseTime, c.expectedRelease, c.expectedRelease * c.relativeTolerance);

        if (c.expectedAttack == 0.0)
        {
            EXPECT_EQ (detector.getAttackCoefficient(), 0.0);
        }
    }
}

TEST (LevelDetector, SettlesAtTheLevelOfItsMode)
{
    struct Case
    {
        const char* name;
        int meanSquare;
        bool alternating;
        double expected;
    };

    // With alternating signs a follower that averaged the signed samples would settle near 0
    // instead of 0.5. The mean-square rows expect 0.5 and not 0.25, so the root is taken before
    // the level is returned.
    const Case cases[] = {
        { "mean square, constant 0.5", 1, false, 0.5 },
        { "mean square, alternating 0.5", 1, true, 0.5 },
        { "peak, alternating 0.5", 0, true, 0.5 },
        { "peak, constant 0.5", 2, false, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LevelDetector detector;
        detector.meanSquare = c.meanSquare;
        detector.prepare (specAt (48000.0, 1));

        double level = 0.0;

        // One second of signal, of which only the last level is checked.
        for (int i = 0; i < 48000; ++i)
            level = detector.processSample (c.alternating && (i % 2) != 0 ? -0.5 : 0.5);

        EXPECT_NEAR (level, c.expected, 1.0e-6);
    }
}

TEST (EnvelopeDetector, AnAnalysisThatOverflowedStartsAgainAtTheNextBlock)
{
    // a finite sample so large that its square is infinite
    const auto huge = sine (1000.0, 48000.0, 512, 1.0e200);
    const auto program = sine (1000.0, 48000.0, 48000, 0.5);

    for (const auto paired : { false, true })
    {
        SCOPED_TRACE (paired ? "two detectors side by side" : "one detector");
        EnvelopeDetector overflowed[2], fresh[2];

        for (auto* detectors : { overflowed, fresh })
        {
            for (int c = 0; c < 2; ++c)
            {
                detectors[c].autoAttack = detectors[c].autoRelease = true;
                detectors[c].prepare (specAt (48000.0));
            }
        }

        const auto analyse = [paired] (EnvelopeDetector* detectors, const double* samples, int length)
        {
            if (paired)
            {
                EnvelopeDetector::updateAutoTimes (detectors[0], detectors[1], samples, samples, length);
            }
            else
            {
                detectors[0].updateAutoTimes (samples, length);
                detectors[1].updateAutoTimes (samples, length);
            }
        };

        analyse (overflowed, huge.data(), 512);

        for (int start = 0; start < (int) program.size(); start += 512)
            for (auto* detectors : { overflowed, fresh })
                analyse (detectors, program.data() + start, std::min (512, (int) program.size() - start));

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (overflowed[c].attackTime, fresh[c].attackTime) << "detector " << c;
            EXPECT_EQ (overflowed[c].releaseTime, fresh[c].releaseTime) << "detector " << c;
            EXPECT_GT (overflowed[c].releaseTime, 800.0) << "detector " << c;
        }
    }
}
