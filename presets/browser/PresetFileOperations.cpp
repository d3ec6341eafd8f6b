#include "presets/browser/PresetFileOperations.h"

#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileMove.h"

#include <sys/stat.h>

namespace
{
enum class EntryKind
{
    file,
    folder,
    link,
    other
};

// Asked of the entry itself, links not followed. The framework's own test takes a socket
// for a folder, and reading a named pipe would wait for ever: only plain files are copied.
EntryKind kindOf (const juce::File& entry, bool followLinks = false)
{
    struct stat info;
    const auto path = entry.getFullPathName().toRawUTF8();

    if ((followLinks ? stat (path, &info) : lstat (path, &info)) != 0)
        return EntryKind::other;

    if (S_ISLNK (info.st_mode))
        return EntryKind::link;

    if (S_ISDIR (info.st_mode))
        return EntryKind::folder;

    return S_ISREG (info.st_mode) ? EntryKind::file : EntryKind::other;
}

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
    if (kindOf (source, true) != EntryKind::file || FileAttributes::exists (target))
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

        switch (kindOf (child))
        {
            case EntryKind::link:
                // copied as a link, never followed: a link to a folder above cannot make the copy endless
                if (! child.getLinkedTarget().createSymbolicLink (childTarget, false))
                    return false;
                break;

            case EntryKind::folder:
                if (! childTarget.createDirectory() || ! copyFolderContents (child, childTarget))
                    return false;
                break;

            case EntryKind::file:
                if (! FileCopy::copyOverwriting (child, childTarget))
                    return false;
                break;

            case EntryKind::other:
                return false;
        }
    }

    return true;
}
