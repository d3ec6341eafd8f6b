/*
 * Reads the preset tree the way a screen reader does, through the accessibility handlers of the
 * tree and its rows, and checks the roles, titles, states and actions they report. The fixture
 * lays out folders, builds the tree over them and puts it on screen before a handler is asked for.
 * The tests turn a folder path into a row number, fetch the handler of that row and compare what
 * it tells with the tree's own items and selection.
 */
#include "editor/EditorTestSupport.h"
#include "helpers/TemporaryHome.h"
#include "presets/BrowserTestSupport.h"
#include "presets/browser/TreeRefresh.h"

#include <gtest/gtest.h>

using namespace BrowserTest;

class TreeAccessibilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders come first, so that the tree built from the disk on the next line has rows
        // for them.
        makeFolders (root, { "Drums/Kicks", "Keys" });
        fixture = std::make_unique<TreeFixture> (root);
        // handlers exist only for components in a window, as a screen reader finds them
        screen = std::make_unique<EditorTest::OnScreen> (*fixture);
        pumpMessages();
    }

    // Goes through the table interface of the tree, as a screen reader would. A value-returning
    // method cannot use ASSERT, so a missing handler throws, which ends the test as a failure.
    const juce::AccessibilityHandler& rowHandler (int row)
    {
        auto* table = treeHandler().getTableInterface();
        const auto* handler = table != nullptr ? table->getRowHandler (row) : nullptr;

        if (handler == nullptr)
            throw std::runtime_error ("row " + std::to_string (row) + " has no handler");

        return *handler;
    }

    juce::AccessibilityHandler& treeHandler()
    {
        auto* handler = fixture->tree.getAccessibilityHandler();

        if (handler == nullptr)
            throw std::runtime_error ("the tree has no handler");

        return *handler;
    }

    // Counts visible rows from 0: favourites 0, Presets 1, Drums 2, Kicks 3, Keys 4. The path must
    // have an item in the tree, since the search result is used directly.
    int rowOf (const juce::String& relativePath)
    {
        return findItemForFile (*fixture->rootFolder, root.getChildFile (relativePath))->getRowNumberInTree();
    }

    // Declared first and so destroyed last: the folder stays on disk until the tree over it is
    // gone.
    TemporaryHome home;
    juce::File root = home.presetRoot();
    std::unique_ptr<TreeFixture> fixture;
    std::unique_ptr<EditorTest::OnScreen> screen;

    void TearDown() override
    {
        // The screen was made around the fixture, so it has to go while the fixture still exists.
        screen.reset();
        fixture.reset();
    }
};

TEST_F (TreeAccessibilityTest, TheTreeIsATableOfItsVisibleRows)
{
    auto& tree = treeHandler();
    EXPECT_EQ (tree.getRole(), juce::AccessibilityRole::tree);

    auto* table = tree.getTableInterface();
    ASSERT_NE (table, nullptr);

    // favourites, Presets, Drums, Kicks, Keys
    EXPECT_EQ (table->getNumRows(), 5);
    EXPECT_EQ (table->getNumColumns(), 1);

    const auto& kicks = rowHandler (rowOf ("Drums/Kicks"));
    EXPECT_EQ (kicks.getRole(), juce::AccessibilityRole::treeItem);
    ASSERT_TRUE (table->getRowSpan (kicks).hasValue());
    EXPECT_EQ (table->getRowSpan (kicks)->begin, 3);
    // Levels count from 0 at the top nodes: Presets 0, Drums 1, Kicks 2.
    EXPECT_EQ (kicks.getCellInterface()->getDisclosureLevel(), 2);
    EXPECT_EQ (kicks.getCellInterface()->getTableHandler(), &tree);
}

// The row in a title counts among siblings, not down the tree. Keys is visible row 4 but "row 1",
// as the second folder in Presets after Drums.
TEST_F (TreeAccessibilityTest, RowTitlesNameTheLevelAndTheIndexInTheParent)
{
    EXPECT_EQ (rowHandler (0).getTitle(), "Level 0 row 0") << "the favourites node";
    EXPECT_EQ (rowHandler (1).getTitle(), "Level 0 row 1") << "the preset folder";
    EXPECT_EQ (rowHandler (rowOf ("Keys")).getTitle(), "Level 1 row 1");
    EXPECT_EQ (rowHandler (rowOf ("Drums/Kicks")).getTitle(), "Level 2 row 0");
    EXPECT_EQ (rowHandler (0).getHelp(), "");
}

TEST_F (TreeAccessibilityTest, StatesTellExpandableAndExpandedFolders)
{
    const auto favourites = rowHandler (0).getCurrentState();
    EXPECT_FALSE (favourites.isExpandable());
    EXPECT_FALSE (favourites.isExpanded());
    EXPECT_TRUE (favourites.isSelectable());

    const auto drumsRow = rowOf ("Drums");
    EXPECT_TRUE (rowHandler (drumsRow).getCurrentState().isExpandable());
    EXPECT_TRUE (rowHandler (drumsRow).getCurrentState().isExpanded());

    const auto& drums = rowHandler (drumsRow);
    const auto disclosed = drums.getCellInterface()->getDisclosedRows();
    ASSERT_EQ (disclosed.size(), 1u);
    EXPECT_EQ (disclosed[0], &rowHandler (rowOf ("Drums/Kicks")));

    findItemForFile (*fixture->rootFolder, root.getChildFile ("Drums"))->setOpen (false);
    // Closing Drums hides only rows below it, so drumsRow stays valid. Keys moves from row 4 to
    // row 3 and is looked up again further down.
    pumpMessages();
    EXPECT_TRUE (rowHandler (drumsRow).getCurrentState().isCollapsed());
    EXPECT_TRUE (rowHandler (drumsRow).getCellInterface()->getDisclosedRows().empty());

    EXPECT_FALSE (rowHandler (rowOf ("Keys")).getCurrentState().isExpandable()) << "no sub-folders";
}

TEST_F (TreeAccessibilityTest, ToggleSelectsAnUnselectedRowAloneAndDeselectsASelectedOne)
{
    auto* keys = findItemForFile (*fixture->rootFolder, root.getChildFile ("Keys"));
    auto* drums = findItemForFile (*fixture->rootFolder, root.getChildFile ("Drums"));
    // Drums is selected first, so a count of one after the toggle proves that the old selection
    // was dropped.
    drums->setSelected (true, true);

    ASSERT_TRUE (rowHandler (rowOf ("Keys")).getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_TRUE (keys->isSelected());
    EXPECT_EQ (fixture->tree.getNumSelectedItems(), 1);
    EXPECT_TRUE (fixture->selectedFolders.contains (root.getChildFile ("Keys")));

    ASSERT_TRUE (rowHandler (rowOf ("Keys")).getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_FALSE (keys->isSelected());
    EXPECT_EQ (fixture->tree.getNumSelectedItems(), 0);
}

TEST_F (TreeAccessibilityTest, PressAndShowMenuBothSelectTheFolder)
{
    for (const auto action : { juce::AccessibilityActionType::press, juce::AccessibilityActionType::showMenu })
    {
        // Cleared in each round, so the selection made by press cannot pass for one made by
        // showMenu.
        fixture->selectedFolders.clear();
        fixture->tree.clearSelectedItems();

        ASSERT_TRUE (rowHandler (rowOf ("Keys")).getActions().invoke (action));
        EXPECT_TRUE (findItemForFile (*fixture->rootFolder, root.getChildFile ("Keys"))->isSelected());
        EXPECT_EQ (fixture->selectedFolders.getLast(), root.getChildFile ("Keys"));
    }
}
