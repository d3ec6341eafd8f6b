/*
 * Returns the milliseconds of an installed replacement source, or of JUCE's counter while none is
 * set.
 */
#include "platform/MillisecondClock.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace
{
std::atomic<MillisecondClock::Source> replacementSource { nullptr };
} // namespace

std::uint32_t MillisecondClock::now() noexcept
{
    // Loaded once, so a switch to nullptr cannot fall between test and call.
    if (const auto source = replacementSource.load (std::memory_order_acquire))
        return source();

    return juce::Time::getMillisecondCounter();
}

void MillisecondClock::setSource (Source source) noexcept
{
    replacementSource.store (source, std::memory_order_release);
}
