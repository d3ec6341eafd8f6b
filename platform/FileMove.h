#pragma once

#include <juce_core/juce_core.h>

/** Moves that never replace what stands at the target. */
class FileMove
{
public:
    /** Renames source to target in one step, failing when anything exists at the target.
        Fails too when both lie on different file systems (nothing is moved then).
    */
    static bool renameWithoutReplacing (const juce::File& source, const juce::File& target);
};
