#include "platform/MountTable.h"

#include "platform/RegularFileReader.h"

#include <sys/stat.h>

namespace
{
// mountinfo writes blanks, tabs, newlines and backslashes in paths as three octal digits
juce::String unescaped (const juce::String& field)
{
    juce::MemoryOutputStream bytes;
    const auto* text = field.toRawUTF8();

    for (size_t i = 0; text[i] != 0; ++i)
    {
        const auto isOctal = [] (char c)
        { return c >= '0' && c <= '7'; };

        if (text[i] == '\\' && isOctal (text[i + 1]) && isOctal (text[i + 2]) && isOctal (text[i + 3]))
        {
            bytes.writeByte ((char) (((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
            i += 3;
        }
        else
        {
            bytes.writeByte (text[i]);
        }
    }

    return bytes.toUTF8();
}

bool isAtOrInside (const juce::String& path, const juce::String& folder)
{
    return path == folder || folder == "/" || path.startsWith (folder + "/");
}

bool deviceAt (const juce::String& path, dev_t& device)
{
    struct stat info;

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return false;

    device = info.st_dev;
    return true;
}

juce::String parentOf (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    return slash <= 0 ? juce::String ("/") : path.substring (0, slash);
}

juce::String mountPointByDevice (const juce::String& realPath)
{
    dev_t device = 0, parentDevice = 0;
    auto top = realPath;

    if (! deviceAt (top, device))
        return {};

    while (top != "/" && deviceAt (parentOf (top), parentDevice) && parentDevice == device)
        top = parentOf (top);

    return top;
}
} // namespace

juce::StringArray MountTable::mountPoints()
{
    juce::StringArray points;
    juce::MemoryBlock table;
    RegularFileReader::read (juce::File ("/proc/self/mountinfo"), table, RegularFileReader::anySize);
    juce::StringArray lines;
    lines.addLines (table.toString());

    // ID, parent ID, device, root, then the mount point
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");

        if (fields.size() > 4)
            points.add (unescaped (fields[4]));
    }

    return points;
}

juce::String MountTable::mountPointOf (const juce::String& realPath)
{
    juce::String nearest;

    for (const auto& point : mountPoints())
        if (isAtOrInside (realPath, point) && point.length() > nearest.length())
            nearest = point;

    return nearest.isNotEmpty() ? nearest : mountPointByDevice (realPath);
}

bool MountTable::hasMountAtOrBelow (const juce::String& realPath)
{
    for (const auto& point : mountPoints())
        if (point != "/" && isAtOrInside (point, realPath))
            return true;

    return false;
}
