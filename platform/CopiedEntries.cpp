#include "platform/CopiedEntries.h"

#include "platform/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
juce::File entryIn (const juce::File& base, const juce::String& relativePath)
{
    return relativePath.isEmpty() ? base : juce::File (base.getFullPathName() + "/" + relativePath);
}

bool allowsRemovingIn (const juce::File& folder)
{
    struct statvfs fileSystem;
    const auto path = folder.getFullPathName().toRawUTF8();

    return ::faccessat (AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 && ::statvfs (path, &fileSystem) == 0
           && (fileSystem.f_flag & ST_RDONLY) == 0;
}
} // namespace

void CopiedEntries::add (const juce::String& relativePath, const struct stat& info)
{
    entries.push_back ({ relativePath, FileIdentity::of (info), info.st_mode });
}

bool CopiedEntries::canBeRemovedFrom (const juce::File& source) const
{
    if (! allowsRemovingIn (source.getParentDirectory()))
        return false;

    for (const auto& entry : entries)
        if (S_ISDIR (entry.mode) && ! allowsRemovingIn (entryIn (source, entry.relativePath)))
            return false;

    return true;
}

CopiedEntries::Removal CopiedEntries::removeFrom (const juce::File& source) const
{
    Removal removal;

    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        const auto path = entryIn (source, entry->relativePath);

        if (S_ISDIR (entry->mode))
        {
            if (::rmdir (path.getFullPathName().toRawUTF8()) == 0)
                removal.removed.add (entry->relativePath);
            else if (errno != ENOTEMPTY && errno != EEXIST)
                removal.failed = true;
        }
        else
        {
            const auto result = entry->identity.removeIfStillAt (path);

            if (result == FileIdentity::Removal::removed)
                removal.removed.add (entry->relativePath);
            else if (result == FileIdentity::Removal::failed)
                removal.failed = true;
        }

        if (removal.failed)
            break;
    }

    return removal;
}

juce::StringArray CopiedEntries::putBack (const Removal& removal, const juce::File& source, const juce::File& copy) const
{
    juce::StringArray notPutBack;

    // removed deepest first: put back in the opposite order, each folder before its content
    for (int i = removal.removed.size(); --i >= 0;)
    {
        const auto& relativePath = removal.removed[i];
        const auto* entry = find (relativePath);
        const auto target = entryIn (source, relativePath);
        const auto from = entryIn (copy, relativePath);
        auto restored = false;

        // open for its content first; its own mode comes back once that is in
        if (entry != nullptr && S_ISDIR (entry->mode))
            restored = ::mkdir (target.getFullPathName().toRawUTF8(), 0700) == 0;
        else if (entry != nullptr && S_ISLNK (entry->mode))
            restored = FileCopy::copyLink (from, target);
        else
            restored = FileCopy::copyFile (from, target);

        if (! restored)
            notPutBack.add (relativePath);
    }

    for (const auto& relativePath : removal.removed)
        if (const auto* entry = find (relativePath); entry != nullptr && S_ISDIR (entry->mode) && ! notPutBack.contains (relativePath))
            ::chmod (entryIn (source, relativePath).getFullPathName().toRawUTF8(), entry->mode & 07777);

    return notPutBack;
}

juce::StringArray CopiedEntries::notCopiedIn (const juce::File& source) const
{
    juce::StringArray found;
    listNotCopied (source, {}, found);
    return found;
}

const CopiedEntries::Entry* CopiedEntries::find (const juce::String& relativePath) const
{
    for (const auto& entry : entries)
        if (entry.relativePath == relativePath)
            return &entry;

    return nullptr;
}

void CopiedEntries::listNotCopied (const juce::File& source, const juce::String& relativePath, juce::StringArray& found) const
{
    const auto* entry = find (relativePath);
    const auto now = FileIdentity::of (entryIn (source, relativePath));

    if (! now.has_value())
        return;

    if (entry == nullptr || ! S_ISDIR (entry->mode))
    {
        if (entry == nullptr || entry->identity != *now)
            found.add (relativePath);

        return;
    }

    juce::StringArray names;
    FileCopy::listNames (entryIn (source, relativePath), names);

    for (const auto& name : names)
        listNotCopied (source, relativePath.isEmpty() ? name : relativePath + "/" + name, found);
}
