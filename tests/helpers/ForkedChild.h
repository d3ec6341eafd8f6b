#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Runs a test step in a child process of its own: as an ordinary user (tests run as root, who
    passes every permission check), or under limits that would hamper the test process. The
    step returns what went wrong, one line each; the child's output reaches the test as text.
*/
namespace ForkedChild
{
/** The user id of "nobody", which owns nothing of the test's. */
constexpr int ordinaryUser = 65534;

/** True when this process may drop to another user (it runs as root). */
bool canActAsOrdinaryUser();

/** The step's complaints, or a line that says how the child ended when it did not return. */
juce::String run (const std::function<juce::String()>& step, int asUser = -1);
} // namespace ForkedChild
