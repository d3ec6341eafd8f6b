#pragma once

#include <cstdint>

/** A system millisecond counter that wraps after about 49.7 days, as the ratio drift expects.
    Cheap and lock-free: safe to call on the audio thread.
*/
class MillisecondClock
{
public:
    /** Milliseconds since an arbitrary start. */
    static std::uint32_t now() noexcept;

    using Source = std::uint32_t (*)() noexcept;

    /** Replaces the system counter by another source, so that reference renders and tests can
        run the drift on a clock of their own; nullptr goes back to the system counter.
    */
    static void setSource (Source source) noexcept;
};
