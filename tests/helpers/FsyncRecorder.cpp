#include "helpers/FsyncRecorder.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define MARVOLT_FSYNC_RECORDER 0
#else
#define MARVOLT_FSYNC_RECORDER 1
#endif

namespace
{
std::atomic<bool> recording { false };
std::mutex recordLock;
juce::StringArray& folders()
{
    static juce::StringArray synced;
    return synced;
}

juce::String pathOf (int fd)
{
    char buffer[4096];
    const auto length = ::readlink (("/proc/self/fd/" + juce::String (fd)).toRawUTF8(), buffer, sizeof (buffer) - 1);
    return length > 0 ? juce::String::fromUTF8 (buffer, (int) length) : juce::String();
}

void recordIfFolder (int fd)
{
    struct stat info;

    if (! recording.load() || ::fstat (fd, &info) != 0 || ! S_ISDIR (info.st_mode))
        return;

    const std::lock_guard<std::mutex> lock (recordLock);
    folders().add (pathOf (fd));
}
} // namespace

#if MARVOLT_FSYNC_RECORDER
extern "C" int fsync (int fd)
{
    using Fsync = int (*) (int);
    static const auto real = reinterpret_cast<Fsync> (::dlsym (RTLD_NEXT, "fsync"));

    recordIfFolder (fd);
    return real (fd);
}
#endif

FsyncRecorder::FsyncRecorder()
{
    const std::lock_guard<std::mutex> lock (recordLock);
    folders().clear();
    recording = true;
}

FsyncRecorder::~FsyncRecorder()
{
    recording = false;
}

bool FsyncRecorder::isAvailable() noexcept
{
    return MARVOLT_FSYNC_RECORDER != 0;
}

juce::StringArray FsyncRecorder::syncedFolders() const
{
    const std::lock_guard<std::mutex> lock (recordLock);
    return folders();
}
