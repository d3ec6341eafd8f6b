#pragma once

#include "platform/FileIdentity.h"

class CopiedEntries;

/** Copies of files, links and folders. A file is read only when it is a regular one, streamed in
    fixed chunks whatever its size, and synced before it counts as copied; a file copy is written
    to a hidden temporary beside its target first, so a failed copy never leaves half a file.
    Every failure, a failed allocation too, ends in false with what the copy made removed.
*/
class FileCopy
{
public:
    /** What a copy's hidden temporary beside its target ends in, "." + name + this: a sweep of
        what a stopped instance left behind finds them by it.
    */
    static const juce::String temporarySuffix;

    /** A hidden, free name beside the target for building its copy. */
    static juce::File temporaryFor (const juce::File& target);

    /** True for a name that temporaryFor makes: ".NAME.partial", or ".NAME.partial(N)" where the
        first was taken.
    */
    static bool isTemporaryName (const juce::String& name);

    /** Copies source to target, replacing an existing target file, the way a desktop import
        does. Returns false when the source is not a regular file or the target cannot be written.
    */
    static bool copyOverwriting (const juce::File& source, const juce::File& target);

    /** Copies a regular file, or what a link leads to, to a target where nothing exists; the copy
        is moved into place without replacing anything. The identity of the file that was read
        goes into copied when given.
    */
    static bool copyFile (const juce::File& source, const juce::File& target, FileIdentity* copied = nullptr);

    /** Makes target a link with the same text as the link source: a relative link stays
        relative. Fails when anything exists at the target.
    */
    static bool copyLink (const juce::File& source, const juce::File& target);

    /** The names in a folder, every one but "." and "..": also names made only of dots, which
        the framework's folder listings skip. False when the folder cannot be read whole.
    */
    static bool listNames (const juce::File& folder, juce::StringArray& names);

    /** Copies everything in the source folder into the existing target folder: links as links
        (never followed), files of any size, folders with their contents. False at the first
        entry that fails or that is neither file, folder nor link (a pipe, a device).
    */
    static bool copyFolderContents (const juce::File& source, const juce::File& target);

    /** Removes a copy that this class made, with everything in it: links as links, never
        followed, and names made only of dots too. False when anything of it stays.
    */
    static bool removeCopy (const juce::File& copy);

    /** A file, link or folder copied whole to a target where nothing exists yet; a folder copy
        that fails leaves the part it made, for the caller to remove. When copied is given, every
        entry taken is recorded there, and a sub-folder on another file system than its parent
        (a mount point) is refused instead of copied.
    */
    static bool copyEntry (const juce::File& source, const juce::File& target, CopiedEntries* copied = nullptr);
};
