#include "platform/FileIdentity.h"

#include <unistd.h>

std::function<void (const juce::File&)> FileIdentity::beforeRemovingForTesting;

std::optional<FileIdentity> FileIdentity::of (const juce::File& entry)
{
    struct stat info;

    if (entry.getFullPathName().isEmpty() || ::lstat (entry.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return of (info);
}

FileIdentity FileIdentity::of (const struct stat& info) noexcept
{
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    return identity;
}

bool FileIdentity::operator== (const FileIdentity& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size
           && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileIdentity::Removal FileIdentity::removeIfStillAt (const juce::File& entry) const
{
    if (beforeRemovingForTesting)
        beforeRemovingForTesting (entry);

    const auto now = of (entry);

    if (! now.has_value() || *now != *this)
        return Removal::replaced;

    return ::unlink (entry.getFullPathName().toRawUTF8()) == 0 ? Removal::removed : Removal::failed;
}
