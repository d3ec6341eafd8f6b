#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's content so that no reader ever sees half of it: the bytes go to a
    temporary file next to the target, reach the disk, and only then take the target's place in
    one rename. A failed or interrupted write leaves the old file whole. (The framework's
    File::replaceWithData moves its temporary file into place even when writing it failed, and
    names it like the target, so a folder listing can catch it half-written.)

    What the user set up on the old file stays: a link is written through to the file it leads
    to (in that file's folder, so the link stays a link), the new file gets the old one's mode
    and, where the process may, its owner, and a file without write permission is refused. A
    hard link does split: the rename gives the name a new inode, and the other names keep the
    old content whole, which is safer than rewriting every name in place, where a power cut or
    a full disk halfway would tear the preset under all of them.
*/
class AtomicFile
{
public:
    /** Replaces the file's content with the data; false when any step failed or the file may not
        be written, in which case the target is untouched and the temporary file is gone.
    */
    static bool replace (const juce::File& target, const juce::MemoryBlock& data);

    /** True when a file exists at the path (or at the end of its links) that this process has no
        permission to write, so that replace refuses it.
    */
    static bool isWriteProtected (const juce::File& target);

    /** The temporary file a write of the target goes through: hidden, in the target's folder,
        never ending in the target's extension, so no listing shows it, and short whatever the
        target's name, so that every name that fits the file system can be written.
    */
    static juce::File temporaryFileFor (const juce::File& target);

    /** Makes the folder's entries (a rename into it) reach the disk. */
    static void syncFolder (const juce::File& folder);
};
