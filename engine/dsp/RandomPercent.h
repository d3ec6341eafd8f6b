#pragma once

#include <cstdint>

/** A random share of x percent: x × (a whole number in [0, 10000) / 10000) / 100, so the
    result lies in [0, x / 100) in steps of x / 1,000,000. Each thread draws from its own
    generator, seeded once on that thread's first call, so the audio thread and the message
    thread never share generator state. Allocates nothing; noexcept.
*/
double randomPercent (double x) noexcept;

/** Seeds the calling thread's generator, so that its draws from now on repeat from run to
    run: for reference renders and tests.
*/
void seedRandomPercent (std::int64_t seed) noexcept;
