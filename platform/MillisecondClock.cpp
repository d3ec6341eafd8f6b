#include "platform/MillisecondClock.h"

#include <juce_core/juce_core.h>

std::uint32_t MillisecondClock::now() noexcept
{
    return juce::Time::getMillisecondCounter();
}
