#pragma once

#include <atomic>

/** Which vector width the hot loops run at. The binary is built for any x86-64 CPU; the few
    loops that have a four-double version (compiled for AVX2 by a function attribute, never by a
    global flag) ask here on every block whether this CPU runs it. Both versions compute every
    lane with the same operations in the same order, so they give the same samples.

    The four-double versions also call SLEEF's AVX2 functions, which use FMA, so they need both:
    a CPU or virtual machine that reports AVX2 with FMA masked gets the plain versions.
*/
namespace SimdDispatch
{
/** The instruction sets the four-double versions need, as a CPU reports them. */
struct CpuFeatures
{
    bool avx2 = false;
    bool fma = false;
};

/** Cleared to run the plain versions on an AVX2 machine too (for comparing the two). */
inline std::atomic<bool> avx2Allowed { true };

// a stand-in for the CPU's report while not negative: bit 0 AVX2, bit 1 FMA
inline std::atomic<int> pretendedFeatures { -1 };

/** For tests: until askTheCpu, the dispatch answers as it would on a CPU with these features.
    What it chooses still runs on this CPU.
*/
inline void pretendCpuHas (CpuFeatures features) noexcept
{
    pretendedFeatures = (features.avx2 ? 1 : 0) | (features.fma ? 2 : 0);
}

inline void askTheCpu() noexcept { pretendedFeatures = -1; }

/** What this CPU reports, or the stand-in a test set. */
inline CpuFeatures cpuFeatures() noexcept
{
    if (const auto pretended = pretendedFeatures.load (std::memory_order_relaxed); pretended >= 0)
        return { (pretended & 1) != 0, (pretended & 2) != 0 };

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    return { __builtin_cpu_supports ("avx2") != 0, __builtin_cpu_supports ("fma") != 0 };
#else
    return {};
#endif
}

inline bool useAvx2() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    if (! avx2Allowed.load (std::memory_order_relaxed))
        return false;

    const auto cpu = cpuFeatures();
    return cpu.avx2 && cpu.fma;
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
