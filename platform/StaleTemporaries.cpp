#include "platform/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
bool endsInPartial (const juce::String& name)
{
    if (name.endsWith (".partial"))
        return true;

    // a copy numbers its temporary when the first name is taken: ".Kick.partial(2)"
    const auto open = name.lastIndexOf (".partial(");
    const auto digits = name.substring (open + 9, name.length() - 1);
    return open > 0 && name.endsWithChar (')') && digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

bool isOlderThanADay (const struct stat& info)
{
    const auto modified = (juce::int64) info.st_mtime * 1000;
    return juce::Time::currentTimeMillis() - modified > StaleTemporaries::maximumAgeMilliseconds;
}
} // namespace

bool StaleTemporaries::isTemporaryName (const juce::String& name)
{
    return name.length() > 1 && name.startsWithChar ('.') && (name.endsWith (".saving") || endsInPartial (name));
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
