#pragma once

#include <juce_core/juce_core.h>

/** Copies a file over whatever stands at the target, the way a desktop import does. */
class FileCopy
{
public:
    /** Copies source to target, replacing an existing target file. The target is written next
        to itself first and then moved into place, so a failed copy never leaves half a file.
        Returns false when the source is not a readable file or the target cannot be written.
    */
    static bool copyOverwriting (const juce::File& source, const juce::File& target);
};
