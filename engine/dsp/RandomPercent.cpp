#include "engine/dsp/RandomPercent.h"

#include <juce_core/juce_core.h>

namespace
{
// The generator's whole state is its seed: keeping that per thread (rather than a
// thread_local generator object) needs no per-thread destructor registration, so even
// the first call on the audio thread allocates nothing. One object, so that a draw looks
// up the thread's storage once.
struct ThreadSeed
{
    juce::int64 seed = 0;
    bool seeded = false;
};

thread_local ThreadSeed threadSeed;
} // namespace

double randomPercent (double x) noexcept
{
    auto& state = threadSeed;
    juce::Random generator (state.seed);

    if (! state.seeded)
    {
        generator.setSeedRandomly();
        state.seeded = true;
    }

    const auto draw = generator.nextInt (10000);
    state.seed = generator.getSeed();

    return x * (draw / 10000.0) / 100.0;
}

void seedRandomPercent (std::int64_t seed) noexcept
{
    threadSeed = { (juce::int64) seed, true };
}
