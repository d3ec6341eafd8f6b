#include "helpers/ScopedMount.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace
{
juce::StringArray mountTable()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/mountinfo").loadFileAsString());
    return lines;
}

// mountinfo writes a blank in a path as \040; the tests' paths hold no other such character
juce::String mountPointIn (const juce::StringArray& fields)
{
    return fields[4].replace ("\\040", " ");
}

juce::String reasonFor (const char* what)
{
    return juce::String (what) + " was refused (" + juce::String (std::strerror (errno)) + "): this test needs root with the right to mount";
}
} // namespace

ScopedMount::ScopedMount (const juce::File& at, bool mountedThere, const juce::String& reason)
    : folder (at)
    , isMounted (mountedThere)
    , why (reason)
{
    // the newest mount at the folder is this one; its id follows it wherever it is moved
    if (isMounted)
        for (const auto& line : mountTable())
            if (const auto fields = juce::StringArray::fromTokens (line, " ", ""); fields.size() > 4 && mountPointIn (fields) == at.getFullPathName())
                mountId = fields[0];
}

ScopedMount::ScopedMount (ScopedMount&& other) noexcept
    : folder (other.folder)
    , mountId (other.mountId)
    , isMounted (std::exchange (other.isMounted, false))
    , why (other.why)
{
}

ScopedMount::~ScopedMount()
{
    // detached: a folder still open somewhere must not keep the mount, and with it the test's files, alive
    if (isMounted)
        ::umount2 (currentMountPoint().toRawUTF8(), MNT_DETACH);
}

juce::String ScopedMount::currentMountPoint() const
{
    for (const auto& line : mountTable())
        if (const auto fields = juce::StringArray::fromTokens (line, " ", ""); fields.size() > 4 && fields[0] == mountId)
            return mountPointIn (fields);

    return folder.getFullPathName();
}

ScopedMount ScopedMount::tmpfs (const juce::File& at, int megabytes)
{
    at.createDirectory();
    const auto options = "size=" + juce::String (megabytes) + "m,mode=0755";

    if (::mount ("marvolt-test", at.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
        return { at, false, reasonFor ("mounting a tmpfs") };

    return { at, true, {} };
}

ScopedMount ScopedMount::bind (const juce::File& source, const juce::File& at, bool readOnly)
{
    at.createDirectory();
    const auto target = at.getFullPathName().toRawUTF8();

    if (::mount (source.getFullPathName().toRawUTF8(), target, nullptr, MS_BIND, nullptr) != 0)
        return { at, false, reasonFor ("a bind mount") };

    ScopedMount mount { at, true, {} };

    if (readOnly && ::mount (nullptr, target, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return { at, false, reasonFor ("making the bind mount read-only") };

    return mount;
}
