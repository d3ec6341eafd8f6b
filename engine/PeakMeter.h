#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A peak level in dB that jumps up at once and falls back to its floor along a linear ramp.
    The audio thread jumps it or starts its fall after each block; the message thread's meter
    timer advances the ramp. The ramp is guarded by a spin lock that the audio thread only ever
    tries: when the timer holds it, the audio thread leaves its level in an atomic that the next
    holder of the lock applies, so the audio thread never waits.
*/
class PeakMeter
{
public:
    PeakMeter();

    //==============================================================================
    /** Rests the meter at the floor, with a fall that takes the given number of steps.
        Message thread, never while audio runs.
    */
    void reset (double floorDb, int rampSteps);

    /** Lifts the meter to levelDb when that is above its current value, else starts the fall
        towards the floor. Audio thread; never waits.
    */
    void measure (float levelDb) noexcept;

    /** The same as measure (toDb (magnitude)), where toDb never falls as the magnitude rises,
        but without the conversion when a block is too quiet to lift the meter. Audio thread;
        never waits.
    */
    void measureMagnitude (double magnitude, float (*toDb) (double) noexcept) noexcept;

    /** Moves the fall on by the given number of steps and publishes the value. Message thread. */
    void advance (int steps);

    //==============================================================================
    /** The published level in dB; any thread. */
    double getLevel() const noexcept { return published.load(); }

private:
    void applyLocked (double levelDb) noexcept;
    void applyPendingLocked() noexcept;
    void publishLocked() noexcept;
    void postPending (float levelDb) noexcept;
    void measureLocked (double magnitude, float (*toDb) (double) noexcept) noexcept;

    juce::SpinLock rampLock;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> ramp;
    double floor = -60.0;

    // the last magnitude converted, a hair below it, and its level: any magnitude up to this
    // bound converts to at most that level, so while the meter is not below it, it cannot lift
    double quietBound = -1.0;
    double quietBoundDb = 0.0;

    std::atomic<double> published { -60.0 };
    std::atomic<double> pendingLevel { -1000.0 };
    std::atomic<bool> hasPending { false };

    JUCE_DECLARE_NON_COPYABLE (PeakMeter)
};
