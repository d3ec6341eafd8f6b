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
    juce::StringArray names;

    if (! FileCopy::listNames (folder, names))
        return;

    for (const auto& name : names)
    {
        const auto entry = folder.getChildFile (name);
        struct stat info;

        // a link is removed itself, never what it leads to; a folder with everything in it,
        // names made only of dots too
        if (isTemporaryName (name) && ::lstat (entry.getFullPathName().toRawUTF8(), &info) == 0 && isOlderThanADay (info))
            FileCopy::removeCopy (entry);
    }
}
