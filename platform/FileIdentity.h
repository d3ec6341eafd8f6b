#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

/** Which file stands at a path: its device, inode, size and modification time. Another instance
    can replace a file by name at any moment; a file is removed by name only while it is still
    the one that was looked at (or copied) before.
*/
class FileIdentity
{
public:
    /** The entry itself at the path (a link is not followed), or none when nothing is there. */
    static std::optional<FileIdentity> of (const juce::File& entry);

    static FileIdentity of (const struct stat& info) noexcept;

    bool operator== (const FileIdentity& other) const noexcept;
    bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }

    enum class Removal
    {
        removed,
        replaced, // another file or none stands there now: left as it is
        failed
    };

    /** Unlinks the file or link at the path when it is still this one. */
    Removal removeIfStillAt (const juce::File& entry) const;

    /** Runs just before removeIfStillAt looks at the path again, so that tests can replace the
        file there as another instance would. Empty in use.
    */
    static std::function<void (const juce::File& entry)> beforeRemovingForTesting;

    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
};
