#include "helpers/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its dispatch loop. Its public loop needs modal loops, which the
// plug-in is built without.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void MessageLoop::runFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
