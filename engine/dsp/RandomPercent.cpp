#include "engine/dsp/RandomPercent.h"

#include <juce_core/juce_core.h>

double randomPercent (double x) noexcept
{
    // The generator's whole state is its seed: keeping that per thread (rather than a
    // thread_local generator object) needs no per-thread destructor registration, so even
    // the first call on the audio thread allocates nothing.
    thread_local juce::int64 seed = 0;
    thread_local bool seeded = false;

    juce::Random generator (seed);

    if (! seeded)
    {
        generator.setSeedRandomly();
        seeded = true;
    }

    const auto draw = generator.nextInt (10000);
    seed = generator.getSeed();

    return x * (draw / 10000.0) / 100.0;
}
