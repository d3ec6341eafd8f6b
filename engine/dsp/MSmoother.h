#pragma once

#include <juce_dsp/juce_dsp.h>

/** A one-pole smoother that moves a value a fixed fraction of the way towards its target on
    every call, and lands on the target once it is closer than the lower limit. MIIRFilter uses
    one per coefficient so that a filter glides to a new design instead of jumping.

    A plain value class: it owns no resources and never touches the message thread.
*/
class MSmoother
{
public:
    //==============================================================================
    MSmoother() = default;

    /** Stores the process spec. The smoothing does not depend on the rate: it is a fraction per call. */
    void prepare (const juce::dsp::ProcessSpec& newSpec) noexcept;

    //==============================================================================
    /** Sets the fraction of the remaining distance covered per call, limited to the smoother's
        range; a value of zero or less keeps the current one.
    */
    void setCoefficient (double newCoefficient) noexcept;

    /** The fraction actually used per call, after limiting and rounding to single precision. */
    double getEffectiveCoefficient() const noexcept { return effectiveCoefficient; }

    /** Jumps to a value without smoothing. */
    void setState (double newState) noexcept { state = newState; }

    double getState() const noexcept { return state; }

    /** The snap tolerance: closer than this to its target, the smoother lands on it. */
    double getLowerLimit() const noexcept { return lowerLimit; }

    //==============================================================================
    /** One step towards the target; returns the new value. Audio thread, noexcept. */
    double process (double target) noexcept
    {
        state += (target - state) * effectiveCoefficient;

        if (std::abs (target - state) < lowerLimit)
            state = target;

        return state;
    }

private:
    //==============================================================================
    void updateEffectiveCoefficient() noexcept;

    //==============================================================================
    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };

    // smoothing state
    double state = 0.0;

    // the requested factor, and the one in use (limited, in single precision on purpose: the
    // glide times the filters are tuned by come from that rounding)
    double coefficient = 0.001;
    double lowerLimit = (double) 1.0e-6f;
    double upperLimit = (double) 0.9f;
    double effectiveCoefficient = (double) 0.001f;
};
