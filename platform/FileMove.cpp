#include "platform/FileMove.h"

#include "platform/FileIdentity.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace
{
std::atomic<bool> fallbackForced { false };

// A hard link fails when anything stands at the target, so nothing is replaced; the source's
// name goes only once the target's is there, and only while it still names the linked file:
// another instance may have put a newer one there in between.
bool moveFileByLink (const char* source, const char* target)
{
    if (::link (source, target) != 0)
        return false;

    // the paths are UTF-8: a File made from a plain char pointer would read them as ASCII
    const auto linked = FileIdentity::of (juce::File (juce::CharPointer_UTF8 (target)));
    const auto removal = linked.has_value() ? linked->removeIfStillAt (juce::File (juce::CharPointer_UTF8 (source))) : FileIdentity::Removal::failed;

    if (removal == FileIdentity::Removal::removed)
        return true;

    // why the source stayed, not what undoing the link says
    const auto reason = removal == FileIdentity::Removal::replaced ? EBUSY : errno;
    ::unlink (target);
    errno = reason;
    return false;
}

// Folders take no hard links. The empty folder claims the name (mkdir fails when anything is
// there); a rename may replace only an empty folder, and this one is ours.
bool moveFolderByClaim (const char* source, const char* target)
{
    if (::mkdir (target, 0700) != 0)
        return false;

    if (std::rename (source, target) == 0)
        return true;

    // something appeared inside meanwhile, or the rename is refused: the claim goes again
    const auto error = errno;
    ::rmdir (target);
    errno = error;
    return false;
}

bool renameWithoutNoReplaceFlag (const char* source, const char* target)
{
    struct stat info;

    if (::lstat (source, &info) != 0)
        return false;

    return S_ISDIR (info.st_mode) ? moveFolderByClaim (source, target) : moveFileByLink (source, target);
}
} // namespace

bool FileMove::renameWithoutReplacing (const juce::File& source, const juce::File& target)
{
    if (source.getFullPathName().isEmpty() || target.getFullPathName().isEmpty())
        return false;

    const auto sourcePath = source.getFullPathName().toRawUTF8();
    const auto targetPath = target.getFullPathName().toRawUTF8();

    if (! fallbackForced.load())
    {
        // the kernel checks for an existing target and renames in one step, so a file that
        // appears at the target meanwhile is never overwritten
        if (renameat2 (AT_FDCWD, sourcePath, AT_FDCWD, targetPath, RENAME_NOREPLACE) == 0)
            return true;

        if (errno != EINVAL && errno != ENOSYS)
            return false;
    }

    return renameWithoutNoReplaceFlag (sourcePath, targetPath);
}

void FileMove::useFallbackForTesting (bool useFallback) noexcept
{
    fallbackForced = useFallback;
}
