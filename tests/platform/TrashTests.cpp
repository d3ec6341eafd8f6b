#include <gtest/gtest.h>

#include "helpers/ForkedChild.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/ScopedMount.h"
#include "helpers/TemporaryHome.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/Trash.h"
#include "presets/browser/PresetFileOperations.h"

#include <cstdlib>
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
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

/** When the entry itself last changed, in nanoseconds: a copy put back in its place is new. */
juce::int64 changeTimeOf (const juce::File& file)
{
    struct stat info = {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content;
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

TEST_F (TrashTest, ASecondPresetOfTheSameNameGetsAnInfoFileOfItsOwn)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto info = home.home().getChildFile (".local/share/Trash/info");
    const auto first = presets.getChildFile ("Drums/Kick.MarvoltPreset");
    const auto second = presets.getChildFile ("Keys/Kick.MarvoltPreset");
    ASSERT_TRUE (first.create() && first.replaceWithText ("drum kick") && second.create() && second.replaceWithText ("keys kick"));

    ASSERT_TRUE (Trash::moveToTrash (first));
    ASSERT_TRUE (Trash::moveToTrash (second));

    // the desktop lists a trashed entry by its info file: the first one must still have its own
    const auto pathIn = [&] (const juce::String& name)
    { return juce::URL::removeEscapeChars (valueOf (infoLines (info.getChildFile (name)), "Path")); };
    EXPECT_EQ (pathIn ("Kick.MarvoltPreset.trashinfo"), first.getFullPathName());
    EXPECT_EQ (pathIn ("Kick.2.MarvoltPreset.trashinfo"), second.getFullPathName());
    EXPECT_EQ (info.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (TrashTest, NamesTooLongForTheirInfoFileAreShortenedInTheTrashAndKeptWholeInTheirPath)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto trash = home.home().getChildFile (".local/share/Trash");
    const auto e = juce::String::fromUTF8 ("\xc3\xa9");

    // 246 to 255 bytes: the longest names a file system takes, three-byte characters at the cut
    const auto presetName = juce::String::repeatedString ("k", 232) + ".MarvoltPreset";
    const auto folderName = juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 85);
    ASSERT_EQ (presetName.getNumBytesAsUTF8(), 246u);
    ASSERT_EQ (folderName.getNumBytesAsUTF8(), 255u);
    juce::Array<juce::File> trashed;

    for (const auto& entry : { presets.getChildFile ("A/" + presetName), presets.getChildFile ("B/" + presetName), presets.getChildFile ("A/" + folderName), presets.getChildFile ("B/" + folderName) })
    {
        // written in place: the framework's own writing goes through a temporary whose name would not fit
        const auto file = entry.getFileName() == presetName ? entry : entry.getChildFile ("Pad.MarvoltPreset");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && out.writeText (entry.getFullPathName(), false, false, nullptr));
        out.flush();

        ASSERT_TRUE (Trash::moveToTrash (entry)) << entry.getFileName().getNumBytesAsUTF8() << " bytes";
        EXPECT_FALSE (FileAttributes::exists (entry));
        trashed.add (entry);
    }

    const auto infos = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (infos.size(), 4);

    for (const auto& infoFile : infos)
    {
        EXPECT_LE (infoFile.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (infoFile.getFileName().endsWith (".trashinfo"));
        const auto original = juce::File (juce::URL::removeEscapeChars (valueOf (infoLines (infoFile), "Path")));
        EXPECT_TRUE (trashed.contains (original)) << original.getFullPathName();

        // each trashed entry lies under its info file's name and holds what it held
        const auto entry = trash.getChildFile ("files").getChildFile (infoFile.getFileNameWithoutExtension());
        const auto content = entry.isDirectory() ? entry.getChildFile ("Pad.MarvoltPreset") : entry;
        EXPECT_EQ (content.loadFileAsString(), original.getFullPathName());
        EXPECT_TRUE (infoFile.getFileName().startsWith (original.getFileName().substring (0, 20)));
    }
}

TEST_F (TrashTest, ARenameRefusedOnTheEntrysOwnFileSystemIsNotTurnedIntoACopy)
{
    if (! ForkedChild::canActAsOrdinaryUser())
        GTEST_SKIP() << "this test drops to an ordinary user, which only root can";

    // a shared sticky folder: the ordinary user may not move root's folder out of it, though
    // the folder itself lets anyone remove what it holds
    const auto shared = presets.getChildFile ("Shared");
    const auto folder = shared.getChildFile ("Drums");
    ASSERT_TRUE (folder.getChildFile ("Kick.MarvoltPreset").create() && folder.getChildFile ("Kick.MarvoltPreset").replaceWithText ("kick"));
    ASSERT_TRUE (folder.getChildFile ("Snare.MarvoltPreset").replaceWithText ("snare"));
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 01777), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);

    const auto data = home.home().getChildFile ("data");
    ASSERT_TRUE (data.createDirectory());
    ASSERT_EQ (::chown (data.getFullPathName().toRawUTF8(), ForkedChild::ordinaryUser, ForkedChild::ordinaryUser), 0);
    ASSERT_EQ (::chmod (home.home().getFullPathName().toRawUTF8(), 0711), 0);
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", data.getFullPathName());
    const auto kick = changeTimeOf (folder.getChildFile ("Kick.MarvoltPreset"));
    const auto snare = changeTimeOf (folder.getChildFile ("Snare.MarvoltPreset"));

    const auto complaints = ForkedChild::run ([&]
                                              {
                                                  const auto result = Trash::moveToTrash (folder);
                                                  return result.outcome == Trash::Outcome::notMoved ? juce::String() : "ended as " + juce::String ((int) result.outcome); },
                                              ForkedChild::ordinaryUser);

    EXPECT_EQ (complaints, "");
    EXPECT_EQ (changeTimeOf (folder.getChildFile ("Kick.MarvoltPreset")), kick) << "the very same file, never copied away and back";
    EXPECT_EQ (changeTimeOf (folder.getChildFile ("Snare.MarvoltPreset")), snare);
    EXPECT_TRUE (data.getChildFile ("Trash/info").isDirectory()) << "the home trash could take it";
    EXPECT_EQ (data.getChildFile ("Trash/files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

/** The home trash on the test folder's disk and the presets on a second one, a fresh tmpfs,
    whose own top-directory trash is blocked: the trash's copy path.
*/
class TrashAcrossDisks : public TrashTest
{
protected:
    void SetUp() override
    {
        disk = std::make_unique<ScopedMount> (ScopedMount::tmpfs (home.home().getChildFile ("Second disk"), 64));

        if (! disk->mounted())
            GTEST_SKIP() << disk->failure();

        secondDisk = home.home().getChildFile ("Second disk");

        // a plain file where its trash would be: no trash at the top of the second disk
        ASSERT_TRUE (secondDisk.getChildFile (".Trash-" + juce::String ((int) ::getuid())).replaceWithText ("in the way"));
        ASSERT_TRUE (secondDisk.getChildFile (".Trash-" + juce::String (ForkedChild::ordinaryUser)).replaceWithText ("in the way"));
        homeTrash = home.home().getChildFile (".local/share/Trash");
    }

    void TearDown() override { disk.reset(); }

    juce::File writeFile (const juce::String& relativePath, const juce::String& content)
    {
        const auto file = secondDisk.getChildFile (relativePath);
        EXPECT_TRUE (file.create() && file.replaceWithText (content)) << relativePath;
        return file;
    }

    /** Everything in the home trash, as contentOf lists a folder. */
    juce::String homeTrashContent() const { return homeTrash.exists() ? contentOf (homeTrash) : juce::String(); }

    /** Hands the folder below the second disk to the ordinary user. */
    void giveToOrdinaryUser (const juce::File& entry)
    {
        ASSERT_EQ (::lchown (entry.getFullPathName().toRawUTF8(), ForkedChild::ordinaryUser, ForkedChild::ordinaryUser), 0);

        if (FileAttributes::kindOf (entry) == FileAttributes::Kind::folder)
            for (const auto& child : entry.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                giveToOrdinaryUser (child);
    }

    /** The home folder and the trash below it, open to the ordinary user. */
    void openHomeToOrdinaryUser()
    {
        ASSERT_EQ (::chmod (home.home().getFullPathName().toRawUTF8(), 0711), 0);
        ASSERT_TRUE (homeTrash.createDirectory());
        ASSERT_EQ (::chmod (homeTrash.getParentDirectory().getFullPathName().toRawUTF8(), 0711), 0);
        ASSERT_EQ (::chmod (homeTrash.getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), 0711), 0);
        giveToOrdinaryUser (homeTrash);
        giveToOrdinaryUser (secondDisk);
    }

    std::unique_ptr<ScopedMount> disk;
    juce::File secondDisk, homeTrash;
};

TEST_F (TrashAcrossDisks, OnlyWhatWasCopiedIsRemovedAndWhatAppearedMeanwhileStays)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto folder = secondDisk.getChildFile ("Pads");
    writeFile ("Pads/Warm.MarvoltPreset", "warm");
    writeFile ("Pads/Soft.MarvoltPreset", "soft");
    writeFile ("Pads/Strings/Slow.MarvoltPreset", "slow");
    writeFile ("Pads/Strings/Fast.MarvoltPreset", "fast");

    // another instance saves into the folder while the copy is being made, and replaces one
    auto saved = false;
    FileIdentity::beforeRemovingForTesting = [&] (const juce::File&)
    {
        if (std::exchange (saved, true))
            return;

        writeFile ("Pads/Strings/Fresh.MarvoltPreset", "fresh");
        writeFile ("Pads/Choir.tmp", "newer soft");
        ASSERT_TRUE (secondDisk.getChildFile ("Pads/Choir.tmp").moveFileTo (secondDisk.getChildFile ("Pads/Soft.MarvoltPreset")));
    };
    const auto result = Trash::moveToTrash (folder);
    FileIdentity::beforeRemovingForTesting = nullptr;

    EXPECT_FALSE (result) << "it did not go whole";
    EXPECT_EQ (result.outcome, Trash::Outcome::notWhole);
    auto stayed = result.entries;
    stayed.sort (false);
    EXPECT_EQ (stayed.joinIntoString (" | "), "Soft.MarvoltPreset | Strings/Fresh.MarvoltPreset");

    EXPECT_EQ (contentOf (folder), "Soft.MarvoltPreset = newer soft\nStrings\nStrings/Fresh.MarvoltPreset = fresh");
    EXPECT_EQ (contentOf (homeTrash.getChildFile ("files/Pads")),
               "Soft.MarvoltPreset = soft\nStrings\nStrings/Fast.MarvoltPreset = fast\nStrings/Slow.MarvoltPreset = slow\nWarm.MarvoltPreset = warm");
    EXPECT_EQ (juce::URL::removeEscapeChars (valueOf (infoLines (homeTrash.getChildFile ("info/Pads.trashinfo")), "Path")), folder.getFullPathName());
}

TEST_F (TrashAcrossDisks, NamesMadeOnlyOfDotsAndFilesOfAnySizeAreCopiedAndTrashed)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto folder = secondDisk.getChildFile ("Kit");
    writeFile ("Kit/Kick.MarvoltPreset", "kick");
    ASSERT_TRUE (FileAttributes::childNamed (folder, "...").replaceWithText ("three dots"));
    ASSERT_TRUE (FileAttributes::childNamed (folder, "....").createDirectory());
    ASSERT_TRUE (juce::File (folder.getFullPathName() + "/..../Inside.MarvoltPreset").replaceWithText ("inside"));

    // far over what a preset may hold: a sample file lying in the folder
    juce::MemoryBlock sample (3 * 1024 * 1024 + 17);

    for (size_t i = 0; i < sample.getSize(); ++i)
        sample[i] = (char) (i * 7 + i / 4096);

    ASSERT_TRUE (folder.getChildFile ("Sample.wav").replaceWithData (sample.getData(), sample.getSize()));
    const auto listing = "...\n....\n..../Inside.MarvoltPreset\nKick.MarvoltPreset\nSample.wav";
    const auto names = [] (const juce::File& top)
    {
        juce::StringArray found;

        for (const auto& path : { juce::String(), juce::String ("....") })
        {
            // listed here by the system itself: the framework's listings skip these names
            if (auto* dir = ::opendir ((top.getFullPathName() + "/" + path).toRawUTF8()))
            {
                while (const auto* entry = ::readdir (dir))
                    if (const juce::String name (entry->d_name); name != "." && name != "..")
                        found.add (path.isEmpty() ? name : path + "/" + name);

                ::closedir (dir);
            }
        }

        found.sort (false);
        return found.joinIntoString ("\n");
    };
    ASSERT_EQ (names (folder), listing);

    const auto copy = secondDisk.getChildFile ("Kit copy");
    ASSERT_TRUE (PresetFileOperations::copyFolder (folder, copy));
    EXPECT_EQ (names (copy), listing);
    EXPECT_EQ (FileAttributes::childNamed (copy, "...").loadFileAsString(), "three dots");
    EXPECT_TRUE (contentsOf (copy.getChildFile ("Sample.wav")) == sample);

    ASSERT_TRUE (Trash::moveToTrash (folder));
    EXPECT_FALSE (FileAttributes::exists (folder)) << "nothing is left behind";
    const auto trashed = homeTrash.getChildFile ("files/Kit");
    EXPECT_EQ (names (trashed), listing);
    EXPECT_EQ (juce::File (trashed.getFullPathName() + "/..../Inside.MarvoltPreset").loadFileAsString(), "inside");
    EXPECT_TRUE (contentsOf (trashed.getChildFile ("Sample.wav")) == sample);

    // a copy that fails on a disk too small for the sample, after the dots went, leaves none of it
    const auto small = ScopedMount::tmpfs (home.home().getChildFile ("Small disk"), 1);
    ASSERT_TRUE (small.mounted()) << small.failure();
    EXPECT_FALSE (PresetFileOperations::copyFolder (copy, home.home().getChildFile ("Small disk/Kit")));
    EXPECT_EQ (names (home.home().getChildFile ("Small disk")), "");
}

TEST_F (TrashAcrossDisks, AFolderThatCannotBeEmptiedByItsUserIsLeftWholeWithNothingInTheTrash)
{
    if (! ForkedChild::canActAsOrdinaryUser())
        GTEST_SKIP() << "this test drops to an ordinary user, which only root can";

    const auto folder = secondDisk.getChildFile ("Drums");
    writeFile ("Drums/Kick.MarvoltPreset", "kick");
    writeFile ("Drums/Locked/Snare.MarvoltPreset", "snare");
    writeFile ("Drums/Locked/Hat.MarvoltPreset", "hat");
    openHomeToOrdinaryUser();
    ASSERT_EQ (::chmod (folder.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0555), 0);
    const auto before = contentOf (folder);
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});

    const auto complaints = ForkedChild::run ([&]
                                              {
                                                  juce::String found;

                                                  // a second delete finds the same: no numbered copies pile up
                                                  for (int attempt = 0; attempt < 2; ++attempt)
                                                      if (const auto result = Trash::moveToTrash (folder); result.outcome != Trash::Outcome::notMoved)
                                                          found << "delete " << attempt << " ended as " << (int) result.outcome << "\n";

                                                  return found; },
                                              ForkedChild::ordinaryUser);

    EXPECT_EQ (complaints, "");
    EXPECT_EQ (contentOf (folder), before);
    EXPECT_EQ (homeTrash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << homeTrashContent();
    EXPECT_EQ (homeTrash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << homeTrashContent();
}

TEST_F (TrashAcrossDisks, WhenRemovingFailsWhatWasRemovedIsPutBackOrNamed)
{
    if (! ForkedChild::canActAsOrdinaryUser())
        GTEST_SKIP() << "this test drops to an ordinary user, which only root can";

    // one preset a folder: what went before the failure lies in folders that can take it back
    const auto spread = secondDisk.getChildFile ("Spread");
    writeFile ("Spread/A/One.MarvoltPreset", "one");
    writeFile ("Spread/B/Two.MarvoltPreset", "two");
    writeFile ("Spread/C/Three.MarvoltPreset", "three");

    // all in one folder: what went before the failure cannot go back there
    const auto packed = secondDisk.getChildFile ("Packed");
    writeFile ("Packed/Kicks/One.MarvoltPreset", "one");
    writeFile ("Packed/Kicks/Two.MarvoltPreset", "two");
    writeFile ("Packed/Kicks/Three.MarvoltPreset", "three");

    openHomeToOrdinaryUser();
    const auto spreadBefore = contentOf (spread);
    const auto packedBefore = contentOf (packed);
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});

    const auto complaints = ForkedChild::run ([&]
                                              {
                                                  juce::String found;
                                                  int removals = 0;

                                                  // the third removal finds its folder made read-only, as a share's owner might
                                                  FileIdentity::beforeRemovingForTesting = [&] (const juce::File& entry)
                                                  {
                                                      if (++removals == 3)
                                                          ::chmod (entry.getParentDirectory().getFullPathName().toRawUTF8(), 0555);
                                                  };

                                                  if (const auto result = Trash::moveToTrash (spread); result.outcome != Trash::Outcome::notMoved)
                                                      found << "spread ended as " << (int) result.outcome << "\n";

                                                  removals = 0;
                                                  const auto result = Trash::moveToTrash (packed);

                                                  if (result.outcome != Trash::Outcome::partlyMoved || result.entries.size() != 2)
                                                      found << "packed ended as " << (int) result.outcome << " with " << result.entries.joinIntoString (", ") << "\n";

                                                  for (const auto& entry : result.entries)
                                                      if (FileAttributes::exists (packed.getChildFile (entry)) || ! homeTrash.getChildFile ("files/Packed").getChildFile (entry).existsAsFile())
                                                          found << entry << " is said to be in the trash alone, and is not\n";

                                                  return found; },
                                              ForkedChild::ordinaryUser);

    EXPECT_EQ (complaints, "");
    EXPECT_EQ (contentOf (spread), spreadBefore) << "all put back";
    EXPECT_FALSE (homeTrash.getChildFile ("files/Spread").exists()) << "and the trash's copy gone again";
    EXPECT_FALSE (homeTrash.getChildFile ("info/Spread.trashinfo").exists());

    // what could not go back stays in the trash, where the desktop can restore it
    EXPECT_EQ (contentOf (homeTrash.getChildFile ("files/Packed")), packedBefore);
    EXPECT_TRUE (homeTrash.getChildFile ("info/Packed.trashinfo").existsAsFile());
    EXPECT_EQ (packed.getChildFile ("Kicks").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (TrashAcrossDisks, CopiesStreamSoAFileNeedNotFitInMemoryAndAFailedOneLeavesNothingOpen)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves its shadow memory up front: no address space limit can be set under it";
#endif

    // a sparse file: large to read, cheap to make
    const auto folder = secondDisk.getChildFile ("Samples");
    writeFile ("Samples/Kick.MarvoltPreset", "kick");
    constexpr off_t large = 48 * 1024 * 1024;
    ASSERT_EQ (::truncate (writeFile ("Samples/Long.wav", "").getFullPathName().toRawUTF8(), large), 0);
    const auto copies = home.home().getChildFile ("Copies");
    ASSERT_TRUE (copies.createDirectory());
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});

    const auto openDescriptors = []
    { return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories); };

    const auto complaints = ForkedChild::run ([&]
                                              {
                                                  juce::String found;
                                                  const auto limitAbove = [] (rlim_t room)
                                                  {
                                                      juce::StringArray status;
                                                      status.addLines (juce::File ("/proc/self/status").loadFileAsString());
                                                      rlim_t used = 0;

                                                      for (const auto& entry : status)
                                                          if (entry.startsWith ("VmSize:"))
                                                              used = (rlim_t) entry.fromFirstOccurrenceOf ("VmSize:", false, false).trim().getLargeIntValue() * 1024;

                                                      const rlimit limit { used + room, used + room };
                                                      return used > 0 && ::setrlimit (RLIMIT_AS, &limit) == 0;
                                                  };

                                                  // large blocks mapped and unmapped again, never kept in the heap for later
                                                  mallopt (M_MMAP_THRESHOLD, 64 * 1024);

                                                  // room for the copy's buffer, nowhere near room for the file
                                                  if (! limitAbove (16 * 1024 * 1024))
                                                      return juce::String ("no address space limit");

                                                  if (! PresetFileOperations::copyFolder (folder, copies.getChildFile ("Samples")))
                                                      found << "the folder was not copied\n";
                                                  else if (copies.getChildFile ("Samples/Long.wav").getSize() != large)
                                                      found << "the large file was not copied whole\n";

                                                  if (! Trash::moveToTrash (folder))
                                                      found << "the folder was not trashed\n";
                                                  else if (homeTrash.getChildFile ("files/Samples/Long.wav").getSize() != large)
                                                      found << "the large file was not trashed whole\n";

                                                  // no room even for the buffer: the copy fails, and cleans up after itself
                                                  const auto descriptors = openDescriptors();

                                                  std::vector<void*> held;
                                                  held.reserve (100000);

                                                  if (! limitAbove (0))
                                                      return found + "no tighter limit";

                                                  // and no free block of the buffer's size left in the heap either
                                                  while (auto* block = std::malloc (1024 * 1024))
                                                      held.push_back (block);

                                                  const auto copiedAgain = PresetFileOperations::copyFolder (copies.getChildFile ("Samples"), copies.getChildFile ("Again"));

                                                  for (auto* block : held)
                                                      std::free (block);

                                                  if (copiedAgain)
                                                      found << "copied without memory for it\n";

                                                  if (openDescriptors() != descriptors)
                                                      found << "descriptors left open\n";

                                                  if (copies.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") != 1 || copies.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1)
                                                      found << "a partial copy was left behind\n";

                                                  return found; });

    EXPECT_EQ (complaints, "");
    EXPECT_FALSE (folder.exists());

    // a disk that fills up halfway through a copy: nothing is left of it either
    const auto small = ScopedMount::tmpfs (home.home().getChildFile ("Small disk"), 1);
    ASSERT_TRUE (small.mounted()) << small.failure();
    EXPECT_FALSE (PresetFileOperations::copyFolder (copies.getChildFile ("Samples"), home.home().getChildFile ("Small disk/Samples")));
    EXPECT_EQ (home.home().getChildFile ("Small disk").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
