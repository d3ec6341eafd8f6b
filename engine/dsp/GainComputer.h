#pragma once

#include "engine/dsp/LevelDetector.h"

#include <juce_dsp/juce_dsp.h>

/** A mean-square level follower followed by a soft-knee compressor curve in dB. The band stage
    uses two, one per channel, only for their latest gain, which steers its bell; the scaled
    sample that process returns is there for callers that want the gain applied.

    Write the settings, then call updateCoefficients(). Settings and processing belong to one
    thread at a time (the owner makes sure of it).
*/
class GainComputer
{
public:
    //==============================================================================
    GainComputer();

    /** Takes the process spec's rate, recomputes the detector's coefficients and clears its state.
        Allocates nothing.
    */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Hands the attack and release times to the detector and recomputes its coefficients. */
    void updateCoefficients() noexcept;

    //==============================================================================
    /** One detector step on detectorSample; returns sample scaled by the resulting gain.
        Audio thread, noexcept.
    */
    double process (double detectorSample, double sample) noexcept;

    /** Detector steps through a block; only the gain after the last one is worked out, which
        is all the band stage reads. lastGainDb ends as after process on every sample. A
        detector state that overflowed in an earlier block starts again from silence. Audio
        thread, noexcept.
    */
    void analyse (const double* detectorSamples, int numSamples) noexcept;

    /** first.analyse (firstSamples) and second.analyse (secondSamples), with both detectors
        side by side in one register. Audio thread, noexcept.
    */
    static void analysePair (GainComputer& first, GainComputer& second, const double* firstSamples, const double* secondSamples, int numSamples) noexcept;

    const LevelDetector& getDetector() const noexcept { return detector; }

    /** The gain in dB of the latest step: 0 or negative. */
    float getLastGainDb() const noexcept { return lastGainDb; }

    //==============================================================================
    // Settings, written by the owner.
    double threshold = 0.0;     ///< dB
    double ratio = 1.0;         ///< compression ratio
    double attackTime = 1.0;    ///< milliseconds
    double releaseTime = 100.0; ///< milliseconds
    double knee = 0.0;          ///< knee width in dB

private:
    //==============================================================================
    static constexpr float floorDb = -100.0f;

    float curveFor (double level) const noexcept;

    LevelDetector detector;
    double sampleRate = 44100.0;
    float lastGainDb = 0.0f;

    JUCE_LEAK_DETECTOR (GainComputer)
};
