#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

/** Sets an environment variable, or clears it when the value is empty, for as long as it lives. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        if (const auto* current = std::getenv (name))
            previous = juce::String (current);

        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv (name, previous->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
