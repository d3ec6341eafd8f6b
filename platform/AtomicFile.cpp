#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool writeAndSync (const juce::File& file, const juce::MemoryBlock& data)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    const auto ok = writeAll (fd, static_cast<const char*> (data.getData()), data.getSize()) && ::fsync (fd) == 0;
    return (::close (fd) == 0) && ok;
}

// the rename itself must reach the disk too, or a power cut can bring the old file back
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    ::fsync (fd);
    ::close (fd);
}
} // namespace

juce::File AtomicFile::temporaryFileFor (const juce::File& target)
{
    // one name per process: two instances in different hosts never share a temporary file
    return target.getSiblingFile ("." + target.getFileName() + "." + juce::String ((int) ::getpid()) + ".saving");
}

bool AtomicFile::replace (const juce::File& target, const juce::MemoryBlock& data)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    const auto temporary = temporaryFileFor (target);

    // A temporary file left by an interrupted write is stale; anything else standing there
    // stops the write. The file is created afresh, so a planted link is never written through.
    if (temporary.isSymbolicLink() || temporary.existsAsFile())
        temporary.deleteFile();

    if (! writeAndSync (temporary, data))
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
