#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** A gain that host automation may change at any moment without clicks: each block ramps in a
    straight line from the gain the previous block reached to the latest target. Both start at
    0, so the unit is silent until its first target arrives.
*/
class RampedGain
{
public:
    //==============================================================================
    static std::unique_ptr<RampedGain> create() { return std::make_unique<RampedGain>(); }

    RampedGain() = default;

    //==============================================================================
    /** Sets the linear gain to ramp to over the next block. Any thread; noexcept. */
    void setTargetGain (double gain) noexcept { target.store (gain); }

    /** The gain the next block starts from. */
    double getCurrentGain() const noexcept { return current.load(); }

    /** The gain the next block ramps to. Any thread. */
    double getTargetGain() const noexcept { return target.load(); }

    //==============================================================================
    /** Ramps every channel in place from the current gain to the target; a buffer marked clear
        is left as it is, but the gain still moves on. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    //==============================================================================
    std::atomic<double> target { 0.0 };
    std::atomic<double> current { 0.0 }; ///< written by the audio thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RampedGain)
};
