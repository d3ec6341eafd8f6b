#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A windowed-sinc low-pass FIR that brings a signal down by a whole factor: every output
    sample consumes `factor` input samples. The type-0 resampler uses one per channel to return
    from twice the host rate; its group delay is half the tap count at the input rate.

    Design it (message thread), then run process on the audio thread.
*/
class FIRDecimator
{
public:
    //==============================================================================
    FIRDecimator() = default;

    /** Designs the taps for output rate hostRate, a cutoff in Hz, a decimation factor and a
        requested tap count, and clears the history. Allocates: not for the audio thread.
    */
    void design (double hostRate, double cutoff, int decimationFactor, int numTaps);

    /** Clears the history. Audio thread, noexcept. */
    void reset() noexcept;

    //==============================================================================
    /** Makes numOutputSamples outputs from factor × numOutputSamples inputs. In place is not
        allowed. Audio thread, noexcept.
    */
    void process (const double* input, double* output, int numOutputSamples) noexcept;

    //==============================================================================
    int getFactor() const noexcept { return (int) factor; }
    int getLength() const noexcept { return (int) length; }
    const std::vector<double>& getCoefficients() const noexcept { return coefficients; }

private:
    //==============================================================================
    void writeInput (double sample) noexcept;
    double convolve() const noexcept;

    // the same with four taps a step where the CPU has AVX2
    void processWide (const double* input, double* output, int numOutputSamples) noexcept;
    double convolveWide() const noexcept;

    //==============================================================================
    // rates
    double sampleRate = 44100.0;
    double inputRate = 88200.0;
    juce::int64 factor = 2;

    // taps, leading zeros included; the oldest sample meets coefficients[0]
    std::vector<double> coefficients;
    juce::int64 length = 0;

    // The circular history, written twice (at i and i + length) so that the oldest `length`
    // samples always lie side by side and the convolution needs no wrap.
    std::vector<double> history;
    juce::int64 writeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FIRDecimator)
};
