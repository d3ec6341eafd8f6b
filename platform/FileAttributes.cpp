#include "platform/FileAttributes.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

bool FileAttributes::exists (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.exists();
}

bool FileAttributes::isDirectory (const juce::File& file)
{
    return exists (file) && file.isDirectory();
}

bool FileAttributes::isHidden (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.');
}

FileAttributes::Kind FileAttributes::kindOf (const juce::File& entry, bool followLinks)
{
    struct stat info;
    const auto path = entry.getFullPathName();

    // Any failure of the call counts as missing, not just absence. A dangling link is a link by
    // default, but missing when links are followed.
    if (path.isEmpty() || (followLinks ? ::stat (path.toRawUTF8(), &info) : ::lstat (path.toRawUTF8(), &info)) != 0)
        return Kind::missing;

    // Reached only through lstat, since stat reports what the link leads to.
    if (S_ISLNK (info.st_mode))
        return Kind::link;

    if (S_ISDIR (info.st_mode))
        return Kind::folder;

    return S_ISREG (info.st_mode) ? Kind::file : Kind::other;
}

juce::String FileAttributes::realPath (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (file.getFullPathName().isEmpty() || ::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}

juce::File FileAttributes::childNamed (const juce::File& folder, const juce::String& name)
{
    // A name such as "a/b" or ".." would lead out of the folder or deeper than one level.
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar (juce::File::getSeparatorChar()))
        return {};

    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

juce::String FileAttributes::firstBytesOf (const juce::String& text, int maximumBytes)
{
    int characters = 0, bytes = 0;

    for (auto c : text)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (bytes > maximumBytes)
            break;

        ++characters;
    }

    return text.substring (0, characters);
}
