#include "platform/Trash.h"

#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileMove.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFolderMode = 0700;

bool deviceOf (const juce::File& entry, dev_t& device, bool followLink = false)
{
    struct stat info;
    const auto path = entry.getFullPathName().toRawUTF8();

    if ((followLink ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
        return false;

    device = info.st_dev;
    return true;
}

juce::File nearestExisting (juce::File file)
{
    while (FileAttributes::kindOf (file) == FileAttributes::Kind::missing && file != file.getParentDirectory())
        file = file.getParentDirectory();

    return file;
}

// A trash folder must be a real folder that is ours: a link planted in a shared place could
// send the trashed files anywhere. Only the home trash itself, the user's own, may be a link.
bool isOwnFolder (const juce::File& folder, bool followLink = false)
{
    struct stat info;
    const auto path = folder.getFullPathName().toRawUTF8();
    return (followLink ? ::stat (path, &info) : ::lstat (path, &info)) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

bool makeOwnFolder (const juce::File& folder, bool followLink = false)
{
    if (FileAttributes::kindOf (folder) == FileAttributes::Kind::missing)
    {
        const auto parent = folder.getParentDirectory();

        if (parent != folder && FileAttributes::kindOf (parent) == FileAttributes::Kind::missing && ! parent.createDirectory())
            return false;

        if (::mkdir (folder.getFullPathName().toRawUTF8(), privateFolderMode) != 0 && errno != EEXIST)
            return false;
    }

    return isOwnFolder (folder, followLink);
}

bool prepareTrash (const juce::File& trash, bool isHomeTrash)
{
    return makeOwnFolder (trash, isHomeTrash) && makeOwnFolder (trash.getChildFile ("files")) && makeOwnFolder (trash.getChildFile ("info"));
}

// The trash info's paths are URLs: every byte but the unreserved ones and "/" is escaped.
juce::String escapedPath (const juce::String& path)
{
    juce::String escaped;

    for (auto* byte = path.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = (unsigned char) *byte;

        if (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit ((char) c))
            escaped << (char) c;
        else if (juce::String ("/-_.!~*'()").containsChar ((juce::juce_wchar) c))
            escaped << (char) c;
        else
            escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return escaped;
}

juce::String deletionDate()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);

    char text[32];
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll (int fd, const juce::String& text)
{
    const auto* data = text.toRawUTF8();
    auto size = text.getNumBytesAsUTF8();

    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

juce::String candidateName (const juce::File& entry, int attempt)
{
    if (attempt == 1)
        return entry.getFileName();

    return entry.getFileNameWithoutExtension() + "." + juce::String (attempt) + entry.getFileExtension();
}

/** Claims a name in the trash by creating its info file first, exclusively, as the desktops do:
    two programs trashing at once never take the same name.
*/
bool claimName (const juce::File& trash, const juce::File& entry, const juce::String& recordedPath, juce::File& infoFile, juce::File& trashedEntry)
{
    const auto content = "[Trash Info]\nPath=" + escapedPath (recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = candidateName (entry, attempt);
        infoFile = FileAttributes::childNamed (trash.getChildFile ("info"), name + ".trashinfo");
        trashedEntry = FileAttributes::childNamed (trash.getChildFile ("files"), name);

        const auto fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        const auto written = writeAll (fd, content) && ::fsync (fd) == 0;
        const auto closed = ::close (fd) == 0;

        // a name taken in files/ without an info file is still taken
        if (written && closed && FileAttributes::kindOf (trashedEntry) == FileAttributes::Kind::missing)
            return true;

        ::unlink (infoFile.getFullPathName().toRawUTF8());

        if (! (written && closed))
            return false;
    }

    return false;
}

juce::String recordedPathOf (const juce::File& entry, const juce::File& topDirectory)
{
    return topDirectory == juce::File() ? entry.getFullPathName() : entry.getRelativePathFrom (topDirectory);
}

bool renameIntoTrash (const juce::File& trash, const juce::File& entry, const juce::File& topDirectory)
{
    juce::File infoFile, trashedEntry;

    if (! prepareTrash (trash, topDirectory == juce::File()) || ! claimName (trash, entry, recordedPathOf (entry, topDirectory), infoFile, trashedEntry))
        return false;

    if (FileMove::renameWithoutReplacing (entry, trashedEntry))
        return true;

    infoFile.deleteFile();
    return false;
}

bool removeEntry (const juce::File& entry)
{
    // a folder's links are removed as links: what they lead to is never touched
    if (FileAttributes::kindOf (entry) == FileAttributes::Kind::folder)
        return entry.deleteRecursively (false);

    return ::unlink (entry.getFullPathName().toRawUTF8()) == 0;
}

// From another file system the home trash takes a complete copy first; the entry is removed
// only then, so whatever happens, it is whole in one of the two places.
bool copyIntoTrash (const juce::File& trash, const juce::File& entry)
{
    juce::File infoFile, trashedEntry;

    if (! prepareTrash (trash, true) || ! claimName (trash, entry, entry.getFullPathName(), infoFile, trashedEntry))
        return false;

    if (! FileCopy::copyEntry (entry, trashedEntry))
    {
        removeEntry (trashedEntry);
        infoFile.deleteFile();
        return false;
    }

    return removeEntry (entry);
}

juce::File topDirectoryOf (const juce::File& entry, dev_t device)
{
    auto top = entry.getParentDirectory();
    dev_t parentDevice = 0;

    while (top != top.getParentDirectory() && deviceOf (top.getParentDirectory(), parentDevice) && parentDevice == device)
        top = top.getParentDirectory();

    return top;
}

/** The trash at the top of the entry's file system: the shared .Trash/UID when the
    administrator made .Trash (a sticky folder, no link), otherwise .Trash-UID, made when
    missing. None at the system's root, where no desktop looks for one.
*/
bool renameIntoTopDirectoryTrash (const juce::File& entry, dev_t device)
{
    const auto top = topDirectoryOf (entry, device);

    if (top == top.getParentDirectory())
        return false;

    const auto uid = juce::String ((int) ::getuid());
    const auto shared = top.getChildFile (".Trash");
    struct stat info;

    if (::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0
        && renameIntoTrash (shared.getChildFile (uid), entry, top))
        return true;

    return renameIntoTrash (top.getChildFile (".Trash-" + uid), entry, top);
}
} // namespace

juce::File Trash::homeTrash()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    if (dataHome != nullptr && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool Trash::moveToTrash (const juce::File& entry)
{
    dev_t entryDevice = 0, homeDevice = 0;

    if (! deviceOf (entry, entryDevice))
        return false;

    const auto home = homeTrash();
    const auto homeIsHere = deviceOf (nearestExisting (home), homeDevice, true) && homeDevice == entryDevice;

    if (homeIsHere ? renameIntoTrash (home, entry, {}) : renameIntoTopDirectoryTrash (entry, entryDevice))
        return true;

    return copyIntoTrash (home, entry);
}
