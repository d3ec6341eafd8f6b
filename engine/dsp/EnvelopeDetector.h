#pragma once

#include "engine/dsp/DetectorBallistics.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A peak follower with separate attack and release, one state per channel, that can take its
    attack and release times from the program: updateAutoTimes() reads the crest factor of a
    block and sets the times from it (a spiky signal gets short times, a dense one long times).

    The owner writes the settings below, then calls updateCoefficients(). Settings must not be
    written while the audio thread is inside process().
*/
class EnvelopeDetector
{
public:
    //==============================================================================
    EnvelopeDetector();

    //==============================================================================
    /** Sets the rate, sizes one state per channel, recomputes the coefficients and resets.
        Allocates; not for the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every channel's state and the program analysis. */
    void reset() noexcept;

    /** False once a channel's level has become NaN or infinite; the owner then resets. */
    bool hasFiniteState() const noexcept;

    /** Recomputes the attack and release coefficients from speed and the two times. */
    void updateCoefficients() noexcept;

    //==============================================================================
    /** One step of the follower on a channel below the prepared channel count; returns the
        new level. Audio thread, noexcept.
    */
    double processSample (int channel, double x) noexcept
    {
        jassert (juce::isPositiveAndBelow (channel, (int) state.size()));

        auto& s = state[(size_t) channel];
        const auto r = std::abs (x);
        const auto coefficient = r > s ? attackCoeff : releaseCoeff;
        s = (s - r) * coefficient + r;
        return s;
    }

    /** processSample on firstChannel of `first` and on secondChannel of `second` for a block each,
        writing the levels out, with both followers side by side in one register: the same
        arithmetic, so the same levels. Audio thread, noexcept.
    */
    static void followPair (EnvelopeDetector& first, int firstChannel, EnvelopeDetector& second, int secondChannel, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;

    /** Replaces each sample by its channel's level, or copies the input when the context is
        bypassed. Channels beyond the prepared count are left alone. Audio thread, noexcept.
    */
    void process (const juce::dsp::ProcessContextNonReplacing<double>& context) noexcept;

    /** Analyses one channel's block and, where switched on, sets the attack and release times
        and coefficients from its crest factor. Audio thread, noexcept.
    */
    void updateAutoTimes (const double* samples, int numSamples) noexcept;

    /** first.updateAutoTimes (firstSamples) and second.updateAutoTimes (secondSamples), with
        both analyses side by side in one register: the same arithmetic, so the same times.
        Audio thread, noexcept.
    */
    static void updateAutoTimes (EnvelopeDetector& first, EnvelopeDetector& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept;

    /** The level a channel holds now. */
    double getState (int channel) const noexcept { return state[(size_t) channel]; }

    //==============================================================================
    double getAttackCoefficient() const noexcept { return attackCoeff; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }

    /** Block means of the last analysis, in seconds before the factors are applied. */
    double getAverageAttack() const noexcept { return averageAttack; }
    double getAverageRelease() const noexcept { return averageRelease; }

    //==============================================================================
    // Settings, written by the owner.
    bool autoAttack = false;
    bool autoRelease = false;
    float autoAttackFactor = 0.9f;
    float autoReleaseFactor = 0.9f;
    float speed = 100.0f; ///< the speed factor F of the time rule
    double attackTime = 1.0;
    double releaseTime = 100.0;

private:
    //==============================================================================
    static void addTimes (const double* crests, int numCrests, double& attackSum, double& releaseSum) noexcept;
    void seedAnalysis (double firstSample) noexcept;
    void applyAutoTimes (double attackSum, double releaseSum, int numSamples) noexcept;

    //==============================================================================
    // follower
    std::vector<double> state;
    double sampleRate = 44100.0;
    double k = DetectorBallistics::initialScale;
    double attackCoeff, releaseCoeff;

    // program analysis: smoothed peak square, smoothed mean square and their smoothing
    double peakSquare = 0.0, meanSquare = 0.0;
    double analysisCoeff = 0.0, analysisComplement = 1.0;
    double averageAttack = 0.0, averageRelease = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeDetector)
};
