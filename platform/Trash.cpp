#include "platform/Trash.h"

#include "platform/CopiedEntries.h"
#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileMove.h"
#include "platform/MountTable.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t privateFolderMode = 0700;

// a file name's most bytes on the file systems in use, and what the info file's name adds
constexpr int longestName = 255;
const juce::String infoExtension { ".trashinfo" };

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

// The first bytes of the text that fit, never cutting a character in two.
/** The name in the trash: the entry's own, numbered from the second on, and shortened where it
    and its info file's name would not fit, as the desktops do; the info file keeps the full path.
*/
juce::String candidateName (const juce::File& entry, int attempt)
{
    const auto name = entry.getFileName();
    const auto extension = entry.getFileExtension().getNumBytesAsUTF8() <= 32 ? entry.getFileExtension() : juce::String();
    const auto stem = name.dropLastCharacters (extension.length());
    const auto number = attempt == 1 ? juce::String() : "." + juce::String (attempt);
    const auto room = longestName - (int) (infoExtension + number + extension).getNumBytesAsUTF8();

    if (attempt == 1 && (int) (name + infoExtension).getNumBytesAsUTF8() <= longestName)
        return name;

    return FileAttributes::firstBytesOf (stem, room) + number + extension;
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
        infoFile = FileAttributes::childNamed (trash.getChildFile ("info"), name + infoExtension);
        trashedEntry = FileAttributes::childNamed (trash.getChildFile ("files"), name);

        FileDescriptor info { ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) };

        if (! info.isOpen())
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        const auto written = info.writeAll (content.toRawUTF8(), content.getNumBytesAsUTF8()) && ::fsync (info.get()) == 0;
        const auto closed = info.close();

        // a name taken in files/ without an info file is still taken
        if (written && closed && FileAttributes::kindOf (trashedEntry) == FileAttributes::Kind::missing)
            return true;

        ::unlink (infoFile.getFullPathName().toRawUTF8());

        if (! (written && closed))
            return false;
    }

    return false;
}

/** How a rename into a trash ended: only a trash that could not take the entry, or a rename
    across file systems, leaves the copy into the home trash to try.
*/
enum class Step
{
    moved,
    noTrash,
    acrossFileSystems,
    refused
};

Step renameIntoTrash (const juce::File& trash, const juce::File& entry, const juce::String& recordedPath, bool isHomeTrash)
{
    juce::File infoFile, trashedEntry;

    if (! prepareTrash (trash, isHomeTrash) || ! claimName (trash, entry, recordedPath, infoFile, trashedEntry))
        return Step::noTrash;

    if (FileMove::renameWithoutReplacing (entry, trashedEntry))
        return Step::moved;

    const auto error = errno;
    infoFile.deleteFile();
    return error == EXDEV ? Step::acrossFileSystems : Step::refused;
}

void removeCopy (const juce::File& trashedEntry, const juce::File& infoFile)
{
    FileCopy::removeCopy (trashedEntry);
    infoFile.deleteFile();
}

/** From another file system the home trash takes a complete copy first. Then exactly what was
    copied is removed: what another instance added or replaced meanwhile stays. Where removing
    fails, what was removed comes back from the copy and the copy goes again.
*/
Trash::Result copyIntoTrash (const juce::File& trash, const juce::File& entry)
{
    juce::File infoFile, trashedEntry;

    if (! prepareTrash (trash, true) || ! claimName (trash, entry, entry.getFullPathName(), infoFile, trashedEntry))
        return {};

    CopiedEntries copied;

    if (! FileCopy::copyEntry (entry, trashedEntry, &copied) || ! copied.canBeRemovedFrom (entry))
    {
        removeCopy (trashedEntry, infoFile);
        return {};
    }

    const auto removal = copied.removeFrom (entry);

    if (removal.failed)
    {
        const auto notPutBack = copied.putBack (removal, entry, trashedEntry);

        if (notPutBack.isEmpty())
        {
            removeCopy (trashedEntry, infoFile);
            return {};
        }

        return { Trash::Outcome::partlyMoved, notPutBack };
    }

    if (removal.removed.isEmpty())
    {
        removeCopy (trashedEntry, infoFile);
        return {};
    }

    const auto stayed = copied.notCopiedIn (entry);
    return { stayed.isEmpty() ? Trash::Outcome::moved : Trash::Outcome::notWhole, stayed };
}

/** The entry's path with every link above it resolved: a link in the path's text can lead onto
    another disk, whose trash is the one to use.
*/
juce::String realPathOf (const juce::File& entry)
{
    const auto parent = FileAttributes::realPath (entry.getParentDirectory());

    if (parent.isEmpty())
        return {};

    return (parent == "/" ? parent : parent + "/") + entry.getFileName();
}

/** The trash at the top of the entry's file system: the shared .Trash/UID when the
    administrator made .Trash (a sticky folder, no link), otherwise .Trash-UID, made when
    missing. None at the system's root, where no desktop looks for one.
*/
Step renameIntoTopDirectoryTrash (const juce::File& entry, const juce::String& realPath)
{
    const auto topPath = MountTable::mountPointOf (realPath);

    if (topPath.isEmpty() || topPath == "/" || ! realPath.startsWith (topPath + "/"))
        return Step::noTrash;

    const juce::File top (topPath);
    const auto recordedPath = realPath.substring (topPath.length() + 1);
    const auto uid = juce::String ((int) ::getuid());
    const auto shared = top.getChildFile (".Trash");
    struct stat info;

    if (::lstat (shared.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0)
        if (const auto step = renameIntoTrash (shared.getChildFile (uid), entry, recordedPath, false); step != Step::noTrash)
            return step;

    return renameIntoTrash (top.getChildFile (".Trash-" + uid), entry, recordedPath, false);
}

Trash::Result moveEntryToTrash (const juce::File& entry)
{
    dev_t entryDevice = 0, homeDevice = 0;
    const auto realPath = realPathOf (entry);

    if (! deviceOf (entry, entryDevice) || realPath.isEmpty())
        return {};

    // a share mounted there would be emptied into the trash, or go there with its content
    if (FileAttributes::kindOf (entry) == FileAttributes::Kind::folder && MountTable::hasMountAtOrBelow (realPath))
        return { Trash::Outcome::mountPoint, {} };

    const auto home = Trash::homeTrash();
    const auto homeIsHere = deviceOf (nearestExisting (home), homeDevice, true) && homeDevice == entryDevice;
    const auto step = homeIsHere ? renameIntoTrash (home, entry, entry.getFullPathName(), true) : renameIntoTopDirectoryTrash (entry, realPath);

    if (step == Step::moved)
        return { Trash::Outcome::moved, {} };

    // a rename refused on the entry's own file system is no reason to copy it
    if (step == Step::refused || (homeIsHere && step == Step::noTrash))
        return {};

    return copyIntoTrash (home, entry);
}
} // namespace

juce::File Trash::homeTrash()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    if (dataHome != nullptr && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

Trash::Result Trash::moveToTrash (const juce::File& entry)
{
    try
    {
        return moveEntryToTrash (entry);
    }
    catch (const std::exception&)
    {
        // a copy that fails removes what it made; past the copy, every entry is still in the
        // folder or in the trash's copy
        return {};
    }
}
