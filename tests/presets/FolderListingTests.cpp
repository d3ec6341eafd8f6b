/*
 * Checks how folder names are compared and how the rows of a tree item follow the folders on the
 * disk. The comparison tests call the function on plain strings. The fixture tests make real
 * folders, files and links below a temporary home, then ask the listing functions or open an item
 * and read its row names back. Opening an item is what reads the disk, so a test makes its folders
 * before it opens the item.
 */
#include "helpers/TemporaryHome.h"
#include "presets/BrowserTestSupport.h"
#include "presets/browser/FolderListing.h"
#include "presets/browser/MTreeViewItem.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace BrowserTest;

namespace
{
// Reduces a comparison result to -1, 0 or 1, so the table below depends on the direction and not
// on the size of the result: -7 gives 0 - 1 = -1.
int sign (int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

TEST (NaturalNameCompare, OrdersDigitRunsByValueAndLettersWithoutCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    // A digit run counts as one number: "b2" comes before "B10" because 2 < 10, although the
    // character '1' sorts before '2'. Leading zeros add nothing, so "x010" equals "x10", and a
    // name that is the start of another comes first.
    const Case cases[] = {
        { "A", "b2", -1 },
        { "b2", "B10", -1 },
        { "B10", "b2", 1 },
        { "x9", "x10", -1 },
        { "x10", "x9", 1 },
        { "x010", "x10", 0 },
        { "07", "7", 0 },
        { "abc", "abcd", -1 },
        { "abcd", "abc", 1 },
        { "", "a", -1 },
        { "a", "", 1 },
        { "", "", 0 },
        { "a", "B", -1 },
        { "Kick", "kick", 0 },
        { "Take 2 final", "Take 10 draft", -1 },
        { "x10a", "x10b", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sign (naturalNameCompare (juce::String::fromUTF8 (c.a), juce::String::fromUTF8 (c.b))), c.expected)
            << "'" << c.a << "' against '" << c.b << "'";
}

TEST (NaturalNameCompare, SurvivesDigitRunsLongerThanSixtyFourBits)
{
    // Forty nines are far beyond the largest 64-bit value, which has 20 digits, so the run can't
    // be held in an ordinary integer.
    const juce::String huge ("n" + juce::String::repeatedString ("9", 40));
    EXPECT_EQ (naturalNameCompare (huge, huge), 0);
    EXPECT_NE (naturalNameCompare (huge, "n1"), 0);
}

class FolderListingTest : public ::testing::Test
{
protected:
    // Must stay declared before root, whose initialiser calls it; members are initialised in the
    // order of their declaration.
    TemporaryHome home;
    juce::File root = home.presetRoot();

    void SetUp() override { root.createDirectory(); }
};

TEST_F (FolderListingTest, VisibleSubFoldersIgnoreDotNamedFoldersAndFiles)
{
    makeFolders (root, { "OnlyDots/.git", "OnlyDots/.cache", "WithOne/.hidden", "WithOne/Drums" });
    writePreset (root.getChildFile ("OnlyPresets"), "Kick");

    EXPECT_FALSE (hasVisibleSubFolders (root.getChildFile ("OnlyDots")));
    EXPECT_FALSE (hasVisibleSubFolders (root.getChildFile ("OnlyPresets")));
    // This folder is never made: a missing folder gives false, not an error.
    EXPECT_FALSE (hasVisibleSubFolders (root.getChildFile ("Missing")));
    EXPECT_TRUE (hasVisibleSubFolders (root.getChildFile ("WithOne")));
    EXPECT_TRUE (hasVisibleSubFolders (root));
}

TEST_F (FolderListingTest, DefaultPresetIsAnExistingFileNamedDefaultInAnyCase)
{
    const auto folder = root.getChildFile ("Defaults");
    // This folder shares its name with the last row of the table. The row "DEFAULT" makes a file
    // beside it, which needs a file system that tells letter case apart.
    makeFolders (folder, { "Default" });

    struct Case
    {
        const char* fileName;
        bool create;
        bool expected;
    };

    const Case cases[] = {
        { "Default.MarvoltPreset", true, true },
        { "default.txt", true, true },
        { "DEFAULT", true, true },
        { "Default copy.MarvoltPreset", true, false },
        { "Missing/Default.MarvoltPreset", false, false },
        { "Default", false, false }, // the folder made above
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.fileName);

        if (c.create)
        {
            ASSERT_TRUE (file.replaceWithText ("x"));
        }

        EXPECT_EQ (isDefaultPresetFile (file), c.expected) << c.fileName;
    }

    EXPECT_FALSE (isDefaultPresetFile (juce::File()));
}

TEST_F (FolderListingTest, OpeningAFolderListsItsVisibleSubFoldersInNaturalOrderFoldersFirst)
{
    const auto folder = root.getChildFile ("Mixed");
    makeFolders (folder, { "B10", ".secret", "x10", "b2", "x9", "A", "x010 copy" });
    // "Aaa" would come between "A" and "b2" if presets were listed as rows; the expected list has
    // folders only.
    writePreset (folder, "Aaa");

    MTreeViewItem item (folder, {});
    item.setOpen (true);

    // "x10" and "x010 copy" have equal numbers, so the longer name comes last.
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "A", "b2", "B10", "x9", "x10", "x010 copy" }));
}

TEST_F (FolderListingTest, OpeningAgainFollowsFoldersDeletedAndCreatedOnTheDisk)
{
    const auto folder = root.getChildFile ("Live");
    makeFolders (folder, { "Keep", "Goes" });

    MTreeViewItem item (folder, {});
    item.setOpen (true);
    ASSERT_EQ (subItemNames (item), juce::StringArray ({ "Goes", "Keep" }));

    ASSERT_TRUE (folder.getChildFile ("Goes").deleteRecursively());
    makeFolders (folder, { "Arrives" });

    // The close is needed before the next open, because setOpen acts only when the state changes.
    // The rows read here are still the old ones, although the disk has already changed.
    item.setOpen (false);
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "Goes", "Keep" })) << "closing keeps the rows";

    item.setOpen (true);
    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "Arrives", "Keep" }));
}

TEST_F (FolderListingTest, ItemsOfFoldersThatVanishedSortAfterExistingFolders)
{
    makeFolders (root, { "Zed", "Alpha" });

    MTreeViewItem parent (root, {});
    // The parent takes ownership of the items. They are added unsorted, with the vanished folder
    // at index 0 and an existing one at index 1.
    parent.addSubItem (new MTreeViewItem (root.getChildFile ("Aardvark gone"), {}));
    parent.addSubItem (new MTreeViewItem (root.getChildFile ("Zed"), {}));
    parent.addSubItem (new MTreeViewItem (root.getChildFile ("Alpha"), {}));

    EXPECT_TRUE (isItemBefore (*parent.getSubItem (1), *parent.getSubItem (0)));
    EXPECT_FALSE (isItemBefore (*parent.getSubItem (0), *parent.getSubItem (1)));

    sortChildItems (parent);
    // By name alone "Aardvark gone" would be first; existence on the disk is compared before the
    // name.
    EXPECT_EQ (subItemNames (parent), juce::StringArray ({ "Alpha", "Zed", "Aardvark gone" }));
}

TEST_F (FolderListingTest, AFolderNamedFavListsOnceHoweverOftenItsParentOpens)
{
    makeFolders (root, { "FAV", "Other" });

    MTreeViewItem item (root, {});

    // Three rounds fill the rows three times, so a row added without clearing the old ones would
    // show up as a duplicate.
    for (int i = 0; i < 3; ++i)
    {
        item.setOpen (false);
        item.setOpen (true);
    }

    EXPECT_EQ (subItemNames (item), juce::StringArray ({ "FAV", "Other" }));
}

TEST_F (FolderListingTest, ALinkBackToAFolderAboveIsNotListedEndlessly)
{
    makeFolders (root, { "Drums/Kicks" });
    // "Up" points back at the root, which makes a cycle. "Dangling" points at nothing, and
    // "Linked" at a real folder that is not above it.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Drums/Kicks/Up").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/nonexistent-target", root.getChildFile ("Drums/Dangling").getFullPathName().toRawUTF8()), 0);
    makeFolders (home.documents(), { "Elsewhere/Snares" });
    ASSERT_EQ (symlink (home.documents().getChildFile ("Elsewhere").getFullPathName().toRawUTF8(), root.getChildFile ("Linked").getFullPathName().toRawUTF8()), 0);

    // every folder opens as soon as it is added, as in the browser: a loop would never end
    TreeFixture fixture (root);

    auto* kicks = fixture.itemFor (root.getChildFile ("Drums/Kicks"));
    ASSERT_NE (kicks, nullptr);
    // "Up" exists in this folder on the disk, so zero rows means that the link was left out.
    EXPECT_EQ (kicks->getNumSubItems(), 0);

    auto* linked = fixture.itemFor (root.getChildFile ("Linked"));
    ASSERT_NE (linked, nullptr);
    EXPECT_EQ (subItemNames (*linked), juce::StringArray ({ "Snares" })) << "links to folders elsewhere stay usable";
}
