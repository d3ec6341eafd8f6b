/*
 * Checks which files the preset list shows and in what order, how rows map to files, and what a
 * drag or a key press gives. Most tests need no manager: they place small files with touch, let a
 * bare model scan the folder through rebuildFileList and read its rows. The last test follows one
 * rule, that the extension has to match in case, through the list, favourites, drags, the preset
 * store, the tree and the arrow buttons.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "plugin/Identifiers.h"
#include "presets/BrowserTestSupport.h"

class PresetList : public PresetManagerTest
{
protected:
    // The content is no valid preset, which is enough here because the list judges files by name.
    static juce::File touch (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    // Reads the rows directly and keeps their order and extensions, so sorting and filtering are
    // checked in one comparison.
    static juce::StringArray namesOf (const MListBoxModel& model)
    {
        juce::StringArray names;

        for (const auto& file : model.rows)
            names.add (file.getFileName());

        return names;
    }

    MListBoxModel model;
};

TEST_F (PresetList, DefaultComesFirstThenNamesIgnoringCase)
{
    const auto folder = root().getChildFile ("Sorted");

    for (const auto* name : { "Zeta", "alpha", "Default", "Beta" })
        touch (folder.getChildFile (juce::String (name) + StateIds::presetExtension));

    // neither a hidden file, nor another extension, nor a folder is a preset of the list
    touch (folder.getChildFile (".Hidden.MarvoltPreset"));
    touch (folder.getChildFile ("Notes.txt"));
    // A folder with the right extension shows that the name alone is not enough; the entry has to
    // be a file.
    folder.getChildFile ("Sub.MarvoltPreset").createDirectory();

    model.rebuildFileList (folder);
    // Plain character order would put "Beta" before "alpha", and both of them before "Default".
    EXPECT_EQ (namesOf (model), juce::StringArray ({ "Default.MarvoltPreset", "alpha.MarvoltPreset", "Beta.MarvoltPreset", "Zeta.MarvoltPreset" }));
    EXPECT_EQ (model.getFolder(), folder);

    // A missing folder has to clear the four rows from the scan before and not leave them
    // standing.
    model.rebuildFileList (folder.getChildFile ("Missing"));
    EXPECT_EQ (model.getNumRows(), 0);
}

TEST_F (PresetList, RowsAndFiles)
{
    const auto folder = root().getChildFile ("Rows");
    const auto kick = touch (folder.getChildFile ("Kick.MarvoltPreset"));
    model.rebuildFileList (folder);

    // With a single row, -1 and 1 are the nearest indices outside the list, and both give an empty
    // File instead of a failure.
    EXPECT_EQ (model.getFile (-1), juce::File());
    EXPECT_EQ (model.getFile (1), juce::File());
    EXPECT_EQ (model.getFile (0), kick);
    EXPECT_EQ (model.rowOfFile (kick), 0);
    // Upper and lower case count when a file is looked up, so "kick" does not find "Kick".
    EXPECT_EQ (model.rowOfFile (folder.getChildFile ("kick.MarvoltPreset")), -1);
}

TEST_F (PresetList, FavouritesViewShowsSameNamesFromDifferentFoldersAndSkipsMissingFiles)
{
    const auto a = touch (root().getChildFile ("A/Kick.MarvoltPreset"));
    const auto b = touch (root().getChildFile ("B/Kick.MarvoltPreset"));
    const auto clap = touch (root().getChildFile ("A/Clap.MarvoltPreset"));
    // Five entries but three rows: one file does not exist and one path is a folder.
    model.favourites = { b.getFullPathName(), root().getChildFile ("Gone.MarvoltPreset").getFullPathName(), a.getFullPathName(), clap.getFullPathName(), root().getChildFile ("A").getFullPathName() };

    model.rebuildFileList (root().getChildFile ("A"));
    model.showFavourites (true);
    EXPECT_TRUE (model.isShowingFavourites());
    ASSERT_EQ (model.getNumRows(), 3);
    EXPECT_EQ (model.getFile (0), clap);
    // The two presets named Kick tie in the sort, so the test accepts them in either order after
    // Clap.
    EXPECT_EQ (juce::Array<juce::File> ({ model.getFile (1), model.getFile (2) }).contains (a), true);
    EXPECT_EQ (juce::Array<juce::File> ({ model.getFile (1), model.getFile (2) }).contains (b), true);
    // Skipped entries stay among the favourites, so a preset whose file is away for a while is not
    // forgotten.
    EXPECT_EQ (model.favourites.size(), 5);

    // Leaving the favourites brings back the folder scanned before them, without another call to
    // rebuildFileList.
    model.showFavourites (false);
    EXPECT_EQ (namesOf (model), juce::StringArray ({ "Clap.MarvoltPreset", "Kick.MarvoltPreset" }));
}

TEST_F (PresetList, RowGeometry)
{
    // The star is centred in the row, (24 - 18) / 2 = 3, and the name starts 6 pixels after it: 3
    // + 18 + 6 = 27.
    EXPECT_EQ (MListBoxModel::starArea (24), juce::Rectangle<int> (3, 3, 18, 18));
    EXPECT_EQ (MListBoxModel::nameX (24), 27);
    // In a row 12 high the star is 14 wide, so its size does not simply shrink with the row. At
    // 22, the row height the browser uses, it is 18 again with a margin of (22 - 18) / 2 = 2.
    EXPECT_EQ (MListBoxModel::starArea (12).getWidth(), 14);
    EXPECT_EQ (MListBoxModel::nameX (12), 22);
    EXPECT_EQ (MListBoxModel::starArea (22), juce::Rectangle<int> (2, 2, 18, 18));
}

TEST_F (PresetList, DraggedRowsDescribeTheirFiles)
{
    const auto folder = root().getChildFile ("Drag");
    const auto a = touch (folder.getChildFile ("A.MarvoltPreset"));
    const auto b = touch (folder.getChildFile ("B.MarvoltPreset"));
    model.rebuildFileList (folder);

    juce::SparseSet<int> both;
    // The end of a range is not part of it, so { 0, 2 } means rows 0 and 1.
    both.addRange ({ 0, 2 });
    const auto description = model.getDragSourceDescription (both);
    EXPECT_EQ (description["kind"].toString(), "files");
    ASSERT_TRUE (description["paths"].isArray());
    EXPECT_EQ (description["paths"][0].toString(), a.getFullPathName());
    EXPECT_EQ (description["paths"][1].toString(), b.getFullPathName());

    // Added to the rows directly, because a scan would filter this file out. One such file in the
    // selection voids the whole drag, not just its own path.
    model.rows.add (folder.getChildFile ("Notes.txt"));
    juce::SparseSet<int> withOther;
    withOther.addRange ({ 0, 3 });
    EXPECT_TRUE (model.getDragSourceDescription (withOther).isVoid());

    juce::SparseSet<int> outside;
    outside.addRange ({ 7, 8 });
    EXPECT_TRUE (model.getDragSourceDescription (outside).isVoid());
}

TEST_F (PresetList, EveryKeyGoesToTheCallbackAndCountsAsHandled)
{
    MListBox list ("File List");
    // Without a callback the key still counts as handled, so it does not travel on to the parent.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));

    juce::Array<int> seen;
    list.keyCallback = [&] (const juce::KeyPress& key)
    {
        seen.add (key.getKeyCode());
        // The list ignores this result: keyPressed returns true although the callback says false.
        return false;
    };

    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (seen, juce::Array<int> ({ juce::KeyPress::upKey, 'a' }));
}

TEST_F (PresetList, OnlyTheExactExtensionIsAPreset)
{
    const auto folder = root().getChildFile ("Case");
    const auto kick = touch (folder.getChildFile ("Kick.MarvoltPreset"));
    const auto odd = touch (folder.getChildFile ("Odd.marvoltpreset"));
    touch (folder.getChildFile ("Loud.MARVOLTPRESET"));
    const auto topOdd = touch (root().getChildFile ("Top.marvoltpreset"));
    const auto outside = touch (home.documents().getChildFile ("Downloads/Import.marvoltpreset"));

    // the list and the favourites view
    model.rebuildFileList (folder);
    EXPECT_EQ (namesOf (model), juce::StringArray ({ "Kick.MarvoltPreset" }));
    // Being listed as a favourite does not get a file past the extension rule.
    model.favourites = { odd.getFullPathName(), kick.getFullPathName() };
    model.showFavourites (true);
    EXPECT_EQ (namesOf (model), juce::StringArray ({ "Kick.MarvoltPreset" }));

    // a drag that holds one
    model.rows.add (odd);
    // Rows 0 and 1 are Kick and the odd file that was just appended, and one of them is enough to
    // stop the drag.
    juce::SparseSet<int> both;
    both.addRange ({ 0, 2 });
    EXPECT_TRUE (model.getDragSourceDescription (both).isVoid());

    // the preset store's files at the top
    EXPECT_FALSE (processor->presetStore.findPresetFiles ({}).contains (topOdd));

    // the tree's drops and imports
    BrowserTest::TreeFixture fixture (root());
    auto* target = fixture.itemFor (root().getChildFile ("Case"));
    ASSERT_NE (target, nullptr);
    EXPECT_FALSE (target->isInterestedInDragSource (BrowserTest::filesDrag ({ odd }, &fixture.tree)));
    EXPECT_FALSE (target->isInterestedInFileDrag ({ outside.getFullPathName() }));
    // The drop is made although the item has just declined it, so filesDropped has to check the
    // extension for itself.
    target->filesDropped ({ outside.getFullPathName() }, 0);
    EXPECT_FALSE (folder.getChildFile ("Import.marvoltpreset").exists());
    BrowserTest::closeAlerts();

    // the browser's arrows step over them
    makeManager();
    // Kick is the one real preset in its folder, so both arrows have to come back to it. Landing
    // on another file would change the current file and the stored name.
    manager->loadPresetFile (kick);
    manager->nextButton.triggerClick();
    // The click arrives through the message loop, so the loop has to run before the result is
    // read.
    BrowserTest::pumpMessages();
    EXPECT_EQ (manager->currentPresetFile, kick);
    EXPECT_EQ (storedName(), "Case\\Kick");
    manager->previousButton.triggerClick();
    BrowserTest::pumpMessages();
    EXPECT_EQ (manager->currentPresetFile, kick);
}
