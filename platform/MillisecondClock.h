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
};
