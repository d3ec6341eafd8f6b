#include "presets/browser/PresetFileOperations.h"

#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/FileMove.h"

#include <cerrno>

namespace
{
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

    // Only another file system is a reason to copy, and only a file is carried over, as a
    // complete copy whose source goes only while it is still the file that was copied: another
    // instance may have put a newer one there meanwhile.
    const auto renameError = errno;
    const auto before = FileIdentity::of (source);
    const auto isLink = FileAttributes::kindOf (source) == FileAttributes::Kind::link;
    FileIdentity copied;

    if (renameError != EXDEV || isFolder || ! before.has_value() || ! FileCopy::copyFile (source, target, &copied))
        return false;

    if ((isLink || copied == *before) && before->removeIfStillAt (source) == FileIdentity::Removal::removed)
        return true;

    // the source stays, so the copy goes: the move did not happen
    target.deleteFile();
    return false;
}

bool PresetFileOperations::copyFile (const juce::File& source, const juce::File& target)
{
    if (FileAttributes::kindOf (source, true) != FileAttributes::Kind::file)
        return false;

    return FileCopy::copyFile (source, target);
}

bool PresetFileOperations::copyFolder (const juce::File& source, const juce::File& target)
{
    if (! FileAttributes::isDirectory (source) || FileAttributes::exists (target) || wouldLandInside (source, target))
        return false;

    const auto partial = FileCopy::temporaryFor (target);

    try
    {
        if (partial.createDirectory() && FileCopy::copyFolderContents (source, partial) && FileMove::renameWithoutReplacing (partial, target))
            return true;
    }
    catch (const std::exception&)
    {
        // no memory left: what the copy made goes all the same
    }

    FileCopy::removeCopy (partial);
    return false;
}
