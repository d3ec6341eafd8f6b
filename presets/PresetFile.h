#pragma once

#include <juce_core/juce_core.h>

/** Reading and writing preset files. A write never leaves a half-written preset behind: the
    bytes go to a temporary file next to the target, reach the disk, and only then take the
    target's place in one rename, so a failed or interrupted write leaves the old file whole.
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

    /** The whole file; an empty block when it cannot be read. */
    static juce::MemoryBlock read (const juce::File& file);
};
