#include "platform/RegularFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Asked before opening too: opening some devices already does something.
bool isRegularFileAt (const char* path)
{
    struct stat info;
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode);
}

bool readAll (int fd, juce::MemoryBlock& content, size_t limit)
{
    constexpr size_t chunk = 64 * 1024;
    size_t used = 0;

    for (;;)
    {
        // one byte beyond the limit tells a file that is too big from one that just fits
        const auto wanted = limit - used >= chunk ? chunk : limit - used + 1;
        content.ensureSize (used + wanted);
        const auto got = ::read (fd, static_cast<char*> (content.getData()) + used, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (got == 0)
            break;

        used += (size_t) got;

        if (used > limit)
            return false;
    }

    content.setSize (used);
    return true;
}
} // namespace

bool RegularFileReader::read (const juce::File& file, juce::MemoryBlock& content, size_t limit)
{
    content.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! isRegularFileAt (path.toRawUTF8()))
        return false;

    // without blocking: a pipe swapped in after the check above must not hold the open
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info;
    auto ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= limit;
    ok = ok && readAll (fd, content, limit);
    ::close (fd);

    if (! ok)
        content.reset();

    return ok;
}

juce::MemoryBlock RegularFileReader::read (const juce::File& file)
{
    juce::MemoryBlock content;
    read (file, content);
    return content;
}

bool RegularFileReader::isAbsentOrReadable (const juce::File& file)
{
    struct stat info;

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;

    juce::MemoryBlock content;
    return read (file, content);
}
