#pragma once

#include <atomic>

/** Which vector width the hot loops run at. The binary is built for any x86-64 CPU; the few
    loops that have a four-double version (compiled for AVX2 by a function attribute, never by a
    global flag) ask here on every block whether this CPU runs it. Both versions compute every
    lane with the same operations in the same order, so they give the same samples.
*/
namespace SimdDispatch
{
/** Cleared to run the plain versions on an AVX2 machine too (for comparing the two). */
inline std::atomic<bool> avx2Allowed { true };

inline bool useAvx2() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    return avx2Allowed.load (std::memory_order_relaxed) && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace SimdDispatch

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define MARVOLT_AVX2_AVAILABLE 1
#define MARVOLT_TARGET_AVX2 __attribute__ ((target ("avx2")))
#else
#define MARVOLT_AVX2_AVAILABLE 0
#define MARVOLT_TARGET_AVX2
#endif
