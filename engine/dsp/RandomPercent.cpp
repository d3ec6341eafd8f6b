#include "engine/dsp/RandomPercent.h"

#include <juce_core/juce_core.h>

namespace
{
// The generator's whole state is its seed: keeping that per thread (rather than a
// thread_local generator object) needs no per-thread destructor registration, so even
// the first call on the audio thread allocates nothing.
thread_local juce::int64 threadSeed = 0;
thread_local bool threadSeeded = false;
} // namespace

double randomPercent (double x) noexcept
{
    juce::Random generator (threadSeed);

    if (! threadSeeded)
    {
        generator.setSeedRandomly();
        threadSeeded = true;
    }

    const auto draw = generator.nextInt (10000);
    threadSeed = generator.getSeed();

    return x * (draw / 10000.0) / 100.0;
}

void seedRandomPercent (std::int64_t seed) noexcept
{
    threadSeed = (juce::int64) seed;
    threadSeeded = true;
}
