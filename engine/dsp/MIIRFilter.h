#pragma once

#include "engine/dsp/MSmoother.h"

#include <array>

/** One channel of an IIR filter in transposed direct form II whose coefficients glide: on every
    sample each coefficient moves one MSmoother step towards its target before the sample is
    filtered. After prepare the effective filter is a plain wire, so a freshly prepared filter
    fades into its response instead of starting on it.

    Coefficients are held normalised by a0 in the order b0 ... bN, a1 ... aN. Orders 1 to 3 are
    supported; a new filter is the first-order identity {1, 0, 0}. All storage is inside the
    object, so nothing here allocates.
*/
class MIIRFilter
{
public:
    //==============================================================================
    static constexpr int maximumOrder = 3;
    static constexpr int maximumNumCoefficients = 2 * maximumOrder + 1;

    MIIRFilter() = default;

    //==============================================================================
    /** Prepares the smoothers, puts the effective filter back to a wire and clears the state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Adopts the order of the target coefficients and clears the state. */
    void reset() noexcept;

    //==============================================================================
    /** Sets the target coefficients: b0 ... bN, a1 ... aN, normalised by a0 (3, 5 or 7 values).
        Any other count is ignored. The smoothed coefficients are left alone, so the filter glides.
    */
    void setCoefficients (const double* values, int numValues) noexcept;

    /** The target coefficients, getNumCoefficients() of them. */
    const double* getCoefficients() const noexcept { return coefficients.data(); }
    int getNumCoefficients() const noexcept { return numCoefficients; }

    /** The order of the current target coefficients. */
    int getFilterOrder() const noexcept { return (numCoefficients - 1) / 2; }

    //==============================================================================
    /** Filters numSamples samples (input and output may be the same), gliding every coefficient
        towards targetCoefficients, which must be laid out like getCoefficients(). Tiny states
        are flushed to zero afterwards. Audio thread, noexcept.
    */
    void processSamples (const double* input, double* output, int numSamples, const double* targetCoefficients) noexcept;

    /** Flushes state values smaller than 1e-8 in magnitude to exactly zero. Audio thread, noexcept. */
    void snapToZero() noexcept;

    /** True while the section passes every sample unchanged, bit for bit: a second-order
        section sitting on a design whose numerator equals its denominator (a bell or shelf at
        unity gain) with an empty state. Its output is then 1 · x + 0 and its state stays 0.
    */
    bool isExactWire() const noexcept;

    /** The same as left.processSamples from `firstIn` to `firstOut` and right.processSamples from
        `secondIn` to `secondOut` (in place allowed), each with its section's own target
        coefficients, but with the two channels side by
        side in one vector register: every step is the same arithmetic, so the results are
        identical. Sections that are not both of second order take the separate path.
        Audio thread, noexcept.
    */
    static void processPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;

    /** The same as processPair through `firstLeft` and `firstRight`, then processPair through
        `secondLeft` and `secondRight` in place on the outputs. Where the CPU has AVX2 and all
        four sections have settled, the second pair runs one sample behind the first in the
        same four-double register: the same arithmetic per section, so the same samples.
        Audio thread, noexcept.
    */
    static void processCascade (MIIRFilter& firstLeft, MIIRFilter& firstRight, MIIRFilter& secondLeft, MIIRFilter& secondRight, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;

private:
    //==============================================================================
    /** Every used smoother of a second-order section sits on its target. */
    bool isSettled() const noexcept;
    bool isWireOnceSettled() const noexcept;

    template <bool gliding>
    static void runPair (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;

    // the AVX2 versions: a gliding pair, and a settled cascade of two pairs
    static void runGlidingPairWide (MIIRFilter& left, MIIRFilter& right, const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;
    static void runCascadeWide (MIIRFilter* const sections[4], const double* firstIn, const double* secondIn, double* firstOut, double* secondOut, int numSamples) noexcept;

    template <int filterOrder>
    void processWithOrder (const double* input, double* output, int numSamples, const double* target) noexcept;

    //==============================================================================
    // target coefficients (b0 ... bN, a1 ... aN)
    std::array<double, maximumNumCoefficients> coefficients { 1.0, 0.0, 0.0 };
    int numCoefficients = 3;
    // a second-order design whose numerator equals its denominator
    bool designIsWire = false;

    // transposed direct form II state
    std::array<double, maximumOrder + 1> state {};
    int order = 0;

    // smoother i follows b_i (i = 0 ... 3), smoother 3 + i follows a_i (i = 1 ... 3)
    std::array<MSmoother, maximumNumCoefficients> smoothers;
    // isSettled found the smoothers on their targets, and neither has moved since
    mutable bool settledSeen = false;
};
