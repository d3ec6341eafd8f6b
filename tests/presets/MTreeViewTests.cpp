/*
 * Drives the folder tree of the preset browser in a test window and checks keys, clicks, dragging,
 * row layout and painting. The fixture builds the tree over real folders and collects the folders
 * that the tree reports as selected. Most tests put it on screen, send input at the centre of a
 * row and then read the state of the items. Layout and the end of a drag depend on the message
 * loop, so those tests let messages run before they read a result.
 */
#include "editor/EditorTestSupport.h"
#include "presets/PresetTreeTest.h"
#include "presets/browser/MTreeViewItem.h"

using namespace BrowserTest;

// Gives each test a fresh tree over the same small set of folders. The folders are made before the
// fixture, since the fixture reads them as it builds the tree.
class MTreeViewTest : public PresetTreeTest
{
protected:
    void SetUp() override
    {
        makeFolders (root, { "Drums/Kicks", "Drums/Snares", "Keys", "Vocals" });
        fixture = std::make_unique<TreeFixture> (root);
    }
};

TEST_F (MTreeViewTest, EveryKeyIsHandledByTheTreeWithOrWithoutACallback)
{
    EditorTest::OnScreen screen (*fixture);
    fixture->tree.grabKeyboardFocus();
    // Kept so the end of the test can show that the up key left the selection alone.
    auto* selectedBefore = fixture->tree.getSelectedItem (0);
    ASSERT_TRUE (fixture->tree.hasKeyboardFocus (true));

    for (const auto& key : { juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress ('q'), juce::KeyPress (juce::KeyPress::F5Key) })
        EXPECT_TRUE (screen.key (key)) << "without a callback";

    juce::Array<int> seen;
    fixture->tree.keyCallback = [&] (const juce::KeyPress& key)
    {
        // The callback notes the key and returns false, yet the tree must still report the key as
        // handled.
        seen.add (key.getKeyCode());
        return false;
    };

    EXPECT_TRUE (screen.key (juce::KeyPress ('q')));
    EXPECT_TRUE (screen.key (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (seen, juce::Array<int> ({ 'q', juce::KeyPress::upKey }));

    // the tree has no navigation of its own: an arrow moves nothing unless the callback does
    EXPECT_EQ (fixture->tree.getSelectedItem (0), selectedBefore);
}

TEST_F (MTreeViewTest, RowsAreIndentedByTheTreesOwnIndentAndHeightsComeFromTheItems)
{
    auto& kicks = item ("Drums/Kicks");
    // Lets pending layout work finish, so that the positions read below are current.
    pumpMessages();

    // hidden root: the favourites node and the preset folder are level 0, Drums 1, Kicks 2
    EXPECT_EQ (fixture->tree.getIndentSize(), 8);
    EXPECT_EQ (fixture->rootFolder->getItemPosition (false).getX(), 8);
    // The left edge is (level + 1) times the indent: level 2 gives 3 * 8 = 24 here, and 3 * 12 =
    // 36 after the change below.
    EXPECT_EQ (kicks.getItemPosition (false).getX(), 24);

    fixture->tree.setIndentSize (12);
    EXPECT_EQ (kicks.getItemPosition (false).getX(), 36);

    for (int row = 0; row < fixture->tree.getNumRowsInTree(); ++row)
    {
        auto* rowItem = fixture->tree.getItemOnRow (row);
        ASSERT_NE (rowItem, nullptr);
        EXPECT_EQ (fixture->tree.getItemComponent (rowItem)->getHeight(), 20) << row;
        // Rows follow each other without gaps: row 3 starts at 3 * 20 = 60.
        EXPECT_EQ (rowItem->getItemPosition (false).getY(), 20 * row);
    }

    kicks.itemHeight = 33;
    // Changing the height alone is not enough here: the tree is told to update its items, and the
    // messages run before the new height is read.
    fixture->tree.updateVisibleItems();
    pumpMessages();
    EXPECT_EQ (fixture->tree.getItemComponent (&kicks)->getHeight(), 33);
}

TEST_F (MTreeViewTest, AClickSelectsExactlyThatRowAndReportsItsFolder)
{
    EditorTest::OnScreen screen (*fixture);
    auto& keys = item ("Keys");
    auto& snares = item ("Drums/Snares");

    // The second argument leaves other selections in place, so two rows are selected before the
    // click and both must lose their selection.
    snares.setSelected (true, false);
    fixture->favourites->setSelected (true, false);
    // Drops what was reported for the two selections above, so only reports from the click are
    // checked.
    fixture->selectedFolders.clear();

    screen.click (fixture->rowCentre (keys));

    EXPECT_EQ (fixture->tree.getNumSelectedItems(), 1);
    EXPECT_EQ (fixture->tree.getSelectedItem (0), &keys);
    // Without this an empty list would pass the loop below. One click may report the folder more
    // than once.
    ASSERT_FALSE (fixture->selectedFolders.isEmpty());

    for (const auto& folder : fixture->selectedFolders)
        EXPECT_EQ (folder, root.getChildFile ("Keys"));
}

TEST_F (MTreeViewTest, TheFavouritesNodeHasNoButtonAndReportsTheFavouritesFolder)
{
    EditorTest::OnScreen screen (*fixture);
    auto* favourites = fixture->favourites;

    EXPECT_FALSE (favourites->mightContainSubItems());
    // The node names its folder even when that folder is not on the disk.
    EXPECT_EQ (favourites->getFolder(), home.presetRoot().getChildFile ("FAV"));

    screen.click (fixture->rowCentre (*favourites));

    EXPECT_TRUE (favourites->isSelected());
    EXPECT_TRUE (fixture->selectedFolders.contains (home.presetRoot().getChildFile ("FAV")));
}

TEST_F (MTreeViewTest, TheOpenCloseButtonAndDoubleClicksToggleOnlyFoldersWithSubFolders)
{
    EditorTest::OnScreen screen (*fixture);
    auto& drums = item ("Drums");
    auto& keys = item ("Keys");
    ASSERT_TRUE (drums.isOpen());

    // the button lies one indent left of the label
    const auto buttonPoint = fixture->rowCentre (drums).translated (-10.0f - (float) fixture->tree.getIndentSize() * 0.5f, 0.0f);
    screen.click (buttonPoint);
    EXPECT_FALSE (drums.isOpen());
    screen.click (buttonPoint);
    EXPECT_TRUE (drums.isOpen());

    // A double click counts as one toggle, not as two that cancel out.
    screen.doubleClick (fixture->rowCentre (drums));
    EXPECT_FALSE (drums.isOpen());
    screen.doubleClick (fixture->rowCentre (drums));
    EXPECT_TRUE (drums.isOpen());

    // "Keys" has no sub-folders, so its state, whichever it is, must stay as it was.
    const auto keysWasOpen = keys.isOpen();
    screen.doubleClick (fixture->rowCentre (keys));
    EXPECT_EQ (keys.isOpen(), keysWasOpen);
}

TEST_F (MTreeViewTest, ADragStartsAfterFivePixelsAndOnlyForRowsWithADescription)
{
    EditorTest::OnScreen screen (*fixture);
    auto& keys = item ("Keys");
    const auto start = fixture->rowCentre (keys);

    screen.press (start);
    screen.drag (start.translated (0.0f, 4.0f));
    EXPECT_FALSE (fixture->isDragAndDropActive()) << "4 pixels is not yet a drag";
    screen.drag (start.translated (0.0f, 5.0f));
    EXPECT_TRUE (fixture->isDragAndDropActive());
    screen.release (start.translated (0.0f, 5.0f));
    // The drag ends through the message loop. Waiting here keeps the first drag from being taken
    // for one started by the favourites row.
    ASSERT_TRUE (runUntil ([&]
                           { return ! fixture->isDragAndDropActive(); }));

    // the favourites folder does not exist on the disk: its row gives nothing to drag
    const auto favourites = fixture->rowCentre (*fixture->favourites);
    screen.press (favourites);
    // 12 pixels is well past the 5 that start a drag, so distance can't be why nothing starts.
    screen.drag (favourites.translated (0.0f, 12.0f));
    EXPECT_FALSE (fixture->isDragAndDropActive());
    screen.release (favourites.translated (0.0f, 12.0f));
}

TEST_F (MTreeViewTest, PaintsItsOwnDarkBackgroundAndAFrameOpenOnTheRight)
{
    // Without a root item there are no rows, and the pixels show only the background and the
    // frame.
    fixture->tree.setRootItem (nullptr);
    fixture->tree.setSize (100, 60);

    // Half-transparent grey over black gives an opaque grey about half as bright as 0x55.
    const auto expected = juce::Colour (0xff000000).overlaidWith (juce::Colour (0x80555555));

    // Both colours must give the same picture: the tree does not use its background colour
    // setting.
    for (const auto background : { juce::Colours::transparentBlack, juce::Colours::red })
    {
        fixture->tree.setColour (MTreeView::backgroundColourId, background);
        const auto image = EditorTest::render (fixture->tree);

        EXPECT_EQ (image.getPixelAt (50, 30), expected) << "inside";
        EXPECT_NE (image.getPixelAt (50, 0), expected) << "top edge";
        EXPECT_NE (image.getPixelAt (0, 30), expected) << "left edge";
        EXPECT_NE (image.getPixelAt (50, 59), expected) << "bottom edge";
        // In an image 100 pixels wide x = 99 is the last column, and it must look like the inside.
        EXPECT_EQ (image.getPixelAt (99, 30), expected) << "no right edge";
    }
}
