#pragma once

#include "engine/dsp/DetectorBallistics.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** A single-channel level follower with separate attack and release. In mean-square mode it
    follows x² and returns the root, so it reads RMS; otherwise it follows |x|. Its state is
    kept in single precision, which sets how closely it settles.

    The owner writes the settings below, then calls updateCoefficients().
*/
class LevelDetector
{
public:
    //==============================================================================
    LevelDetector();

    /** Sets the rate, recomputes the coefficients and clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Recomputes the attack and release coefficients from speed and the two times. */
    void updateCoefficients() noexcept;

    /** Clears the state. */
    void reset() noexcept { state = 0.0f; }

    /** Clears a state that has overflowed: it is single precision, and the square of a
        double sample can be far larger. Audio thread, noexcept.
    */
    void resetIfNotFinite() noexcept
    {
        if (! std::isfinite (state))
            reset();
    }

    //==============================================================================
    /** One step; returns the level (the root of the mean square in mean-square mode).
        Audio thread, noexcept.
    */
    double processSample (double x) noexcept
    {
        const auto isMeanSquare = meanSquare == 1;
        const auto r = isMeanSquare ? x * x : std::abs (x);
        const auto s = (double) state;
        const auto coefficient = r > s ? attackCoeff : releaseCoeff;
        state = (float) ((s - r) * coefficient + r);
        return isMeanSquare ? std::sqrt ((double) state) : (double) state;
    }

    /** Steps through a block and returns the level after its last sample (0 for an empty
        block with a cleared state). The same as processSample on each sample, without working
        out the levels that nobody reads. Audio thread, noexcept.
    */
    double processBlock (const double* samples, int numSamples) noexcept
    {
        const auto isMeanSquare = meanSquare == 1;
        auto s = state;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto r = isMeanSquare ? x * x : std::abs (x);
            const auto previous = (double) s;
            const auto coefficient = r > previous ? attackCoeff : releaseCoeff;
            s = (float) ((previous - r) * coefficient + r);
        }

        state = s;
        return isMeanSquare ? std::sqrt ((double) state) : (double) state;
    }

    /** first.processBlock (firstSamples) and second.processBlock (secondSamples), both
        followers side by side in one register where they are in the same mode: the same
        arithmetic, so the same states. Audio thread, noexcept.
    */
    static void processPair (LevelDetector& first, LevelDetector& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept;

    /** The level the state gives: what processSample and processBlock return. */
    double level() const noexcept { return meanSquare == 1 ? std::sqrt ((double) state) : (double) state; }

    /** The followed value (the mean square in mean-square mode). */
    float getState() const noexcept { return state; }

    //==============================================================================
    double getAttackCoefficient() const noexcept { return attackCoeff; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }

    //==============================================================================
    // Settings, written by the owner.
    float speed = 1000.0f; ///< the speed factor F of the time rule: 1000 gives milliseconds
    double attackTime = 1.0;
    double releaseTime = 100.0;
    int meanSquare = 1; ///< 1: follow x² and return the root; any other value: follow |x|

private:
    //==============================================================================
    float state = 0.0f;
    double sampleRate = 44100.0;
    double k = DetectorBallistics::initialScale;
    double attackCoeff, releaseCoeff;
};
