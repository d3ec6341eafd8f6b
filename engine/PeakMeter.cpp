/*
 * Holds a peak level that rises at once and falls along a ramp shared by two threads. Both
 * measuring paths try the lock and post their level when it is taken; whoever locks next applies
 * the posted level first, then its own change, then publishes the ramp's value.
 */
#include "engine/PeakMeter.h"

PeakMeter::PeakMeter()
{
    reset (floor, 4 * 44100);
}

void PeakMeter::reset (double floorDb, int rampSteps)
{
    const juce::SpinLock::ScopedLockType lock (rampLock);
    floor = floorDb;
    ramp.reset (rampSteps);
    ramp.setCurrentAndTargetValue (floorDb);
    hasPending = false;
    publishLocked();
}

void PeakMeter::measure (float levelDb) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (rampLock);

    if (lock.isLocked())
    {
        applyPendingLocked();
        applyLocked (levelDb);
        publishLocked();
        return;
    }

    postPending (levelDb);
}

void PeakMeter::postPending (float levelDb) noexcept
{
    // keep the loudest level that arrived while the timer held the ramp
    auto pending = pendingLevel.load();

    while (levelDb > pending && ! pendingLevel.compare_exchange_weak (pending, (double) levelDb))
    {
    }

    // Raised after the level is stored, so a holder that sees the flag also finds the level.
    hasPending = true;
}

void PeakMeter::measureMagnitude (double magnitude, float (*toDb) (double) noexcept) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (rampLock);

    if (lock.isLocked())
    {
        applyPendingLocked();
        measureLocked (magnitude, toDb);
        publishLocked();
        return;
    }

    postPending (toDb (magnitude));
}

void PeakMeter::measureLocked (double magnitude, float (*toDb) (double) noexcept) noexcept
{
    // After a block converted to -20 dB, a magnitude no larger than its bound cannot lift a meter
    // still at -20 or above, so the logarithm is skipped.
    if (magnitude <= quietBound && ramp.getCurrentValue() >= quietBoundDb)
    {
        ramp.setTargetValue (floor);
        return;
    }

    const auto levelDb = toDb (magnitude);
    applyLocked (levelDb);

    // far wider than the rounding of the logarithm, so a smaller magnitude never converts higher
    quietBound = magnitude * (1.0 - 1.0e-9);
    quietBoundDb = levelDb;
}

void PeakMeter::advance (int steps)
{
    const juce::SpinLock::ScopedLockType lock (rampLock);
    applyPendingLocked();
    ramp.skip (steps);
    publishLocked();
}

void PeakMeter::applyLocked (double levelDb) noexcept
{
    // Setting the floor as target again during a fall does not restart the ramp.
    if (levelDb > ramp.getCurrentValue())
        ramp.setCurrentAndTargetValue (levelDb);
    else
        ramp.setTargetValue (floor);
}

void PeakMeter::applyPendingLocked() noexcept
{
    // The flag is taken before the level. A post landing between the two leaves the flag up with
    // -1000, which merely starts the fall.
    if (hasPending.exchange (false))
        applyLocked (pendingLevel.exchange (-1000.0));
}

void PeakMeter::publishLocked() noexcept
{
    published = ramp.getCurrentValue();
}
