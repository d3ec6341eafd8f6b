#pragma once

#include <juce_core/juce_core.h>

/** Reads preset and settings files. Only a regular file is read (a link only when it leads to
    one), it is opened without waiting, and no more than a limit far above any real preset is
    taken: a named pipe, a device or a huge file left in the preset folder can neither hang nor
    exhaust an instance. Every preset and settings read goes through here.
*/
class RegularFileReader
{
public:
    /** More than any preset or settings file ever holds. */
    static constexpr size_t presetLimit = 1024 * 1024;

    /** No limit but the file's own size, for copying whatever a folder holds. */
    static constexpr size_t anySize = ~(size_t) 0;

    /** The whole file into content; false, with content empty, when the path is not a regular
        file, cannot be opened or read, or holds more than the limit.
    */
    static bool read (const juce::File& file, juce::MemoryBlock& content, size_t limit = presetLimit);

    /** The whole file, or an empty block when read refuses it. */
    static juce::MemoryBlock read (const juce::File& file);

    /** True when nothing exists at the path or it is a regular file that read would take. */
    static bool isAbsentOrReadable (const juce::File& file);
};
