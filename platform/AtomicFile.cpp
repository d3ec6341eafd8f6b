#include "platform/AtomicFile.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// enough of the target's name to tell the temporary apart in a listing; the hash keeps two
// long names with the same start apart
constexpr int temporaryNamePrefixBytes = 32;

// The new file takes the old one's owner (where the process may: root saving a user's preset)
// and its permissions; set-id bits are never carried over.
void takeOwnerAndMode (int fd, const struct stat& old)
{
    if (::fchown (fd, old.st_uid, old.st_gid) != 0)
    {
        // an ordinary user keeps the file as their own
    }

    ::fchmod (fd, old.st_mode & 0777);
}

bool writeAndSync (const juce::File& file, const juce::MemoryBlock& data, const std::optional<struct stat>& old)
{
    FileDescriptor out { ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) };

    if (! out.isOpen())
        return false;

    if (old.has_value())
        takeOwnerAndMode (out.get(), *old);

    const auto ok = out.writeAll (data.getData(), data.getSize()) && ::fsync (out.get()) == 0;
    return out.close() && ok;
}

// A link is written through: the file it finally leads to is the one replaced. Empty when the
// path is a link that leads nowhere.
juce::File fileBehindLinks (const juce::File& target)
{
    struct stat info;

    if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return target;

    char resolved[PATH_MAX];

    if (::realpath (target.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::File (juce::CharPointer_UTF8 (resolved));
}

std::optional<struct stat> statusOf (const juce::File& file)
{
    struct stat info;

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return info;
}

bool mayWrite (const juce::File& file)
{
    return ::faccessat (AT_FDCWD, file.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) == 0;
}

} // namespace

void AtomicFile::syncFolder (const juce::File& folder)
{
    // the rename itself must reach the disk too, or a power cut can bring the old file back
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    ::fsync (fd);
    ::close (fd);
}

juce::File AtomicFile::temporaryFileFor (const juce::File& target)
{
    // one name per process: two instances in different hosts never share a temporary file
    const auto name = target.getFileName();
    const auto hash = juce::String::toHexString ((juce::uint32) name.hashCode());
    return target.getSiblingFile ("." + FileAttributes::firstBytesOf (name, temporaryNamePrefixBytes) + "." + hash + "." + juce::String ((int) ::getpid()) + ".saving");
}

bool AtomicFile::isWriteProtected (const juce::File& target)
{
    const auto file = fileBehindLinks (target);
    return file != juce::File() && statusOf (file).has_value() && ! mayWrite (file);
}

bool AtomicFile::replace (const juce::File& requestedTarget, const juce::MemoryBlock& data)
{
    if (requestedTarget.getFullPathName().isEmpty())
        return false;

    const auto target = fileBehindLinks (requestedTarget);

    if (target == juce::File())
        return false;

    const auto old = statusOf (target);

    if (old.has_value() && (! S_ISREG (old->st_mode) || ! mayWrite (target)))
        return false;

    const auto temporary = temporaryFileFor (target);

    // A temporary file left by an interrupted write is stale; anything else standing there
    // stops the write. The file is created afresh, so a planted link is never written through.
    if (temporary.isSymbolicLink() || temporary.existsAsFile())
        temporary.deleteFile();

    if (! writeAndSync (temporary, data, old))
    {
        if (temporary.existsAsFile() && ! temporary.isSymbolicLink())
            temporary.deleteFile();

        return false;
    }

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
}
