#include "platform/StaleTemporaries.h"

#include "platform/FileCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
bool isOlderThanADay (const struct stat& info)
{
    const auto modified = (juce::int64) info.st_mtime * 1000;
    return juce::Time::currentTimeMillis() - modified > StaleTemporaries::maximumAgeMilliseconds;
}
} // namespace

bool StaleTemporaries::isTemporaryName (const juce::String& name)
{
    return name.length() > 1 && name.startsWithChar ('.') && (name.endsWith (".saving") || FileCopy::isTemporaryName (name));
}

void StaleTemporaries::removeFrom (const juce::File& folder)
{
    auto* listing = ::opendir (folder.getFullPathName().toRawUTF8());

    if (listing == nullptr)
        return;

    juce::Array<juce::File> stale;

    while (const auto* entry = ::readdir (listing))
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (entry->d_name));
        struct stat info;

        if (! isTemporaryName (name) || ::fstatat (::dirfd (listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        if (isOlderThanADay (info))
            stale.add (folder.getChildFile (name));
    }

    ::closedir (listing);

    // deleteRecursively removes a link itself, never what it leads to
    for (const auto& file : stale)
        file.deleteRecursively (false);
}
