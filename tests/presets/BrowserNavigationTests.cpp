/*
 * Drives the preset browser with clicks, keys and drags in a real window and checks that tree,
 * list and loaded preset stay in step. The fixture saves three presets with different attack
 * values, builds the manager over them and puts it on screen. A test usually opens the browser
 * with openBrowserAt, sends input, then compares the tree's folder, the list's row, the stored
 * preset name and the attack parameter. Setting attack to 44, which no preset holds, makes a load
 * visible even when the same preset is loaded again.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "helpers/HangWatchdog.h"
#include "helpers/Screenshot.h"
#include "platform/FileAttributes.h"
#include "plugin/Identifiers.h"
#include "presets/BrowserTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using PresetBrowserTest::centreOf;
using PresetBrowserTest::pumpMessages;

/** The browser of a preset manager in a window, over a small preset library. */
class BrowserNavigation : public PresetManagerTest
{
protected:
    // The library is on disk before the manager is made. Attack is 11, 22 or 33, so the parameter
    // alone tells which preset was loaded. Empty has nothing to list, and Loops gives Drums a
    // sub-folder so that it can open and close in the tree.
    BrowserNavigation()
    {
        kick = savePreset ("Drums/Kick", ParamIds::attack, 11.0f);
        snare = savePreset ("Drums/Snare", ParamIds::attack, 22.0f);
        piano = savePreset ("Keys/Piano", ParamIds::attack, 33.0f);
        root().getChildFile ("Empty").createDirectory();
        root().getChildFile ("Drums/Loops").createDirectory();

        makeManager();
        screen = std::make_unique<EditorTest::OnScreen> (*manager);
    }

    // The window shows *manager, so it is taken down here, before the base class part of the
    // fixture goes.
    ~BrowserNavigation() override
    {
        screen.reset();
    }

    // The name button toggles, so the browser has to be closed when this is called. The preset is
    // loaded first because the browser opens at the current one.
    void openBrowserAt (const juce::File& preset)
    {
        manager->loadPresetFile (preset);
        screen->click (centreOf (manager->presetNameButton));
        pumpMessages (20);
        ASSERT_TRUE (manager->isBrowserOpen());
    }

    MTreeViewItem* treeItem (const juce::File& folder)
    {
        return manager->findItemForFile (*manager->tree.getRootItem(), folder);
    }

    // Without a selection this returns an empty file, so a comparison with a real folder fails as
    // a normal expectation instead of reading through a null pointer.
    juce::File selectedTreeFolder() const
    {
        auto* selected = manager->tree.getSelectedItem (0);
        return selected != nullptr ? selected->getFolder() : juce::File();
    }

    // getSelectedRow gives -1 when no row is selected, and that goes to getFile unchanged. Tests
    // that expect no selection therefore ask for the row number instead.
    juce::File selectedPreset() const
    {
        return manager->listModel.getFile (manager->fileList.getSelectedRow (0));
    }

    bool key (const juce::KeyPress& key) { return screen->key (key); }

    juce::File kick, snare, piano;
    std::unique_ptr<EditorTest::OnScreen> screen;
};

// Opening must select the preset's folder in the tree, list that folder, select the preset and
// give the list the focus, so arrow keys work at once.
TEST_F (BrowserNavigation, TheNameButtonOpensTheBrowserAtTheCurrentPresetAndClosesIt)
{
    openBrowserAt (snare);

    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));
    EXPECT_EQ (selectedPreset(), snare);
    EXPECT_TRUE (manager->fileList.hasKeyboardFocus (true));

    EditorTest::useEmbeddedFont();
    saveScreenshot (EditorTest::render (*manager, juce::Colours::darkslategrey), "browser-open-tree");

    screen->click (centreOf (manager->presetNameButton));
    EXPECT_FALSE (manager->isBrowserOpen());
}

TEST_F (BrowserNavigation, RightArrowGoesIntoTheListAndLoadsItsFirstRow)
{
    openBrowserAt (kick);
    // The parameter is moved away from what Kick loaded, so 33 further down can come only from
    // Piano being loaded by the key.
    setValue (*processor, ParamIds::attack, 44.0f);

    manager->tree.grabKeyboardFocus();
    manager->selectFolderInTree (root().getChildFile ("Keys"));
    // Choosing a folder in the tree lists it without selecting a row. The Right key then has to
    // select row 0 and load it.
    ASSERT_EQ (manager->fileList.getSelectedRow (0), -1);

    key (juce::KeyPress (juce::KeyPress::rightKey));

    EXPECT_EQ (selectedPreset(), piano);
    // The stored name is the path below the preset folder with a backslash between the parts and
    // no extension.
    EXPECT_EQ (storedName(), "Keys\\Piano");
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 33.0f);
    EXPECT_TRUE (manager->fileList.hasKeyboardFocus (true));

    // an empty folder: nothing to select, nothing loaded
    key (juce::KeyPress (juce::KeyPress::leftKey));
    ASSERT_TRUE (manager->tree.hasKeyboardFocus (true));
    manager->selectFolderInTree (root().getChildFile ("Empty"));
    key (juce::KeyPress (juce::KeyPress::rightKey));

    EXPECT_EQ (manager->fileList.getSelectedRow (0), -1);
    EXPECT_EQ (storedName(), "Keys\\Piano");
}

// Drums lists Kick in row 0 and Snare in row 1, so Up on Kick and Down on Snare have nowhere to
// go. Attack is set to 44 before each of those keys, since a row that merely stayed selected would
// otherwise look the same as one that was loaded again.
TEST_F (BrowserNavigation, ArrowsAtEitherEndOfTheListStayAndLoadTheRowAgain)
{
    openBrowserAt (kick);
    ASSERT_EQ (manager->fileList.getSelectedRow (0), 0);

    setValue (*processor, ParamIds::attack, 44.0f);
    key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (selectedPreset(), kick);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 11.0f) << "row 0 loaded again";

    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (selectedPreset(), snare);
    EXPECT_EQ (storedName(), "Drums\\Snare");

    setValue (*processor, ParamIds::attack, 44.0f);
    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (selectedPreset(), snare);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 22.0f) << "the last row loaded again";
}

// Opening a pipe for reading waits until someone opens it for writing, and /dev/zero can be read
// without end, so a plain load of either would freeze the interface. The test reaches such an
// entry by key, by click and by the next button.
TEST_F (BrowserNavigation, APipeOrDeviceInTheListIsClickedKeyedAndSteppedToWithoutAHang)
{
    const auto planted = root().getChildFile ("Drums/Loud.MarvoltPreset");

    for (const auto pipe : { true, false })
    {
        // Clears the entry left by the first pass, as mkfifo and symlink both fail on a name that
        // exists.
        planted.deleteFile();
        // The pointer leads into the path string held by planted, so it stays valid for as long as
        // planted does.
        const auto path = planted.getFullPathName().toRawUTF8();
        ASSERT_EQ (pipe ? ::mkfifo (path, 0644) : ::symlink ("/dev/zero", path), 0);
        // Only the pipe has a waiting reader that can be released, so the watchdog gets an empty
        // file in the device pass.
        const auto pipeToUnblock = pipe ? planted : juce::File();

        openBrowserAt (kick);
        ASSERT_EQ (manager->listModel.rowOfFile (planted), 1) << "listed between Kick and Snare";
        setValue (*processor, ParamIds::attack, 44.0f);

        {
            // Each watchdog lives in a block of its own, so it covers a single action and is gone
            // before the next one starts.
            HangWatchdog watchdog (pipeToUnblock);
            key (juce::KeyPress (juce::KeyPress::downKey));
            EXPECT_TRUE (watchdog.returnedInTime()) << "key, pipe " << pipe;
        }

        EXPECT_EQ (selectedPreset(), planted);
        EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 44.0f) << "nothing restored";

        {
            HangWatchdog watchdog (pipeToUnblock);
            const auto row = manager->fileList.getRowPosition (1, true);
            screen->click (screen->window().getLocalPoint (&manager->fileList, row.getCentre().toFloat()));
            EXPECT_TRUE (watchdog.returnedInTime()) << "click, pipe " << pipe;
        }

        // Puts the current preset back to row 0, so that the next button steps onto the planted
        // entry in row 1.
        manager->loadPresetFile (kick);
        {
            HangWatchdog watchdog (pipeToUnblock);
            screen->click (centreOf (manager->nextButton));
            EXPECT_TRUE (watchdog.returnedInTime()) << "arrow, pipe " << pipe;
        }

        // the instance goes on: the next preset loads as always
        EXPECT_EQ (selectedPreset(), planted);
        screen->click (centreOf (manager->nextButton));
        EXPECT_EQ (selectedPreset(), snare);
        EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 22.0f);
        // The entry must still be what was planted. kindOf reports the second one as a link and
        // not as the device behind it.
        EXPECT_EQ (FileAttributes::kindOf (planted), pipe ? FileAttributes::Kind::other : FileAttributes::Kind::link);
        // Closes the browser again, because openBrowserAt in the second pass would otherwise
        // toggle it shut.
        screen->click (centreOf (manager->presetNameButton));
    }
}

// Return has two meanings: in the list it closes the browser, in the tree it opens or closes the
// selected folder. Drums can toggle because it contains Loops, while Keys has no sub-folder, so
// there the key must leave the browser open as well.
TEST_F (BrowserNavigation, ReturnClosesTheBrowserFromTheListAndOnlyTogglesAFolderInTheTree)
{
    openBrowserAt (kick);

    manager->tree.grabKeyboardFocus();
    manager->selectFolderInTree (root().getChildFile ("Drums"));
    auto* drums = treeItem (root().getChildFile ("Drums"));
    ASSERT_TRUE (drums->isOpen());

    key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (drums->isOpen());
    EXPECT_TRUE (manager->isBrowserOpen());
    key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (drums->isOpen());

    // a folder without sub-folders does not toggle
    manager->selectFolderInTree (root().getChildFile ("Keys"));
    key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (manager->isBrowserOpen());

    key (juce::KeyPress (juce::KeyPress::rightKey));
    ASSERT_TRUE (manager->fileList.hasKeyboardFocus (true));
    key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (manager->isBrowserOpen());
}

// With Drums open the rows are the favourites, the preset folder, Drums, Loops, Empty and Keys.
// Home, Down and End are checked against that order, along with what the list shows.
TEST_F (BrowserNavigation, ArrowsInTheTreeWalkTheRowsAndShowEachFolder)
{
    openBrowserAt (kick);
    manager->tree.grabKeyboardFocus();

    key (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (manager->tree.getSelectedItem (0), manager->favouritesItem);
    EXPECT_TRUE (manager->listModel.isShowingFavourites());

    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (selectedTreeFolder(), root());
    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));

    key (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));

    // a page is the tree's height less the row's: on a tree four rows high, three rows
    manager->tree.setSize (manager->tree.getWidth(), manager->favouritesItem->itemHeight * 4);
    pumpMessages (20);
    // From Keys, three rows up pass Empty and Loops and reach Drums; three rows down lead back to
    // Keys.
    key (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
    key (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));

    // with a modifier the tree's keys do nothing
    key (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));
}

// New Folder and Delete follow what is selected: the favourites node is no folder on disk, so
// neither applies to it. Picking a favourite gives Delete a target but still leaves no folder to
// create in.
TEST_F (BrowserNavigation, TheFavouritesNodeDisablesNewFolderAndDeleteUntilAFavouriteIsPicked)
{
    manager->listModel.addFavourite (piano);
    openBrowserAt (kick);

    screen->click (BrowserTest::TreeFixture::rowCentreIn (manager->tree, *manager->favouritesItem));
    ASSERT_TRUE (manager->listModel.isShowingFavourites());
    EXPECT_FALSE (manager->newFolderButton.isEnabled());
    EXPECT_FALSE (manager->deleteButton.isEnabled());

    const auto row = manager->fileList.getRowPosition (0, true);
    // The click lands a quarter of the row's width right of its centre, at three quarters of the
    // row.
    screen->click (manager->getLocalPoint (&manager->fileList, row.getCentre().translated (row.getWidth() / 4, 0)).toFloat());
    EXPECT_EQ (storedName(), "Keys\\Piano");
    EXPECT_TRUE (manager->deleteButton.isEnabled());
    EXPECT_FALSE (manager->newFolderButton.isEnabled());

    manager->fileList.grabKeyboardFocus();
    // Going back to the tree gives up the picked favourite, and with it the target of Delete.
    key (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_FALSE (manager->deleteButton.isEnabled());
    EXPECT_TRUE (manager->tree.hasKeyboardFocus (true));

    screen->click (BrowserTest::TreeFixture::rowCentreIn (manager->tree, *treeItem (root().getChildFile ("Keys"))));
    EXPECT_TRUE (manager->newFolderButton.isEnabled());
    EXPECT_TRUE (manager->deleteButton.isEnabled());
}

TEST_F (BrowserNavigation, SelectingFilesOutsideThePresetFolderOrMissingChangesNothing)
{
    openBrowserAt (snare);
    const auto outside = home.documents().getChildFile ("Elsewhere/Other.MarvoltPreset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("x");

    // A file outside the preset folder, one that isn't there and an empty one must each leave both
    // selections alone. The folder selected afterwards shows that the same call does act on
    // something it can find.
    for (const auto& file : { outside, root().getChildFile ("Drums/Gone.MarvoltPreset"), juce::File() })
    {
        manager->selectFileInBrowser (file);
        EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
        EXPECT_EQ (selectedPreset(), snare);
    }

    manager->selectFileInBrowser (root().getChildFile ("Keys"));
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));
}

TEST_F (BrowserNavigation, AfterAnABSwitchTheBrowserShowsTheNewlyActivePreset)
{
    openBrowserAt (kick);
    // The name is written to the processor's state behind the manager's back, so only the reload
    // can tell the browser about it. The modified flag is set as well, to show that the reload
    // clears it.
    processor->setStateProperty ("Keys\\Piano", StateIds::presetName, "EXTRA");
    processor->presetModified = true;

    manager->reloadBrowserAtCurrentPreset();

    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));
    EXPECT_EQ (selectedPreset(), piano);
    EXPECT_EQ (manager->currentPresetFile, piano);
    EXPECT_FALSE (processor->presetModified);
}

TEST_F (BrowserNavigation, APresetDraggedFromTheListOntoAFolderMovesThereAndTheBrowserFollows)
{
    openBrowserAt (kick);
    EditorTest::useEmbeddedFont();

    const auto row = manager->fileList.getRowPosition (manager->listModel.rowOfFile (kick), true);
    const auto start = manager->getLocalPoint (&manager->fileList, row.getCentre().translated (row.getWidth() / 4, 0)).toFloat();
    const auto target = BrowserTest::TreeFixture::rowCentreIn (manager->tree, *treeItem (root().getChildFile ("Keys")));

    // The first small move gets the drag going from the row. The last two steps end two pixels
    // apart on the target, so the tree sees movement over the Keys row before the button is let
    // go.
    screen->press (start);
    screen->drag (start.translated (-10.0f, 0.0f));
    screen->drag (target.translated (0.0f, -2.0f));
    screen->drag (target);
    pumpMessages (20);

    ASSERT_TRUE (manager->isDragAndDropActive());
    ASSERT_NE (manager->tree.getTargetGroupMarker(), nullptr);
    saveScreenshot (EditorTest::render (*manager, juce::Colours::darkslategrey), "browser-drag-marker");

    screen->release (target);
    pumpMessages (50);

    // The file has to leave Drums as well as arrive in Keys, which tells a move from a copy. The
    // row lookup at the end accepts any position but not a negative number, which would mean the
    // preset isn't listed.
    EXPECT_FALSE (kick.exists());
    EXPECT_TRUE (root().getChildFile ("Keys/Kick.MarvoltPreset").existsAsFile());
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Keys"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Keys"));
    EXPECT_GE (manager->listModel.rowOfFile (root().getChildFile ("Keys/Kick.MarvoltPreset")), 0);
}
