#pragma once

#include "platform/RegularFileReader.h"

/** Copies of files, links and folders. A file is read only when it is a regular one and
    written next to its target first, so a failed copy never leaves half a file.
*/
class FileCopy
{
public:
    /** Copies source to target, replacing an existing target file, the way a desktop import
        does. Returns false when the source is not a regular file of at most the limit, or the
        target cannot be written.
    */
    static bool copyOverwriting (const juce::File& source, const juce::File& target, size_t limit = RegularFileReader::presetLimit);

    /** Makes target a link with the same text as the link source: a relative link stays
        relative. Fails when anything exists at the target.
    */
    static bool copyLink (const juce::File& source, const juce::File& target);

    /** Copies everything in the source folder into the existing target folder: links as links
        (never followed), files of any size, folders with their contents. False at the first
        entry that fails or that is neither file, folder nor link (a pipe, a device).
    */
    static bool copyFolderContents (const juce::File& source, const juce::File& target);

    /** A file, link or folder copied whole to a target where nothing exists yet; a folder
        copy that fails leaves the part it made, for the caller to remove.
    */
    static bool copyEntry (const juce::File& source, const juce::File& target);
};
