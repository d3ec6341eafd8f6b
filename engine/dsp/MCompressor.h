#pragma once

#include "engine/dsp/EnvelopeDetector.h"

/** The gain computer and gain stage of the dynamics core: per sample it follows the side-chain
    level with one envelope detector per channel, turns that level into a gain by a soft-knee
    curve in dB whose reduction is limited to a range, and multiplies the main signal by it.
    process() reports the block's mean gain reduction per channel.

    The owner writes the settings below and calls updateCoefficients(); the curve itself is
    evaluated in single precision, as it was voiced. Only channels 0 and 1 have detectors.
*/
class MCompressor
{
public:
    //==============================================================================
    /** Mean gain reduction of a block in dB, positive for reduction. */
    struct GainReduction
    {
        double left = 0.0;
        double right = 0.0;
    };

    MCompressor();

    //==============================================================================
    /** Prepares both detectors at the process spec's rate and clears them. Not for the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    /** Recomputes the derived values and hands attackTime and releaseTime to both detectors,
        recomputing their coefficients. Allocates nothing; noexcept.
    */
    void updateCoefficients() noexcept;

    //==============================================================================
    /** One detector step on a side-chain sample and the linear gain for it. Channels other than
        0 and 1 have no detector and are treated as a level of 0 dB. Audio thread, noexcept.
    */
    double computeGain (int channel, double sideChainSample) noexcept;

    /** Applies the gain to main in place, driven by sideChain (at least main's shape), and
        returns the mean reduction of channels 0 and 1. Audio thread, noexcept.
    */
    GainReduction process (juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& sideChain) noexcept;

    /** The same on blocks, over the channels of the prepared spec. Audio thread, noexcept. */
    GainReduction processBlock (juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& sideChain) noexcept;

    /** The curve's conversions, in single precision: 10^(dB / 20) (0 at -100 dB and below)
        and max (20 log10 (gain), -100) (-100 for no gain).
    */
    static float decibelsToGain (float decibels) noexcept;
    static float gainToDecibels (float gain) noexcept;

    //==============================================================================
    /** False once a detector's level has become NaN or infinite. */
    bool hasFiniteState() const noexcept { return detectors[0].hasFiniteState() && detectors[1].hasFiniteState(); }

    // The two detectors (channel 0 and channel 1), for the owner's detector settings.
    EnvelopeDetector detectors[2];

    // Settings, written by the owner; levels in dB.
    double threshold = 0.0;
    double ratio = 1.0;
    double attackTime = 1.0;
    double releaseTime = 100.0;
    double knee = 0.0;   ///< knee width W
    double range = 50.0; ///< largest reduction

private:
    //==============================================================================
    template <typename Main, typename SideChain>
    GainReduction processChannels (Main& main, const SideChain& sideChain, size_t numChannels, size_t numSamples) noexcept;

    // the gain for an envelope value, one at a time; and for channel 0 or 1 a block at a time,
    // returning the sum of the reductions in dB
    float curveGainFor (double envelope, float slope, float halfKnee) const noexcept;
    double applyCurve (int channel, const double* detectorInput, double* out, size_t numSamples) noexcept;
    void applyCurveToBoth (const double* const detectorInputs[2], double* const outs[2], size_t numSamples, double sums[2]) noexcept;
    double applyCurveToPiece (const double* envelopes, double* out, size_t length) const noexcept;

    //==============================================================================
    double inverseRatio = 1.0;
    float rangeGain = 0.0f;     ///< the gain at the range limit
    double rangeGainDb = -50.0; ///< and its reduction in dB
    double unityBound = 0.0;    ///< envelopes below it get a gain of exactly 1
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MCompressor)
};
