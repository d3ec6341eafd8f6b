#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

/** A colouring unit: a topology-preserving state-variable filter whose outputs are mixed with
    the dry input by a selectable mode, at an output level that drifts randomly by a fraction
    of a percent. The drift runs on the message thread from the unit's own timer and reaches the
    audio thread through one atomic value; processing never needs the message thread.

    Modes (L = level, D = dryGain): 0 L·lp, 1 L·hp, 2 L·lp/q + D·x, 3 L·hp/q + D·x, 4 L·bp,
    5 and any other value D·x + L·bp/q (3q when L is negative). The owner sets frequency and q
    and then calls updateCoefficients().
*/
template <typename SampleType>
class VUV5500 : public juce::MultiTimer
{
public:
    //==============================================================================
    /** Computes the coefficients and starts the drift timer with driftIntervalMs (10 s). */
    explicit VUV5500 (const juce::String& unitName);

    /** Stops the drift timer. */
    ~VUV5500() override;

    //==============================================================================
    /** Sets the rate, clears one pair of integrator states per channel and recomputes the
        coefficients. Allocates; not for the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the integrator states. Audio thread, noexcept. */
    void reset() noexcept;

    /** Recomputes the filter coefficients from frequency, q and the rate. */
    void updateCoefficients() noexcept;

    //==============================================================================
    /** One sample through a channel below the prepared channel count. Audio thread, noexcept. */
    SampleType tick (int channel, SampleType x) noexcept
    {
        return tickAtLevel (channel, x, level.load (std::memory_order_relaxed));
    }

    /** Every sample of every prepared channel through the unit, in place; tiny states are
        flushed to zero afterwards. The level is read once per block. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<SampleType>& buffer) noexcept;

    /** first.process (buffer), then second.process (buffer). Where the CPU has AVX2 and the
        units are the high-passed band (mode 5) followed by the high-pass (mode 1), the second
        runs a sample behind the first in the same four-double register: the same arithmetic
        per unit, so the same samples. Audio thread, noexcept.
    */
    static void processCascade (VUV5500& first, VUV5500& second, juce::AudioBuffer<SampleType>& buffer) noexcept;

    //==============================================================================
    /** One drift step: the level becomes levelBase raised by a random share of driftAmount
        percent. Any thread.
    */
    void driftStep() noexcept;

    /** (Re)starts the drift timer with driftIntervalMs. Not for the audio thread. */
    void startDriftTimer();

    /** Message thread: a drift step for the drift timer's id. */
    void timerCallback (int id) override;

    double getLevel() const noexcept { return level.load(); }
    const juce::String& getName() const noexcept { return name; }

    //==============================================================================
    const int timerId = 1;

    // Settings, written by the owner while the unit is not processing. levelBase and
    // driftAmount are also read by the drift timer, hence atomic.
    int mode = 5;
    double frequency = 1000.0; ///< Hz
    double q = 0.5;
    std::atomic<double> levelBase { 1.0 };
    double dryGain = 1.0;
    std::atomic<double> driftAmount { 0.0 }; ///< percent
    double driftIntervalMs = 10000.0;
    bool enabled = true;

private:
    //==============================================================================
    SampleType tickAtLevel (int channel, SampleType x, double currentLevel) noexcept;
    void processPair (double* first, double* second, int numSamples, double currentLevel) noexcept;
    void snapToZero() noexcept;

    //==============================================================================
    // coefficients
    double sampleRate = 44100.0;
    double k = 0.0, damping = 0.0, norm = 0.0;

    // output level: written by the drift timer, read by the audio thread
    std::atomic<double> level { 1.0 };

    // integrator states, one per channel
    std::vector<SampleType> state1, state2;

    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUV5500)
};
