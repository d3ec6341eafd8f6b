#include "presets/browser/PresetFileOperations.h"

#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileMove.h"

namespace
{
juce::File hiddenSiblingFor (const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    return parent.getNonexistentChildFile ("." + target.getFileName() + ".partial", {}, false);
}

// Compared by real paths: through a link, a folder's own inside can look like somewhere else.
bool wouldLandInside (const juce::File& folder, const juce::File& target)
{
    const auto source = FileAttributes::realPath (folder);
    auto existingParent = target.getParentDirectory();

    // a target folder that does not exist yet lies where its nearest existing parent does
    while (! FileAttributes::exists (existingParent) && existingParent != existingParent.getParentDirectory())
        existingParent = existingParent.getParentDirectory();

    const auto parent = FileAttributes::realPath (existingParent);

    if (source.isEmpty() || parent.isEmpty())
        return true;

    return parent == source || parent.startsWith (source + juce::File::getSeparatorString()) || source == "/";
}
} // namespace

bool PresetFileOperations::move (const juce::File& source, const juce::File& target)
{
    if (! FileAttributes::exists (source) || FileAttributes::exists (target))
        return false;

    const auto isFolder = FileAttributes::kindOf (source) == FileAttributes::Kind::folder;

    if (isFolder && wouldLandInside (source, target))
        return false;

    if (FileMove::renameWithoutReplacing (source, target))
        return true;

    // Another file system: only a file can be carried over, and only as a complete copy.
    if (isFolder || ! copyFile (source, target))
        return false;

    if (source.deleteFile())
        return true;

    // the source stays, so the copy goes: the move did not happen
    target.deleteFile();
    return false;
}

bool PresetFileOperations::copyFile (const juce::File& source, const juce::File& target)
{
    if (FileAttributes::kindOf (source, true) != FileAttributes::Kind::file || FileAttributes::exists (target))
        return false;

    const auto partial = hiddenSiblingFor (target);

    if (FileCopy::copyOverwriting (source, partial) && FileMove::renameWithoutReplacing (partial, target))
        return true;

    partial.deleteFile();
    return false;
}

bool PresetFileOperations::copyFolder (const juce::File& source, const juce::File& target)
{
    if (! FileAttributes::isDirectory (source) || FileAttributes::exists (target) || wouldLandInside (source, target))
        return false;

    const auto partial = hiddenSiblingFor (target);

    if (partial.createDirectory() && FileCopy::copyFolderContents (source, partial) && FileMove::renameWithoutReplacing (partial, target))
        return true;

    partial.deleteRecursively (false);
    return false;
}
