#pragma once

#include <juce_core/juce_core.h>

/** What the preset code needs to know about a path before it touches it. */
class FileAttributes
{
public:
    /** True when anything, file or folder, exists at the path. */
    static bool exists (const juce::File& file);

    /** True when the path is an existing folder. */
    static bool isDirectory (const juce::File& file);

    /** True when the name marks the entry as hidden: here, a name that starts with ".". */
    static bool isHidden (const juce::File& file);
};
