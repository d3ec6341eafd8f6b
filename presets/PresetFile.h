#pragma once

#include <juce_core/juce_core.h>

/** Reading and writing preset files, as the browser names them. Both are the platform
    layer's: the write is AtomicFile's (a failed or interrupted write leaves the old file
    whole), the read RegularFileReader's (regular files only, never waiting, bounded).
*/
class PresetFile
{
public:
    /** Replaces the file's content with the data; false when any step failed, in which case
        the target is untouched and the temporary file is gone.
    */
    static bool write (const juce::File& target, const juce::MemoryBlock& data);

    /** The temporary file a write of the target goes through: hidden, in the target's folder,
        never matching the preset extension, so no listing shows it.
    */
    static juce::File temporaryFileFor (const juce::File& target);

    /** The whole file; an empty block when it cannot be read or is no regular file. */
    static juce::MemoryBlock read (const juce::File& file);
};
