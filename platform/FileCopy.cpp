#include "platform/FileCopy.h"

#include "platform/CopiedEntries.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

const juce::String FileCopy::temporarySuffix { ".partial" };

namespace
{
// enough of the target's name to tell its temporary apart in a listing
constexpr int temporaryNamePrefixBytes = 32;

// far above a preset, small enough that a sample file of any size never has to fit in memory
constexpr size_t chunkSize = 1024 * 1024;

bool copyBytes (const FileDescriptor& from, const FileDescriptor& to)
{
    const auto buffer = std::make_unique<char[]> (chunkSize);

    for (;;)
    {
        const auto got = ::read (from.get(), buffer.get(), chunkSize);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return false;

        if (got == 0)
            return true;

        if (! to.writeAll (buffer.get(), (size_t) got))
            return false;
    }
}

/** Streams a regular file into a new file at target, which gets the source's permissions and is
    synced; on failure nothing is left at target. info receives what the source was.
*/
bool streamInto (const juce::File& source, const juce::File& target, bool followLink, struct stat& info)
{
    const auto path = source.getFullPathName().toRawUTF8();

    // asked before opening too: opening some devices already does something
    if ((followLink ? ::stat (path, &info) : ::lstat (path, &info)) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const FileDescriptor in { ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)) };

    if (! in.isOpen() || ::fstat (in.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    FileDescriptor out { ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) };

    if (! out.isOpen())
        return false;

    auto copied = false;

    try
    {
        const struct timespec times[] = { info.st_atim, info.st_mtim };
        // the source's times go on last: a temporary that looks a day old while it is still
        // being written would be taken for one a stopped instance left
        copied = copyBytes (in, out) && ::fchmod (out.get(), info.st_mode & 0777) == 0 && ::fsync (out.get()) == 0
                 && ::futimens (out.get(), times) == 0;
    }
    catch (const std::exception&)
    {
        copied = false;
    }

    copied = out.close() && copied;

    if (! copied)
        ::unlink (target.getFullPathName().toRawUTF8());

    return copied;
}

/** Closes its folder listing however the listing ends. */
struct FolderListing
{
    explicit FolderListing (const juce::File& folder)
        : dir (::opendir (folder.getFullPathName().toRawUTF8()))
    {
    }

    ~FolderListing()
    {
        if (dir != nullptr)
            ::closedir (dir);
    }

    DIR* dir;

    JUCE_DECLARE_NON_COPYABLE (FolderListing)
};

bool copyRecorded (const juce::File& source, const juce::File& target, CopiedEntries* copied, const juce::String& relativePath, dev_t parentDevice);

bool copyContentsRecorded (const juce::File& source, const juce::File& target, CopiedEntries* copied, const juce::String& relativePath, dev_t device)
{
    juce::StringArray names;

    if (! FileCopy::listNames (source, names))
        return false;

    for (const auto& name : names)
    {
        const auto inside = relativePath.isEmpty() ? name : relativePath + "/" + name;

        if (! copyRecorded (FileAttributes::childNamed (source, name), FileAttributes::childNamed (target, name), copied, inside, device))
            return false;
    }

    return true;
}

bool copyRecorded (const juce::File& source, const juce::File& target, CopiedEntries* copied, const juce::String& relativePath, dev_t parentDevice)
{
    struct stat info;

    if (source == juce::File() || target == juce::File() || FileAttributes::kindOf (target) != FileAttributes::Kind::missing
        || ::lstat (source.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    if (S_ISLNK (info.st_mode))
    {
        // copied as a link, never followed: a link to a folder above cannot make the copy endless
        if (! FileCopy::copyLink (source, target))
            return false;
    }
    else if (S_ISDIR (info.st_mode))
    {
        // a file system mounted inside is no part of the folder: it is never emptied with it
        if (copied != nullptr && parentDevice != 0 && info.st_dev != parentDevice)
            return false;

        if (::mkdir (target.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;

        if (copied != nullptr)
            copied->add (relativePath, info);

        return copyContentsRecorded (source, target, copied, relativePath, info.st_dev)
               && ::chmod (target.getFullPathName().toRawUTF8(), (info.st_mode & 0777) | S_IRWXU) == 0;
    }
    else if (S_ISREG (info.st_mode))
    {
        if (! streamInto (source, target, false, info))
            return false;
    }
    else
    {
        return false;
    }

    if (copied != nullptr)
        copied->add (relativePath, info);

    return true;
}
} // namespace

juce::File FileCopy::temporaryFor (const juce::File& target)
{
    const auto parent = target.getParentDirectory();
    // short whatever the target's name: a name that fits the file system can always be copied
    const auto name = target.getFileName();
    const auto hash = juce::String::toHexString ((juce::uint32) name.hashCode());
    return parent.getNonexistentChildFile ("." + FileAttributes::firstBytesOf (name, temporaryNamePrefixBytes) + "." + hash + temporarySuffix, {}, true);
}

bool FileCopy::isTemporaryName (const juce::String& name)
{
    if (name.length() < 2 || ! name.startsWithChar ('.'))
        return false;

    if (name.endsWith (temporarySuffix))
        return true;

    const auto open = name.lastIndexOf (temporarySuffix + "(");
    const auto digits = name.substring (open + temporarySuffix.length() + 1, name.length() - 1);
    return open > 0 && name.endsWithChar (')') && digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

bool FileCopy::copyOverwriting (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return FileAttributes::kindOf (source, true) == FileAttributes::Kind::file;

    if (target.isDirectory())
        return false;

    try
    {
        const auto partial = temporaryFor (target);
        struct stat info;

        if (! streamInto (source, partial, true, info))
            return false;

        if (std::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        partial.deleteFile();
    }
    catch (const std::exception&)
    {
    }

    return false;
}

bool FileCopy::copyFile (const juce::File& source, const juce::File& target, FileIdentity* copied)
{
    if (FileAttributes::exists (target))
        return false;

    try
    {
        const auto partial = temporaryFor (target);
        struct stat info;

        if (! streamInto (source, partial, true, info))
            return false;

        if (FileMove::renameWithoutReplacing (partial, target))
        {
            if (copied != nullptr)
                *copied = FileIdentity::of (info);

            return true;
        }

        partial.deleteFile();
    }
    catch (const std::exception&)
    {
    }

    return false;
}

bool FileCopy::copyLink (const juce::File& source, const juce::File& target)
{
    std::vector<char> text (4096);
    const auto length = ::readlink (source.getFullPathName().toRawUTF8(), text.data(), text.size() - 1);

    // readlink cuts a long text silently, so a result that fills the 4095 bytes offered is
    // refused; 4094 is the longest accepted.
    if (length < 0 || (size_t) length >= text.size() - 1)
        return false;

    // readlink adds no terminator, and symlink needs one.
    text[(size_t) length] = 0;
    return ::symlink (text.data(), target.getFullPathName().toRawUTF8()) == 0;
}

bool FileCopy::listNames (const juce::File& folder, juce::StringArray& names)
{
    names.clear();
    const FolderListing listing (folder);

    if (listing.dir == nullptr)
        return false;

    for (;;)
    {
        errno = 0;
        const auto* entry = ::readdir (listing.dir);

        if (entry == nullptr)
            return errno == 0;

        const std::string name (entry->d_name);

        if (name == "." || name == "..")
            continue;

        // a name that is no UTF-8 could not be named again: better refused than left out
        const auto text = juce::String::fromUTF8 (name.c_str());

        if (text.toStdString() != name)
            return false;

        names.add (text);
    }
}

bool FileCopy::copyFolderContents (const juce::File& source, const juce::File& target)
{
    try
    {
        return copyContentsRecorded (source, target, nullptr, {}, 0);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool FileCopy::removeCopy (const juce::File& copy)
{
    struct stat info;
    const auto path = copy.getFullPathName().toRawUTF8();

    if (::lstat (path, &info) != 0)
        return errno == ENOENT;

    if (! S_ISDIR (info.st_mode))
        return ::unlink (path) == 0;

    juce::StringArray names;
    listNames (copy, names);

    for (const auto& name : names)
        removeCopy (FileAttributes::childNamed (copy, name));

    return ::rmdir (path) == 0;
}

bool FileCopy::copyEntry (const juce::File& source, const juce::File& target, CopiedEntries* copied)
{
    try
    {
        struct stat parent;
        const auto parentDevice = ::stat (source.getParentDirectory().getFullPathName().toRawUTF8(), &parent) == 0 ? parent.st_dev : 0;
        return copyRecorded (source, target, copied, {}, parentDevice);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
