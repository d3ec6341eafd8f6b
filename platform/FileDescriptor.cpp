#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

FileDescriptor::FileDescriptor (int descriptor) noexcept
    : fd (descriptor)
{
}

FileDescriptor::~FileDescriptor()
{
    close();
}

bool FileDescriptor::writeAll (const void* data, size_t size) const
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

bool FileDescriptor::close() noexcept
{
    return fd < 0 || ::close (std::exchange (fd, -1)) == 0;
}
