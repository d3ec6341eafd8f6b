#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's content so that no reader ever sees half of it: the bytes go to a
    temporary file next to the target, reach the disk, and only then take the target's place in
    one rename. A failed or interrupted write leaves the old file whole. (The framework's
    File::replaceWithData moves its temporary file into place even when writing it failed, and
    names it like the target, so a folder listing can catch it half-written.)
*/
class AtomicFile
{
public:
    /** Replaces the file's content with the data; false when any step failed, in which case
        the target is untouched and the temporary file is gone.
    */
    static bool replace (const juce::File& target, const juce::MemoryBlock& data);

    /** The temporary file a write of the target goes through: hidden, in the target's folder,
        never ending in the target's extension, so no listing shows it.
    */
    static juce::File temporaryFileFor (const juce::File& target);
};
