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
} // namespace

bool PresetFileOperations::move (const juce::File& source, const juce::File& target)
{
    if (! FileAttributes::exists (source) || FileAttributes::exists (target))
        return false;

    if (FileMove::renameWithoutReplacing (source, target))
        return true;

    // Another file system: only a file can be carried over, and only as a complete copy.
    if (FileAttributes::isDirectory (source) || ! copyFile (source, target))
        return false;

    if (source.deleteFile())
        return true;

    // the source stays, so the copy goes: the move did not happen
    target.deleteFile();
    return false;
}

bool PresetFileOperations::copyFile (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || FileAttributes::exists (target))
        return false;

    const auto partial = hiddenSiblingFor (target);

    if (FileCopy::copyOverwriting (source, partial) && FileMove::renameWithoutReplacing (partial, target))
        return true;

    partial.deleteFile();
    return false;
}

bool PresetFileOperations::copyFolder (const juce::File& source, const juce::File& target)
{
    if (! FileAttributes::isDirectory (source) || FileAttributes::exists (target))
        return false;

    const auto partial = hiddenSiblingFor (target);

    if (partial.createDirectory() && copyFolderContents (source, partial) && FileMove::renameWithoutReplacing (partial, target))
        return true;

    partial.deleteRecursively (false);
    return false;
}

bool PresetFileOperations::copyFolderContents (const juce::File& source, const juce::File& target)
{
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto child = entry.getFile();
        const auto childTarget = target.getChildFile (child.getFileName());

        // links are copied as links, never followed: a link to a parent cannot make the copy endless
        if (child.isSymbolicLink())
        {
            if (! child.getLinkedTarget().createSymbolicLink (childTarget, false))
                return false;
        }
        else if (child.isDirectory())
        {
            if (! childTarget.createDirectory() || ! copyFolderContents (child, childTarget))
                return false;
        }
        else if (! FileCopy::copyOverwriting (child, childTarget))
        {
            return false;
        }
    }

    return true;
}
