#include <gtest/gtest.h>

#include "helpers/ScopedMount.h"
#include "helpers/TemporaryHome.h"
#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/FileMove.h"
#include "presets/browser/PresetFileOperations.h"

#include <unistd.h>

namespace
{
enum class MoveForm
{
    noReplaceRename,
    fallback
};

/** Every move takes the fallback form while it lives, when asked to. */
struct ScopedMoveForm
{
    // The setting belongs to FileMove and outlives this object, so the destructor turns it off for
    // whatever test runs next. It does not bring back an earlier value, so two of these must not
    // overlap.
    explicit ScopedMoveForm (MoveForm form) { FileMove::useFallbackForTesting (form == MoveForm::fallback); }
    ~ScopedMoveForm() { FileMove::useFallbackForTesting (false); }
};

/** One line per entry below the folder, links as their text, files with their content. */
juce::String describe (const juce::File& entry)
{
    switch (FileAttributes::kindOf (entry))
    {
        case FileAttributes::Kind::missing:
            return "nothing";
        // Links are reported and not followed, so a link whose target is missing can still be
        // compared.
        case FileAttributes::Kind::link:
            return "link to " + entry.getNativeLinkedTarget();
        case FileAttributes::Kind::file:
            return "file " + entry.loadFileAsString();
        case FileAttributes::Kind::other:
            return "other";
        case FileAttributes::Kind::folder:
            break;
    }

    juce::StringArray lines { "folder" };

    for (const auto& child : entry.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        lines.add (child.getFileName() + ": " + describe (child));

    // Directory order is not fixed, so the lines are sorted. The word "folder" is sorted with
    // them, upper case first: a folder holding Kick and inside gives Kick, then "folder", then
    // inside.
    lines.sort (false);
    return lines.joinIntoString (", ");
}
} // namespace

/** The no-replace move, in the kernel's form and in the fallback for file systems that refuse
    it: never replaces anything that stands at the target, whatever the caller checked before.
*/
class NoReplaceMove : public testing::TestWithParam<MoveForm>
{
protected:
    // Files hold the name they were made with, so their content tells them apart and still shows
    // their origin after a move. An unknown kind makes nothing and only returns the path.
    juce::File make (const juce::String& name, const juce::String& kind)
    {
        const auto entry = home.home().getChildFile (name);

        if (kind == "file")
        {
            entry.replaceWithText (name);
        }
        else if (kind == "empty folder")
        {
            entry.createDirectory();
        }
        else if (kind == "folder")
        {
            entry.createDirectory();
            entry.getChildFile ("inside.MarvoltPreset").replaceWithText (name);
        }
        else if (kind == "link")
        {
            EXPECT_EQ (::symlink ("../somewhere", entry.getFullPathName().toRawUTF8()), 0);
        }

        return entry;
    }

    TemporaryHome home;
    ScopedMoveForm form { GetParam() };
};

TEST_P (NoReplaceMove, NothingAtTheTargetIsEverReplaced)
{
    const char* kinds[] = { "file", "empty folder", "folder", "link" };

    for (const auto* sourceKind : kinds)
    {
        for (const auto* targetKind : kinds)
        {
            // Gives each of the 16 pairs its own names, so what one pair leaves behind can't
            // disturb another.
            const auto label = juce::String (sourceKind) + " onto " + targetKind;
            const auto source = make ("source " + label, sourceKind);
            const auto target = make ("target " + label, targetKind);
            const auto sourceBefore = describe (source), targetBefore = describe (target);

            // called straight on a target that is there: as if it appeared after the caller looked
            EXPECT_FALSE (FileMove::renameWithoutReplacing (source, target)) << label;
            EXPECT_EQ (describe (source), sourceBefore) << label;
            EXPECT_EQ (describe (target), targetBefore) << label;
        }
    }
}

TEST_P (NoReplaceMove, ToAFreeNameEveryKindOfEntryMoves)
{
    for (const auto* kind : { "file", "empty folder", "folder", "link" })
    {
        const auto source = make ("source " + juce::String (kind), kind);
        const auto target = home.home().getChildFile ("moved " + juce::String (kind));
        const auto before = describe (source);

        EXPECT_TRUE (FileMove::renameWithoutReplacing (source, target)) << kind;
        EXPECT_EQ (describe (target), before) << kind;
        // The second check also catches a link left behind whose target is missing.
        EXPECT_FALSE (FileAttributes::exists (source) || source.isSymbolicLink()) << kind;
    }

    // A missing source fails and leaves nothing at the target.
    EXPECT_FALSE (FileMove::renameWithoutReplacing (home.home().getChildFile ("missing"), home.home().getChildFile ("anywhere")));
    EXPECT_FALSE (FileAttributes::exists (home.home().getChildFile ("anywhere")));

    const auto folder = make ("parent", "folder");
    // A folder can't go below itself, and the refused move must leave it whole.
    EXPECT_FALSE (FileMove::renameWithoutReplacing (folder, folder.getChildFile ("into itself")));
    EXPECT_EQ (describe (folder), "folder, inside.MarvoltPreset: file parent");
}

TEST_P (NoReplaceMove, BrowserMovesRenamesCopiesAndImportsWorkAndReplaceNothing)
{
    const auto presets = make ("Presets", "empty folder");
    const auto drums = make ("Presets/Drums", "folder");
    const auto keys = make ("Presets/Keys", "empty folder");
    const auto kick = make ("Presets/Drums/Kick.MarvoltPreset", "file");
    const auto desktop = make ("Desktop.MarvoltPreset", "file");

    // rename and move of a preset
    EXPECT_TRUE (PresetFileOperations::move (kick, drums.getChildFile ("Big Kick.MarvoltPreset")));
    EXPECT_TRUE (PresetFileOperations::move (drums.getChildFile ("Big Kick.MarvoltPreset"), keys.getChildFile ("Big Kick.MarvoltPreset")));
    EXPECT_EQ (describe (keys.getChildFile ("Big Kick.MarvoltPreset")), "file Presets/Drums/Kick.MarvoltPreset");

    // copies and an import
    EXPECT_TRUE (PresetFileOperations::copyFile (keys.getChildFile ("Big Kick.MarvoltPreset"), drums.getChildFile ("Big Kick.MarvoltPreset")));
    EXPECT_TRUE (PresetFileOperations::copyFile (desktop, keys.getChildFile ("Desktop.MarvoltPreset")));
    EXPECT_TRUE (PresetFileOperations::copyFolder (drums, keys.getChildFile ("Drums")));
    EXPECT_EQ (describe (keys.getChildFile ("Drums")), describe (drums));

    // a name as long as the file system takes is copied too: the copy's temporary stays short
    const auto longName = juce::String::repeatedString ("é", 118) + ".MarvoltPreset";
    ASSERT_EQ (longName.getNumBytesAsUTF8(), 250u);
    ASSERT_TRUE (AtomicFile::replace (drums.getChildFile (longName), juce::MemoryBlock ("long", 4)));
    EXPECT_TRUE (PresetFileOperations::copyFile (drums.getChildFile (longName), keys.getChildFile (longName)));
    EXPECT_EQ (keys.getChildFile (longName).loadFileAsString(), "long");
    ASSERT_TRUE (drums.getChildFile (longName).deleteFile() && keys.getChildFile (longName).deleteFile());

    // a folder move and rename
    EXPECT_TRUE (PresetFileOperations::move (keys.getChildFile ("Drums"), presets.getChildFile ("Percussion")));
    EXPECT_EQ (describe (presets.getChildFile ("Percussion")), describe (drums));

    // onto names that are taken, nothing changes
    const auto before = describe (presets);
    EXPECT_FALSE (PresetFileOperations::move (keys.getChildFile ("Big Kick.MarvoltPreset"), drums.getChildFile ("Big Kick.MarvoltPreset")));
    EXPECT_FALSE (PresetFileOperations::copyFile (desktop, keys.getChildFile ("Desktop.MarvoltPreset")));
    EXPECT_FALSE (PresetFileOperations::copyFolder (drums, presets.getChildFile ("Percussion")));
    EXPECT_FALSE (PresetFileOperations::move (keys, presets.getChildFile ("Drums")));
    EXPECT_EQ (describe (presets), before);
}

// The returned text ends each test's name, so it must differ between the forms and hold only
// characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P (BothForms, NoReplaceMove, testing::Values (MoveForm::noReplaceRename, MoveForm::fallback), [] (const auto& instance)
                          { return instance.param == MoveForm::fallback ? "Fallback" : "NoReplaceRename"; });

/** Another instance replaces a preset by name, with a newer file, while it is being moved: the
    moves that remove their source by name (the link-and-unlink form, the copy to another file
    system) leave the newer file where it is and move nothing.
*/
class MoveOfAReplacedFile : public testing::Test
{
protected:
    ~MoveOfAReplacedFile() override { FileIdentity::beforeRemovingForTesting = nullptr; }

    /** Replaces the source once, just before the move removes it, as a save by another instance does. */
    void replaceBeforeRemoving (const juce::File& source)
    {
        FileIdentity::beforeRemovingForTesting = [source, replaced = false] (const juce::File&) mutable
        {
            if (std::exchange (replaced, true))
                return;

            const auto newer = source.getSiblingFile (".newer");
            EXPECT_TRUE (newer.replaceWithText ("newer"));
            EXPECT_EQ (std::rename (newer.getFullPathName().toRawUTF8(), source.getFullPathName().toRawUTF8()), 0);
        };
    }

    TemporaryHome home;
};

TEST_F (MoveOfAReplacedFile, TheLinkAndUnlinkFormLeavesTheNewerFile)
{
    const ScopedMoveForm form (MoveForm::fallback);
    const auto source = home.home().getChildFile ("Kick.MarvoltPreset");
    const auto target = home.home().getChildFile ("Moved.MarvoltPreset");
    ASSERT_TRUE (source.replaceWithText ("older"));

    replaceBeforeRemoving (source);
    EXPECT_FALSE (FileMove::renameWithoutReplacing (source, target));
    EXPECT_EQ (describe (source), "file newer");
    EXPECT_EQ (describe (target), "nothing");

    // untouched meanwhile, it moves
    FileIdentity::beforeRemovingForTesting = nullptr;
    EXPECT_TRUE (FileMove::renameWithoutReplacing (source, target));
    EXPECT_EQ (describe (target), "file newer");
    EXPECT_EQ (describe (source), "nothing");
}

TEST_F (MoveOfAReplacedFile, AMoveToAnotherFileSystemLeavesTheNewerFileAndNoCopy)
{
    const auto disk = ScopedMount::tmpfs (home.home().getChildFile ("Second disk"));

    if (! disk.mounted())
        GTEST_SKIP() << disk.failure();

    const auto source = home.home().getChildFile ("Kick.MarvoltPreset");
    const auto target = home.home().getChildFile ("Second disk/Kick.MarvoltPreset");
    ASSERT_TRUE (source.replaceWithText ("older"));

    replaceBeforeRemoving (source);
    EXPECT_FALSE (PresetFileOperations::move (source, target));
    EXPECT_EQ (describe (source), "file newer");
    EXPECT_EQ (describe (home.home().getChildFile ("Second disk")), "folder") << "no copy, no temporary";

    FileIdentity::beforeRemovingForTesting = nullptr;
    EXPECT_TRUE (PresetFileOperations::move (source, target));
    EXPECT_EQ (describe (target), "file newer");
    EXPECT_EQ (describe (source), "nothing");
}
