#pragma once

#include "engine/dsp/FIRDecimator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The light 2× resampler of oversampling type 0: up by zero-order hold (every input sample
    written twice, in single precision), down through a windowed-sinc FIR decimator per
    channel. The round trip delays the signal by 20 samples at the host rate.

    Prepare it with the host-rate spec (message thread), then call processUp and processDown
    on the audio thread with blocks of at most the prepared size.
*/
class MResampler
{
public:
    //==============================================================================
    MResampler() = default;

    /** Sets the oversampling ratio (a whole number) before prepare. */
    void setRatio (float newRatio) noexcept;

    /** Builds the interpolators and the up buffer, designs the decimators. Allocates: not for
        the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Forgets the signal history of both directions. Audio thread, noexcept. */
    void reset() noexcept;

    //==============================================================================
    /** Writes ratio × n up-sampled samples of every channel of `in` (n samples, at most the
        prepared block size) into the start of `out`, which must hold that many. The rest of
        `out` is left alone. Audio thread, noexcept.
    */
    void processUp (const juce::AudioBuffer<double>& in, juce::AudioBuffer<double>& out) noexcept;

    /** Fills every sample of channels 0 and 1 of `out` from the start of the same channels of
        `up`, ratio up-samples per output; a block of more than two channels is ignored.
        Audio thread, noexcept.
    */
    void processDown (juce::AudioBuffer<double>& out, const juce::dsp::AudioBlock<double>& up) noexcept;

    //==============================================================================
    float getRatio() const noexcept { return ratio; }
    const FIRDecimator& getDecimator (int channel) const noexcept { return decimators[channel == 1 ? 1 : 0]; }

private:
    //==============================================================================
    // the ways up for one channel: the ratio 2 that oversampling uses, another whole ratio, any
    // other ratio; the four-at-a-time step (AVX2) returns how many inputs it held
    static void holdTwice (const double* source, double* destination, int numUpSamples) noexcept;
    static int holdTwiceFourAtATime (const double* source, double* destination, int numUpSamples) noexcept;
    void holdWholeRatio (const double* source, double* destination, int numUpSamples) const noexcept;
    void interpolate (int channel, const double* source, double* destination, int numSamples, int numUpSamples) noexcept;

    //==============================================================================
    // ratio and decimation design
    float ratio = 2.0f;
    float inverseRatio = 0.5f;
    float cutoffFraction = 0.43f;
    juce::uint32 numTaps = 80;

    // up direction, single precision
    juce::OwnedArray<juce::ZeroOrderHoldInterpolator> interpolators;
    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> upBuffer;

    // down direction
    FIRDecimator decimators[2];

    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MResampler)
};
