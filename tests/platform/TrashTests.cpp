/*
 * Exercises Trash::moveToTrash against real file systems and compares a folder's content before
 * and after. The fixture builds a folder holding presets and two links, takes a text snapshot with
 * contentOf, trashes the folder, and looks for the same snapshot in the trash beside a .trashinfo
 * entry. XDG_DATA_HOME decides where the home trash lies, so it is set before the call. Device
 * numbers tell whether the trashed item and that trash share a file system, and a test whose
 * layout the machine can't offer skips itself. Two further tests run PresetFileOperations copies
 * and moves through the same snapshots.
 */
#include <gtest/gtest.h>

#include "helpers/ScopedEnvironment.h"
#include "helpers/TemporaryHome.h"
#include "platform/FileAttributes.h"
#include "platform/Trash.h"
#include "presets/browser/PresetFileOperations.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A fresh folder on the tmpfs at /dev/shm, removed again. */
class ShmFolder
{
public:
    ShmFolder()
    {
        // mkdtemp writes the final name over the six X's in place, so the pattern has to be a
        // writable string and already holds the real path when it becomes the folder. If the call
        // fails, folder stays an empty juce::File, which the tests assert against before they go
        // on.
        auto pattern = std::string ("/dev/shm/marvolt-trash-XXXXXX");

        if (mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    // The false means links are removed as links and not followed, so clearing up can't delete
    // what a leftover link leads to.
    ~ShmFolder() { folder.deleteRecursively (false); }

    juce::File folder;
};

// lstat looks at the entry itself, so a link reports the device it lies on and not its target's.
// The struct starts zeroed, which leaves 0 as the answer when the call fails.
dev_t deviceOf (const juce::File& file)
{
    struct stat info = {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_dev;
}

// Climbs while the parent is on the same device and returns the last folder before the device
// changes. With a tmpfs mounted at /dev/shm, /dev/shm/marvolt-trash-ab12cd gives /dev/shm. The
// root is its own parent in JUCE, so the first condition ends the loop there.
juce::File topOfFileSystem (juce::File file)
{
    while (file != file.getParentDirectory() && deviceOf (file.getParentDirectory()) == deviceOf (file))
        file = file.getParentDirectory();

    return file;
}

int modeOf (const juce::File& file)
{
    struct stat info = {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
    // comparison with 0700 therefore also fails if one of those three is set.
    return (int) (info.st_mode & 07777);
}

juce::StringArray infoLines (const juce::File& info)
{
    juce::StringArray lines;
    lines.addLines (info.loadFileAsString());
    // Blank lines go, so the size of the array counts lines with content. A missing file loads as
    // empty text and ends as an empty array.
    lines.removeEmptyStrings();
    return lines;
}

// The key is matched together with its equals sign, and the value runs from the first one, so
// "Path=/a=b" gives "/a=b". A key that isn't there gives an empty string, the same as a key
// without a value.
juce::String valueOf (const juce::StringArray& lines, const juce::String& key)
{
    for (const auto& line : lines)
        if (line.startsWith (key + "="))
            return line.fromFirstOccurrenceOf ("=", false, false);

    return {};
}

/** The deletion date as the desktops write it, local time; the time it names, or none. */
std::optional<juce::Time> parseDeletionDate (const juce::String& text)
{
    std::tm parts {};

    // Four digits of year, five fields of two digits and five separators make 19 characters.
    // strptime alone would accept text after the seconds or a field of one digit, and the length
    // rules both out.
    if (text.length() != 19 || strptime (text.toRawUTF8(), "%Y-%m-%dT%H:%M:%S", &parts) == nullptr)
        return std::nullopt;

    // A negative value lets mktime work out whether daylight saving applied at that moment. Left
    // at 0, a summer time would come out an hour off and miss the 60 second tolerance in the test
    // below.
    parts.tm_isdst = -1;
    return juce::Time ((juce::int64) std::mktime (&parts) * 1000);
}
} // namespace

/** Trashing into the desktop's trash: the home trash, the trash at the top of another file
    system, a complete copy when no trash there can take it, and nothing at all when no trash can.
    Every case keeps what the folder's links lead to as it was.
*/
class TrashTest : public testing::Test
{
protected:
    // Elsewhere lies beside Presets, outside what the tests trash, and holds the targets of the
    // links. Presets itself isn't created here: makeFolderIn brings it into being, and a test that
    // writes a preset without it creates the folder first.
    TrashTest()
    {
        presets = home.home().getChildFile ("Presets");
        outside = home.home().getChildFile ("Elsewhere");
        outside.getChildFile ("Samples").createDirectory();
        outside.getChildFile ("Samples/kick.wav").replaceWithText ("kick samples");
        outside.getChildFile ("notes.txt").replaceWithText ("notes");
    }

    /** A folder of presets with a sub-folder and links out of the preset folder. */
    juce::File makeFolderIn (const juce::File& parent, const juce::String& name)
    {
        const auto folder = parent.getChildFile (name);
        folder.getChildFile ("Kicks").createDirectory();
        folder.getChildFile ("Snare.MarvoltPreset").replaceWithText ("snare");
        folder.getChildFile ("Kicks/808.MarvoltPreset").replaceWithText ("808");
        // This link is made by JUCE with the full path of its target, so it leads to the same file
        // wherever the folder goes. The one in Kicks is relative, which gives the tests both
        // kinds.
        EXPECT_TRUE (outside.getChildFile ("notes.txt").createSymbolicLink (folder.getChildFile ("notes"), false));
        const auto samples = folder.getChildFile ("Kicks/samples");
        // A relative link is resolved from the folder it lies in, so the path is worked out from
        // Kicks. For Presets/Drums it is ../../../Elsewhere/Samples. The direct symlink call
        // stores exactly that text.
        const auto relative = outside.getChildFile ("Samples").getRelativePathFrom (samples.getParentDirectory());
        EXPECT_TRUE (relative.startsWith ("..")) << relative;
        EXPECT_EQ (::symlink (relative.toRawUTF8(), samples.getFullPathName().toRawUTF8()), 0);
        EXPECT_TRUE (samples.getChildFile ("kick.wav").existsAsFile()) << "the relative link leads out of the preset folder";
        return folder;
    }

    /** The folder's content, one line per entry, with links as their text and never followed. */
    static juce::String contentOf (const juce::File& folder)
    {
        juce::StringArray entries;
        listInto (entries, folder, folder);
        // The order in which a directory lists its entries isn't fixed, so the lines are sorted
        // before two snapshots are compared as one string.
        entries.sort (false);
        return entries.joinIntoString ("\n");
    }

    // Paths are taken from top, which stays the same through the recursion, so two copies in
    // different places give equal lines, such as "Kicks/808.MarvoltPreset = 808". The recursion
    // enters real folders and not links to folders. Links are compared by their text because a
    // relative one may lead nowhere once it lies in the trash.
    static void listInto (juce::StringArray& entries, const juce::File& top, const juce::File& folder)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            auto line = file.getRelativePathFrom (top);
            const auto kind = FileAttributes::kindOf (file);

            if (kind == FileAttributes::Kind::link)
                line << " -> " << file.getNativeLinkedTarget();
            else if (kind == FileAttributes::Kind::file)
                line << " = " << file.loadFileAsString();

            entries.add (line);

            if (kind == FileAttributes::Kind::folder)
                listInto (entries, top, file);
        }
    }

    // Looks for damage done through the links: a delete that followed them would lose these files,
    // and a copy that wrote through them would raise the count in Samples above 1.
    void expectOutsideUntouched()
    {
        EXPECT_EQ (outside.getChildFile ("notes.txt").loadFileAsString(), "notes");
        EXPECT_EQ (outside.getChildFile ("Samples/kick.wav").loadFileAsString(), "kick samples");
        EXPECT_EQ (outside.getChildFile ("Samples").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    TemporaryHome home;
    juce::File presets, outside;
};

TEST_F (TrashTest, AFolderGoesWholeIntoTheHomeTrashWithItsRestoreInformation)
{
    // Without a value for XDG_DATA_HOME the data folder is .local/share below the home folder,
    // which is where this test looks for the trash.
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto name = juce::String::fromUTF8 ("My Drums \xc3\xa9");
    const auto folder = makeFolderIn (presets, name);
    const auto before = contentOf (folder);
    const auto trash = home.home().getChildFile (".local/share/Trash");

    ASSERT_TRUE (Trash::moveToTrash (folder));

    EXPECT_FALSE (FileAttributes::exists (folder));
    const auto trashed = trash.getChildFile ("files").getChildFile (name);
    EXPECT_EQ (contentOf (trashed), before);
    EXPECT_EQ (modeOf (trash.getChildFile ("files")), 0700);
    EXPECT_EQ (modeOf (trash.getChildFile ("info")), 0700);

    const auto lines = infoLines (trash.getChildFile ("info").getChildFile (name + ".trashinfo"));
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "[Trash Info]");
    // The path is stored percent-encoded as UTF-8 bytes: the space becomes %20 and the accented
    // letter its two bytes %C3%A9, while the slashes stay. The next line decodes it back to the
    // full path.
    EXPECT_EQ (valueOf (lines, "Path"), presets.getFullPathName() + "/My%20Drums%20%C3%A9");
    EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (lines, "Path")), folder.getFullPathName());
    const auto date = parseDeletionDate (valueOf (lines, "DeletionDate"));
    ASSERT_TRUE (date.has_value()) << valueOf (lines, "DeletionDate");
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - *date).inSeconds()), 60.0);

    // a second folder of the same name takes a name of its own and its own restore information
    makeFolderIn (presets, name);
    ASSERT_TRUE (Trash::moveToTrash (folder));
    // The taken name gets ".2" after it, in files and in info alike, yet Path still names the
    // original place. The first entry is compared once more to show that the second didn't replace
    // or merge into it.
    EXPECT_EQ (contentOf (trash.getChildFile ("files").getChildFile (name + ".2")), before);
    EXPECT_EQ (contentOf (trashed), before);
    EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (infoLines (trash.getChildFile ("info").getChildFile (name + ".2.trashinfo")), "Path")), folder.getFullPathName());

    // a single preset too
    const auto preset = presets.getChildFile ("Lead.MarvoltPreset");
    preset.replaceWithText ("lead");
    ASSERT_TRUE (Trash::moveToTrash (preset));
    EXPECT_EQ (trash.getChildFile ("files/Lead.MarvoltPreset").loadFileAsString(), "lead");
    EXPECT_TRUE (trash.getChildFile ("info/Lead.MarvoltPreset.trashinfo").existsAsFile());
    expectOutsideUntouched();
}

// The Trash entry in the data folder is a link to another folder in the same home, and the preset
// has to arrive at the link's target.
TEST_F (TrashTest, AHomeTrashThatIsALinkOfTheUsersOwnIsUsed)
{
    const auto data = home.home().getChildFile ("data");
    const auto realTrash = home.home().getChildFile ("Trash elsewhere");
    ASSERT_TRUE (data.createDirectory() && realTrash.createDirectory());
    ASSERT_TRUE (realTrash.createSymbolicLink (data.getChildFile ("Trash"), false));
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", data.getFullPathName());

    const auto preset = presets.getChildFile ("Lead.MarvoltPreset");
    ASSERT_TRUE (presets.createDirectory() && preset.replaceWithText ("lead"));
    ASSERT_TRUE (Trash::moveToTrash (preset));
    EXPECT_EQ (realTrash.getChildFile ("files/Lead.MarvoltPreset").loadFileAsString(), "lead");
}

TEST_F (TrashTest, FromAnotherFileSystemTheFolderIsCopiedWholeIntoTheHomeTrashOrLandsInItsOwnTrash)
{
    const ShmFolder shm;
    ASSERT_NE (shm.folder, juce::File());
    // On one shared file system a plain rename would do, and the crossing this test is about
    // wouldn't happen.
    if (deviceOf (shm.folder) == deviceOf (home.home()))
        GTEST_SKIP() << "/dev/shm is no file system of its own here";

    // The home trash now lies on the tmpfs while the presets stay in the temporary home, so no
    // rename can take the folder there.
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", shm.folder.getFullPathName());
    const auto folder = makeFolderIn (presets, "Drums");
    const auto before = contentOf (folder);
    const auto top = topOfFileSystem (home.home());
    const auto topTrash = top.getChildFile (".Trash-" + juce::String ((int) getuid()));

    ASSERT_TRUE (Trash::moveToTrash (folder));
    EXPECT_FALSE (FileAttributes::exists (folder));

    const auto copied = shm.folder.getChildFile ("Trash/files/Drums");

    // Either outcome is right, depending on whether a trash can be used at the top of the
    // temporary home's file system. In the home trash Path is the full path; in a top-directory
    // trash it is relative to that top.
    if (FileAttributes::exists (copied))
    {
        EXPECT_EQ (contentOf (copied), before) << "copied completely";
        EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (infoLines (shm.folder.getChildFile ("Trash/info/Drums.trashinfo")), "Path")), folder.getFullPathName());
    }
    else
    {
        // a trash at the top of the test folder's own file system took it by a rename
        ASSERT_NE (top, juce::File ("/"));
        const auto name = infoLines (topTrash.getChildFile ("info/Drums.trashinfo"));
        EXPECT_EQ (contentOf (topTrash.getChildFile ("files/Drums")), before);
        EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (name, "Path")), folder.getRelativePathFrom (top));
        // This trash lies outside the temporary home, so the entries have to be taken out by hand.
        topTrash.getChildFile ("files/Drums").deleteRecursively (false);
        topTrash.getChildFile ("info/Drums.trashinfo").deleteFile();
    }

    expectOutsideUntouched();
}

TEST_F (TrashTest, OnAnotherFileSystemItsOwnTopDirectoryTrashTakesItWithARelativePath)
{
    const ShmFolder shm;
    ASSERT_NE (shm.folder, juce::File());
    if (deviceOf (shm.folder) == deviceOf (home.home()))
        GTEST_SKIP() << "/dev/shm is no file system of its own here";

    const auto top = topOfFileSystem (shm.folder);
    ASSERT_NE (top, juce::File ("/"));

    // The home trash is back in the temporary home, on a different device from the folder being
    // trashed, and must stay without it. The entry belongs in .Trash-<uid> at the top of the
    // tmpfs, .Trash-1000 for user 1000.
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto folder = makeFolderIn (shm.folder, "Pads");
    const auto before = contentOf (folder);

    ASSERT_TRUE (Trash::moveToTrash (folder));

    const auto topTrash = top.getChildFile (".Trash-" + juce::String ((int) getuid()));
    const auto lines = infoLines (topTrash.getChildFile ("info/Pads.trashinfo"));
    const auto trashed = topTrash.getChildFile ("files/Pads");
    EXPECT_FALSE (FileAttributes::exists (folder));
    EXPECT_EQ (modeOf (topTrash), 0700);
    EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (lines, "Path")), folder.getRelativePathFrom (top));
    EXPECT_EQ (contentOf (trashed), before);
    EXPECT_FALSE (home.home().getChildFile (".local/share/Trash/files/Pads").exists());

    // only this test's entries go; the trash folder stays for whoever else uses it
    trashed.deleteRecursively (false);
    topTrash.getChildFile ("info/Pads.trashinfo").deleteFile();
    expectOutsideUntouched();
}

TEST_F (TrashTest, WhenNoTrashCanTakeItNothingIsDeleted)
{
    const auto top = topOfFileSystem (home.home());

    if (top != juce::File ("/"))
        GTEST_SKIP() << "the temporary folder has a top-directory trash of its own at " << top.getFullPathName();

    // no home trash can be made below a plain file, and none is made at the system's root
    const auto plainFile = home.home().getChildFile ("plain");
    plainFile.replaceWithText ("x");
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", plainFile.getChildFile ("data").getFullPathName());

    const auto folder = makeFolderIn (presets, "Drums");
    const auto preset = presets.getChildFile ("Lead.MarvoltPreset");
    preset.replaceWithText ("lead");
    // The snapshot is of the whole preset folder, so one comparison at the end covers the folder,
    // the single preset and any stray entry the three refused calls might leave.
    const auto before = contentOf (presets);

    EXPECT_FALSE (Trash::moveToTrash (folder));
    EXPECT_FALSE (Trash::moveToTrash (preset));
    EXPECT_FALSE (Trash::moveToTrash (presets.getChildFile ("Missing.MarvoltPreset")));

    EXPECT_EQ (contentOf (presets), before);
    expectOutsideUntouched();
}

TEST_F (TrashTest, MovesAndCopiesOfAFolderKeepItsLinksAndWhatTheyLeadTo)
{
    const auto folder = makeFolderIn (presets, "Drums");
    const auto before = contentOf (folder);
    presets.getChildFile ("Copies").createDirectory();

    // The copy lies one level deeper, so its ../../../Elsewhere/Samples now points below Presets,
    // where nothing is. The text must be kept all the same, and the copy must not take in the
    // samples themselves.
    ASSERT_TRUE (PresetFileOperations::copyFolder (folder, presets.getChildFile ("Copies/Drums")));
    EXPECT_EQ (contentOf (presets.getChildFile ("Copies/Drums")), before) << "a relative link is copied as the same relative link";
    EXPECT_EQ (contentOf (folder), before);

    ASSERT_TRUE (PresetFileOperations::move (folder, presets.getChildFile ("Moved")));
    EXPECT_EQ (contentOf (presets.getChildFile ("Moved")), before);

    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    ASSERT_TRUE (Trash::moveToTrash (presets.getChildFile ("Copies")));
    ASSERT_TRUE (Trash::moveToTrash (presets.getChildFile ("Moved")));
    expectOutsideUntouched();
}

// JUCE reads a leading tilde in getChildFile as the home folder, so a file called
// ~Lead.MarvoltPreset would be looked up outside its parent. The names are therefore built with
// FileAttributes::childNamed, here and in the checks.
TEST_F (TrashTest, EntriesWhoseNamesStartWithATildeStayInsideTheirFolderWhenCopiedAndTrashed)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto folder = presets.getChildFile ("Leads");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (FileAttributes::childNamed (folder, "~Lead.MarvoltPreset").replaceWithText ("tilde lead"));
    // Counts the direct entries of the home folder, after Presets exists. The trash adds just
    // .local at that level, and a file written through a misread tilde would add another.
    const auto homeBefore = home.home().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size();

    ASSERT_TRUE (PresetFileOperations::copyFolder (folder, presets.getChildFile ("Copy")));
    EXPECT_EQ (FileAttributes::childNamed (presets.getChildFile ("Copy"), "~Lead.MarvoltPreset").loadFileAsString(), "tilde lead");

    ASSERT_TRUE (Trash::moveToTrash (FileAttributes::childNamed (folder, "~Lead.MarvoltPreset")));
    const auto trash = home.home().getChildFile (".local/share/Trash");
    EXPECT_EQ (FileAttributes::childNamed (trash.getChildFile ("files"), "~Lead.MarvoltPreset").loadFileAsString(), "tilde lead");
    EXPECT_TRUE (FileAttributes::childNamed (trash.getChildFile ("info"), "~Lead.MarvoltPreset.trashinfo").existsAsFile());

    // the trash folder is the only new entry in the home folder
    EXPECT_EQ (home.home().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), homeBefore + 1);
}
