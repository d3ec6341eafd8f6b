#include "presets/PresetBrowserTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/ScopedMount.h"
#include "helpers/Screenshot.h"
#include "platform/FileIdentity.h"
#include "plugin/Identifiers.h"
#include "presets/BrowserTestSupport.h"

#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

using PresetBrowserTest::AlertRecorder;
using PresetBrowserTest::centreOf;
using PresetBrowserTest::pumpMessages;

/** New folders, renames and deletes through the browser's buttons and panels. */
class BrowserOrganising : public PresetManagerTest
{
protected:
    // Drums lists Kick in row 0 and Snare in row 1, with Kicks as a sub-folder holding one preset.
    // The panels are hidden last, after the browser is open, so that a panel seen in a test was
    // opened by that test.
    BrowserOrganising()
    {
        kick = savePreset ("Drums/Kick");
        snare = savePreset ("Drums/Snare");
        savePreset ("Drums/Kicks/808");
        makeManager();
        screen = std::make_unique<EditorTest::OnScreen> (*manager);
        manager->setBrowserOpen (true);
        hidePanels();
    }

    ~BrowserOrganising() override { screen.reset(); }

    void hidePanels()
    {
        // The element type is spelled out because the panels needn't share one type, and the list
        // can't find a common base for their pointers by itself.
        for (auto* panel : std::initializer_list<juce::Component*> { &manager->saveAsPanel, &manager->overwritePanel, &manager->deletePanel, &manager->renamePanel, &manager->renameWarningPanel })
            panel->setVisible (false);
    }

    // An empty path means the preset folder itself. The assertion makes sure that the list has
    // followed the tree, since the steps that come next pick rows from it.
    void showFolder (const juce::String& relativePath)
    {
        manager->selectFolderInTree (root().getChildFile (relativePath));
        ASSERT_EQ (manager->listModel.getFolder(), root().getChildFile (relativePath));
    }

    // The preset has to be in the folder now listed, so showFolder comes first. A file that isn't
    // listed fails here instead of passing a negative row on to the list.
    void selectPreset (const juce::File& file)
    {
        const auto row = manager->listModel.rowOfFile (file);
        ASSERT_GE (row, 0) << file.getFullPathName();
        manager->fileList.selectRow (row);
    }

    void click (juce::Component& button) { screen->click (centreOf (button)); }

    /** Types a name into the open rename panel and confirms it with its check mark. */
    void typeRename (const juce::String& name)
    {
        // The text is set in one go and without a change message, so it skips the key handling
        // that typeText goes through. Confirming is what hands the name over.
        ASSERT_TRUE (manager->renamePanel.isVisible());
        manager->renamePanel.nameEditor.setText (name, false);
        click (manager->renamePanel.confirmButton);
    }

    juce::File selectedTreeFolder() const
    {
        auto* selected = manager->tree.getSelectedItem (0);
        return selected != nullptr ? selected->getFolder() : juce::File();
    }

    juce::File kick, snare;
    std::unique_ptr<EditorTest::OnScreen> screen;
};

// New Folder and New Folder (2) are taken, so the next free name is New Folder (3). The new folder
// is on disk under that name before it is offered for renaming, so cancelling the panel would keep
// it.
TEST_F (BrowserOrganising, NewFolderTakesTheNextFreeNumberAndOffersItForRenaming)
{
    root().getChildFile ("Drums/New Folder").createDirectory();
    root().getChildFile ("Drums/New Folder (2)").createDirectory();
    showFolder ("Drums");

    click (manager->newFolderButton);

    const auto created = root().getChildFile ("Drums/New Folder (3)");
    EXPECT_TRUE (created.isDirectory());
    EXPECT_EQ (manager->listModel.getFolder(), created);
    EXPECT_EQ (selectedTreeFolder(), created);
    ASSERT_TRUE (manager->renamePanel.isVisible());
    EXPECT_EQ (manager->renamePanel.nameEditor.getText(), "New Folder (3)");
    // The whole name is highlighted, so the first key typed replaces it.
    EXPECT_EQ (manager->renamePanel.nameEditor.getHighlightedText(), "New Folder (3)");

    EditorTest::useEmbeddedFont();
    pumpMessages (20);
    saveScreenshot (EditorTest::render (*manager, juce::Colours::darkslategrey), "browser-rename-panel");

    typeRename ("Toms");
    EXPECT_TRUE (root().getChildFile ("Drums/Toms").isDirectory());
    EXPECT_FALSE (created.exists());
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums/Toms"));
    EXPECT_FALSE (manager->renamePanel.isVisible());
}

// Path characters are dropped from a typed name, and one that has nothing left but dots and spaces
// counts as no name: "Sn/ar:e 2" becomes "Snare 2", while " . . " leaves the preset alone.
TEST_F (BrowserOrganising, RenamedPresetNamesAreCleanedAndEmptyOnesIgnored)
{
    showFolder ("Drums");

    struct Case
    {
        const char* typed;
        const char* resultingFile; // nullptr: nothing changes
    };

    const Case cases[] = {
        { "Sn/ar:e 2", "Snare 2.MarvoltPreset" },
        { "...", nullptr },
        { "   ", nullptr },
        { " . . ", nullptr },
        { "Snare 2", nullptr }, // unchanged
    };

    // Follows the preset through its renames, because the cases build on each other: the last one
    // is unchanged only because the first has already made the preset Snare 2.
    auto current = snare;

    for (const auto& c : cases)
    {
        selectPreset (current);
        click (manager->renameButton);
        typeRename (c.typed);

        if (c.resultingFile != nullptr)
        {
            const auto renamed = root().getChildFile ("Drums").getChildFile (c.resultingFile);
            EXPECT_TRUE (renamed.existsAsFile()) << c.typed;
            EXPECT_FALSE (current.exists()) << c.typed;
            current = renamed;
        }

        EXPECT_TRUE (current.existsAsFile()) << c.typed;
        // Two files, Kick and the renamed preset, show that a rename leaves no second copy behind.
        // The sub-folder Kicks isn't counted.
        EXPECT_EQ (root().getChildFile ("Drums").getNumberOfChildFiles (juce::File::findFiles), 2) << c.typed;
    }
}

TEST_F (BrowserOrganising, RenameRefusesTakenNamesWithAMessage)
{
    const AlertRecorder alerts;
    showFolder ("Drums");

    selectPreset (snare);
    // Called directly, so this shows that the taken name is noticed by the rename itself and not
    // just by the panel.
    manager->renameSelected ("Kick");
    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].title, "Rename Preset");
    EXPECT_EQ (alerts.alerts[0].message, "A file with that name already exists.");
    EXPECT_TRUE (snare.existsAsFile());

    // With Kicks shown and no preset selected the same call means the folder, and its message says
    // folder instead of file. Snares has to exist beside Kicks, as that is where the new name
    // would go.
    root().getChildFile ("Drums/Snares").createDirectory();
    showFolder ("Drums/Kicks");
    manager->renameSelected ("Snares");
    ASSERT_EQ (alerts.alerts.size(), 2u);
    EXPECT_EQ (alerts.alerts[1].title, "Rename Folder");
    EXPECT_EQ (alerts.alerts[1].message, "A folder with that name already exists.");
    EXPECT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());
}

// The protection goes by the name without regard to letter case and applies in a sub-folder too.
// Rename and Delete still open a panel, but one that gives a message and asks nothing.
TEST_F (BrowserOrganising, TheDefaultPresetInAnyLetterCaseCannotBeRenamedOrDeleted)
{
    const auto shouted = savePreset ("Drums/DEFAULT");
    manager->selectFileInBrowser (shouted);
    ASSERT_EQ (manager->fileList.getSelectedRow (0), 0) << "a Default preset lists first";

    click (manager->renameButton);
    EXPECT_TRUE (manager->renameWarningPanel.isVisible());
    EXPECT_TRUE (manager->renameWarningPanel.isMessageOnly());
    EXPECT_EQ (manager->renameWarningPanel.getMessage(), "Cannot rename the Default Preset!");
    EXPECT_FALSE (manager->renamePanel.isVisible());

    // The refusal must hold below the panels as well, so the rename is also tried without them.
    manager->renameSelected ("Loud");
    EXPECT_TRUE (shouted.existsAsFile());

    click (manager->renameWarningPanel.confirmButton);
    EXPECT_FALSE (manager->renameWarningPanel.isVisible());

    click (manager->deleteButton);
    EXPECT_TRUE (manager->deletePanel.isVisible());
    EXPECT_TRUE (manager->deletePanel.isMessageOnly());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Cannot delete the Default Preset!");
    // On a panel that only shows a message, the confirm button closes it and deletes nothing.
    click (manager->deletePanel.confirmButton);
    EXPECT_TRUE (shouted.existsAsFile());
    EXPECT_FALSE (manager->deletePanel.isVisible());

    // the next question about a folder offers both buttons again
    manager->fileList.deselectAllRows();
    // With no row selected the question is about Drums. The panel has to leave its message-only
    // state here, or the folder's question would have no way to be answered either way.
    click (manager->deleteButton);
    EXPECT_FALSE (manager->deletePanel.isMessageOnly());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Drums'?");
}

// With the top folder shown and no row selected, both buttons would mean the preset folder itself.
// They must open no panel, and the direct calls below them must do nothing either.
TEST_F (BrowserOrganising, ThePresetFolderItselfIsNeverRenamedOrDeleted)
{
    showFolder ("");
    manager->fileList.deselectAllRows();

    click (manager->renameButton);
    EXPECT_FALSE (manager->renamePanel.isVisible());
    click (manager->deleteButton);
    EXPECT_FALSE (manager->deletePanel.isVisible());

    manager->renameSelected ("Elsewhere");
    manager->deleteSelected();
    EXPECT_TRUE (root().getChildFile ("Drums/Kick.MarvoltPreset").existsAsFile());
}

TEST_F (BrowserOrganising, DeletingAFolderPutsItInTheTrashAndSelectsItsParent)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto trash = home.home().getChildFile (".local/share/Trash/files");
    // The trash folder is there beforehand in this test; the next one starts without it.
    ASSERT_TRUE (trash.createDirectory());
    showFolder ("Drums/Kicks");
    manager->fileList.deselectAllRows();

    click (manager->deleteButton);
    ASSERT_TRUE (manager->deletePanel.isVisible());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Kicks'?");
    click (manager->deletePanel.confirmButton);

    EXPECT_FALSE (root().getChildFile ("Drums/Kicks").exists());
    // The folder arrives whole, with the preset inside it. Afterwards the browser moves to Drums,
    // since the folder it was showing is gone.
    EXPECT_TRUE (trash.getChildFile ("Kicks/808.MarvoltPreset").existsAsFile()) << "in the trash, not gone";
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));
    EXPECT_FALSE (manager->deletePanel.isVisible());
}

TEST_F (BrowserOrganising, WithoutATrashFolderAConfirmedDeleteMakesOneAndPutsThePresetThere)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto trash = home.home().getChildFile (".local/share/Trash");
    // Fails early if a trash already exists, as the test would then no longer show that the delete
    // makes one.
    ASSERT_FALSE (trash.exists());
    showFolder ("Drums");
    selectPreset (kick);

    click (manager->deleteButton);
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete preset 'Kick'?");
    // Cancel comes first to show that opening the question deletes nothing. The button is then
    // pressed again, because the answer closed the panel.
    click (manager->deletePanel.cancelButton);
    EXPECT_TRUE (kick.existsAsFile());

    click (manager->deleteButton);
    click (manager->deletePanel.confirmButton);
    EXPECT_FALSE (kick.exists());
    EXPECT_TRUE (trash.getChildFile ("files/Kick.MarvoltPreset").existsAsFile()) << "in the trash, not gone";
    EXPECT_TRUE (trash.getChildFile ("info/Kick.MarvoltPreset.trashinfo").existsAsFile());
    EXPECT_TRUE (snare.existsAsFile());
    // After the delete no row is selected, so another press of Delete can't fall on the
    // neighbouring Snare.
    EXPECT_EQ (manager->fileList.getSelectedRow (0), -1);
}

TEST_F (BrowserOrganising, WhenNoTrashCanTakeItADeleteSaysSoAndDeletesNothing)
{
    // no home trash can be made below a plain file, and the temporary folder's file system has
    // its top at the system's root, where no trash is made
    const auto plainFile = home.home().getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", plainFile.getChildFile ("data").getFullPathName());

    struct stat systemRoot, temporary;
    ASSERT_EQ (::stat ("/", &systemRoot), 0);
    ASSERT_EQ (::stat (home.home().getFullPathName().toRawUTF8(), &temporary), 0);

    // Equal device numbers mean that the climb from the temporary folder ends at the root. On a
    // different device a trash could be made at the top of that file system, and the delete would
    // succeed.
    if (systemRoot.st_dev != temporary.st_dev)
        GTEST_SKIP() << "the temporary folder lies on a file system with a trash of its own";

    AlertRecorder alerts;
    showFolder ("Drums");
    selectPreset (kick);
    click (manager->deleteButton);
    click (manager->deletePanel.confirmButton);
    // Gives the alert time to appear before it is looked at and dismissed.
    pumpMessages (50);
    EXPECT_TRUE (kick.existsAsFile());
    alerts.dismissAll(); // the alert is modal: OK first, as the user would

    showFolder ("Drums/Kicks");
    manager->fileList.deselectAllRows();
    click (manager->deleteButton);
    ASSERT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Kicks'?");
    click (manager->deletePanel.confirmButton);
    pumpMessages (50);

    // Looks through the open windows for the second alert, to take its picture while it is still
    // showing. The first one was dismissed above.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            saveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds()), "browser-trash-refused");

    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());
    // The recorder keeps an alert after it is dismissed, so two entries mean one message for the
    // preset and one for the folder, in that order.
    ASSERT_EQ (alerts.alerts.size(), 2u);
    EXPECT_EQ (alerts.alerts[0].title, "Delete Preset");
    EXPECT_EQ (alerts.alerts[0].message, "The preset 'Kick' could not be moved to the trash. Nothing was deleted.");
    EXPECT_EQ (alerts.alerts[1].title, "Delete Folder");
    EXPECT_EQ (alerts.alerts[1].message, "The folder 'Kicks' could not be moved to the trash. Nothing was deleted.");
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums/Kicks")) << "the browser stays where it was";
}

/** Deletes through the browser where the trash has more to get right: presets on a second disk
    (a tmpfs mounted for the test), mount points inside the preset folder, a read-only mount,
    a documents folder that is a link onto another disk.
*/
class BrowserDeletingOnMounts : public BrowserOrganising
{
protected:
    /** A tmpfs at the path below the home folder; the test skips where it cannot mount. */
    const ScopedMount& mountDisk (const juce::File& at)
    {
        mounts.push_back (std::make_unique<ScopedMount> (ScopedMount::tmpfs (at, 16)));
        return *mounts.back();
    }

    void TearDown() override
    {
        FileIdentity::beforeRemovingForTesting = nullptr;

        while (! mounts.empty())
            mounts.pop_back();
    }

    /** Delete, then OK in the question, on the folder the list shows; the alerts it gave, the
        last one saved as a screenshot when a name is given.
    */
    std::vector<AlertRecorder::Alert> deleteFolderShown (const juce::String& relativePath, const juce::String& screenshotName = {})
    {
        AlertRecorder alerts;
        manager->rebuildTree (root().getChildFile (relativePath));
        EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile (relativePath));
        manager->fileList.deselectAllRows();
        click (manager->deleteButton);
        EXPECT_EQ (manager->deletePanel.getMessage(), "Delete folder '" + root().getChildFile (relativePath).getFileName() + "'?");
        click (manager->deletePanel.confirmButton);
        pumpMessages (50);

        for (int i = 0; screenshotName.isNotEmpty() && i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                saveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds()), screenshotName);

        auto shown = alerts.alerts;
        alerts.dismissAll();
        return shown;
    }

    static juce::String messagesOf (const std::vector<AlertRecorder::Alert>& alerts)
    {
        juce::StringArray lines;

        for (const auto& alert : alerts)
            lines.add (alert.title + ": " + alert.message);

        return lines.joinIntoString ("\n");
    }

    const juce::String uid { (int) ::getuid() };
    const juce::File homeTrash = home.home().getChildFile (".local/share/Trash");
    std::vector<std::unique_ptr<ScopedMount>> mounts;
};

TEST_F (BrowserDeletingOnMounts, AFolderCopiedFromAnotherDiskLeavesWhatWasSavedIntoItMeanwhile)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto& disk = mountDisk (root().getChildFile ("Shared"));

    if (! disk.mounted())
        GTEST_SKIP() << disk.failure();

    // no trash at the top of the second disk: the home trash takes a copy
    ASSERT_TRUE (root().getChildFile ("Shared/.Trash-" + uid).replaceWithText ("in the way"));
    const auto warm = savePreset ("Shared/Pads/Warm");
    const auto soft = savePreset ("Shared/Pads/Soft");
    const auto fresh = root().getChildFile ("Shared/Pads/Fresh.MarvoltPreset");

    // another instance saves into the folder while the copy is made
    FileIdentity::beforeRemovingForTesting = [&] (const juce::File&)
    {
        if (! fresh.exists())
            savePreset ("Shared/Pads/Fresh");
    };
    const auto alerts = deleteFolderShown ("Shared/Pads", "browser-trash-not-whole");

    EXPECT_EQ (messagesOf (alerts), "Delete Folder: The folder 'Pads' could not be moved to the trash whole: what was added to it or changed meanwhile stays in it ('Fresh.MarvoltPreset'). Everything else is in the trash.");
    EXPECT_TRUE (fresh.existsAsFile()) << "the new preset stays where it was saved";
    EXPECT_FALSE (warm.exists());
    EXPECT_FALSE (soft.exists());
    EXPECT_TRUE (homeTrash.getChildFile ("files/Pads/Warm.MarvoltPreset").existsAsFile());
    EXPECT_TRUE (homeTrash.getChildFile ("files/Pads/Soft.MarvoltPreset").existsAsFile());
    EXPECT_FALSE (homeTrash.getChildFile ("files/Pads/Fresh.MarvoltPreset").exists());
}

TEST_F (BrowserDeletingOnMounts, AFolderThatIsOrHoldsAMountPointIsNeverTrashedNorEmptied)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto& share = mountDisk (root().getChildFile ("Drums/Share"));

    if (! share.mounted())
        GTEST_SKIP() << share.failure();

    const auto bass = savePreset ("Drums/Share/Bass");

    const auto shareAlerts = deleteFolderShown ("Drums/Share", "browser-trash-mount-point");
    EXPECT_EQ (messagesOf (shareAlerts), "Delete Folder: The folder 'Share' is or holds a mount point, which is never moved to the trash. Nothing was deleted.");
    EXPECT_TRUE (bass.existsAsFile()) << "the share is not emptied";
    EXPECT_FALSE (root().getChildFile ("Drums/.Trash-" + uid).exists()) << "no trash inside the preset folder";

    const auto drumsAlerts = deleteFolderShown ("Drums");
    EXPECT_EQ (messagesOf (drumsAlerts), "Delete Folder: The folder 'Drums' is or holds a mount point, which is never moved to the trash. Nothing was deleted.");
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_FALSE (homeTrash.getChildFile ("files/Drums").exists());
    EXPECT_FALSE (homeTrash.getChildFile ("files/Share").exists());
}

TEST_F (BrowserDeletingOnMounts, AFolderOnAReadOnlyMountIsLeftWholeWithNoCopyInTheTrash)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    mounts.push_back (std::make_unique<ScopedMount> (ScopedMount::bind (root().getChildFile ("Drums"), root().getChildFile ("Archive"), true)));

    if (! mounts.back()->mounted())
        GTEST_SKIP() << mounts.back()->failure();

    const auto refused = "Delete Folder: The folder 'Kicks' could not be moved to the trash. Nothing was deleted.";

    // twice: a second delete finds the trash as empty as the first
    EXPECT_EQ (messagesOf (deleteFolderShown ("Archive/Kicks")), refused);
    EXPECT_EQ (messagesOf (deleteFolderShown ("Archive/Kicks")), refused);
    EXPECT_TRUE (root().getChildFile ("Archive/Kicks/808.MarvoltPreset").existsAsFile());
    EXPECT_EQ (homeTrash.getChildFile ("files").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (homeTrash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (BrowserDeletingOnMounts, BehindADocumentsFolderThatLinksToAnotherDiskAFolderGoesToThatDisksTrash)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto secondDisk = home.home().getChildFile ("Second disk");
    const auto& disk = mountDisk (secondDisk);

    if (! disk.mounted())
        GTEST_SKIP() << disk.failure();

    // ~/Documents moved to the other disk, a link left in its place
    ASSERT_TRUE (home.documents().copyDirectoryTo (secondDisk.getChildFile ("Documents")));
    ASSERT_TRUE (home.documents().deleteRecursively());
    ASSERT_TRUE (secondDisk.getChildFile ("Documents").createSymbolicLink (home.documents(), false));
    ASSERT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());

    EXPECT_EQ (messagesOf (deleteFolderShown ("Drums/Kicks")), "");

    const auto diskTrash = secondDisk.getChildFile (".Trash-" + uid);
    EXPECT_FALSE (root().getChildFile ("Drums/Kicks").exists());
    EXPECT_TRUE (diskTrash.getChildFile ("files/Kicks/808.MarvoltPreset").existsAsFile());
    EXPECT_TRUE (diskTrash.getChildFile ("info/Kicks.trashinfo").loadFileAsString().contains ("\nPath=Documents/Veltrona/Marvolt/Presets/Drums/Kicks\n"))
        << diskTrash.getChildFile ("info/Kicks.trashinfo").loadFileAsString();
    EXPECT_FALSE (secondDisk.getChildFile ("Documents/Veltrona/.Trash-" + uid).exists()) << "no desktop lists a trash there";
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));
}

// Renaming has to carry along two references to the old file: the favourites list and the current
// preset's stored name with the text on the name button. Kick is only a favourite and Snare only
// the current preset, so each is tested by itself.
TEST_F (BrowserOrganising, RenamingTheCurrentPresetOrAFavouriteKeepsThem)
{
    manager->loadPresetFile (snare);
    manager->listModel.addFavourite (kick);
    showFolder ("Drums");

    selectPreset (kick);
    manager->renameSelected ("Big Kick");
    const auto bigKick = root().getChildFile ("Drums/Big Kick.MarvoltPreset");
    EXPECT_TRUE (manager->listModel.isFavourite (bigKick));
    // The old path must also drop out of the favourites, or the list would keep an entry for a
    // file that no longer exists.
    EXPECT_FALSE (manager->listModel.isFavourite (kick));
    EXPECT_EQ (storedName(), "Drums\\Snare") << "another preset's rename leaves the current one";
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Snare");

    selectPreset (snare);
    manager->renameSelected ("Crack");
    EXPECT_EQ (storedName(), "Drums\\Crack");
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Crack");
    EXPECT_EQ (manager->listModel.getFile (manager->fileList.getSelectedRow (0)), root().getChildFile ("Drums/Crack.MarvoltPreset"));

    // the favourite survives in the settings file too
    manager.reset();
    // The new manager has none of the old one's memory, so a favourite it knows must have been
    // read back from what was saved.
    makeManager();
    EXPECT_TRUE (manager->listModel.isFavourite (bigKick));
}

// A typed name is a single name and not a path, so separators, leading dots and tildes, drive
// colons and control characters are taken out before it is used. After the renames the watcher
// must report no new entry elsewhere in the home folder.
TEST_F (BrowserOrganising, ATypedNameBecomesOneNameInsideItsFolder)
{
    const PresetBrowserTest::StrayWatch strays (home.home(), "Lead");
    showFolder ("Drums");

    // typed key by key into the rename panel, as a person does
    selectPreset (snare);
    click (manager->renameButton);
    ASSERT_TRUE (manager->renamePanel.isVisible());
    // The keys replace the name offered in the panel, so the result is Lead and not Snare with
    // something after it. Without the cleaning JUCE could read the tilde as the start of a home
    // folder path.
    PresetBrowserTest::typeText (screen->window(), "~Lead");
    click (manager->renamePanel.confirmButton);

    const auto lead = root().getChildFile ("Drums/Lead.MarvoltPreset");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_FALSE (snare.exists());
    EXPECT_EQ (strays.appeared(), "") << "nothing outside the folder";

    // and the same for a folder
    showFolder ("Drums/Kicks");
    // With no row selected, Rename applies to the folder being shown. The preset inside must come
    // along, and the tree must select the folder under its new name.
    manager->fileList.deselectAllRows();
    click (manager->renameButton);
    PresetBrowserTest::typeText (screen->window(), "~Lead Kicks");
    click (manager->renamePanel.confirmButton);

    EXPECT_TRUE (root().getChildFile ("Drums/Lead Kicks/808.MarvoltPreset").existsAsFile());
    EXPECT_FALSE (root().getChildFile ("Drums/Kicks").exists());
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums/Lead Kicks"));
    EXPECT_EQ (strays.appeared(), "") << "nothing outside the folder";

    struct Case
    {
        const char* typed;
        const char* resultingName; // nullptr: nothing changes
    };

    // In "../Lead Up" the dots and the slash go and "Lead Up" is left. In "~root/Lead" the tilde
    // and the slash go, so the two words join as "rootLead". In the control character case the
    // space after \x1f also ends the hex escape, which would otherwise take in following hex
    // digits. The last three have nothing left and change nothing.
    const Case cases[] = {
        { "~root/Lead", "rootLead" },
        { "../Lead Up", "Lead Up" },
        { "..\\..\\Lead Back", "Lead Back" },
        { ".Lead Hidden", "Lead Hidden" },
        { "~/Lead Home", "Lead Home" },
        { "C:Lead Drive", "CLead Drive" },
        { "Lead\x01\x1f Control", "Lead Control" },
        { "..", nullptr },
        { "~", nullptr },
        { "~/", nullptr },
    };

    auto current = lead;

    for (const auto& c : cases)
    {
        showFolder ("Drums");
        selectPreset (current);
        click (manager->renameButton);
        typeRename (c.typed);

        if (c.resultingName != nullptr)
        {
            // The case's name is already clean, so it can be joined to the folder with the
            // extension added. The renamed file then becomes the start of the next case.
            const auto renamed = root().getChildFile ("Drums").getChildFile (juce::String (c.resultingName) + StateIds::presetExtension);
            EXPECT_TRUE (renamed.existsAsFile()) << c.typed;
            current = renamed;
        }

        EXPECT_TRUE (current.existsAsFile()) << c.typed;
        EXPECT_EQ (root().getChildFile ("Drums").getNumberOfChildFiles (juce::File::findFiles), 2) << c.typed;
        EXPECT_EQ (strays.appeared(), "") << c.typed;
    }

    // a folder name of the same kinds never climbs out either
    showFolder ("Drums/Lead Kicks");
    manager->fileList.deselectAllRows();
    click (manager->renameButton);
    // Both steps up are dropped, so the folder is renamed to "Lead Climb" within Drums instead of
    // moving two levels higher.
    typeRename ("../../Lead Climb");
    EXPECT_TRUE (root().getChildFile ("Drums/Lead Climb/808.MarvoltPreset").existsAsFile());
    EXPECT_EQ (strays.appeared(), "");
}

// Opening a delete or rename panel fixes its target. The selection can still change while the
// panel is open, and the answer must go to the item named in the question and not to the one now
// selected.
TEST_F (BrowserOrganising, DeleteAndRenameActOnWhatTheQuestionNamed)
{
    const AlertRecorder alerts;
    ASSERT_TRUE (home.home().getChildFile (".local/share/Trash/files").createDirectory());
    ASSERT_TRUE (home.home().getChildFile (".local/share/Trash/info").createDirectory());
    const auto bass = savePreset ("Bass/Sub");
    // Bass was saved after the manager was made, so the tree has to be built again before its row
    // can be clicked.
    manager->rebuildTree ({});
    showFolder ("Drums");
    selectPreset (kick);
    pumpMessages (20);

    // The row is looked up anew for each click, as a delete or a rebuild may have replaced the
    // tree's items since the last one. The assertion leaves just the lambda, so a missing row
    // fails the test without being used.
    auto clickTreeRow = [this] (const juce::String& relativePath)
    {
        auto* row = manager->findItemForFile (*manager->tree.getRootItem(), root().getChildFile (relativePath));
        ASSERT_NE (row, nullptr);
        pumpMessages (20);
        screen->click (BrowserTest::TreeFixture::rowCentreIn (manager->tree, *row));
    };

    auto clickListRow = [this] (int row)
    {
        // Gives the middle of the row, measured from the top of the list: with rows 20 high, row 1
        // is clicked at 30. It takes no scrolling into account, which suits lists as short as
        // these.
        const auto y = (float) (row * manager->fileList.getRowHeight() + manager->fileList.getRowHeight() / 2);
        screen->click (screen->window().getLocalPoint (&manager->fileList, juce::Point<float> (150.0f, y)));
    };

    // the question names Kick; a click on Snare in the list before the answer changes nothing
    click (manager->deleteButton);
    ASSERT_EQ (manager->deletePanel.getMessage(), "Delete preset 'Kick'?");
    // Row 1 is Snare, below Kick. The assertion after it confirms that the selection really moved,
    // without which the test would prove nothing.
    clickListRow (1);
    ASSERT_EQ (manager->listModel.getFile (manager->fileList.getSelectedRow (0)), snare);
    click (manager->deletePanel.confirmButton);
    EXPECT_FALSE (kick.exists());
    EXPECT_TRUE (snare.existsAsFile());

    // nor does a click on another folder in the tree
    showFolder ("Drums");
    selectPreset (snare);
    click (manager->deleteButton);
    ASSERT_EQ (manager->deletePanel.getMessage(), "Delete preset 'Snare'?");
    clickTreeRow ("Bass");
    ASSERT_EQ (manager->listModel.getFolder(), root().getChildFile ("Bass"));
    click (manager->deletePanel.confirmButton);
    EXPECT_FALSE (snare.exists());
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Bass").isDirectory());
    EXPECT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());

    // a folder's question stays with that folder
    showFolder ("Drums/Kicks");
    manager->fileList.deselectAllRows();
    click (manager->deleteButton);
    ASSERT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Kicks'?");
    clickTreeRow ("Bass");
    // The tree now shows Bass and no preset is selected, so a delete that followed the selection
    // would take the whole Bass folder.
    click (manager->deletePanel.confirmButton);
    EXPECT_FALSE (root().getChildFile ("Drums/Kicks").exists());
    EXPECT_TRUE (bass.existsAsFile());

    // a rename names what was selected when Rename was pressed
    const auto hat = savePreset ("Bass/Hat");
    showFolder ("Bass");
    selectPreset (hat);
    click (manager->renameButton);
    ASSERT_EQ (manager->renamePanel.nameEditor.getText(), "Hat");
    // Bass lists Hat in row 0 and Sub in row 1, so this moves the selection to Sub while the panel
    // still holds Hat's name.
    clickListRow (1);
    ASSERT_EQ (manager->listModel.getFile (manager->fileList.getSelectedRow (0)), bass);
    typeRename ("Open Hat");
    EXPECT_TRUE (root().getChildFile ("Bass/Open Hat.MarvoltPreset").existsAsFile());
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_FALSE (hat.exists());

    // what has gone by the time of the answer is not replaced by anything else
    const auto openHat = root().getChildFile ("Bass/Open Hat.MarvoltPreset");
    showFolder ("Bass");
    selectPreset (openHat);
    click (manager->deleteButton);
    // The preset is removed behind the browser's back while its question is open. The confirmation
    // then has nothing to act on: it must fall back neither to Sub nor to the folder, and it shows
    // no alert.
    ASSERT_TRUE (openHat.deleteFile());
    click (manager->deletePanel.confirmButton);
    EXPECT_TRUE (bass.existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Bass").isDirectory());
    EXPECT_TRUE (alerts.alerts.empty());
}

// A name counts as taken even if it differs only in letter case. A case-sensitive file system
// would allow Kick and KICK side by side, so the browser has to make this comparison itself.
TEST_F (BrowserOrganising, NamesEqualButForLetterCaseAreTaken)
{
    AlertRecorder alerts;
    const auto top = savePreset ("Top");
    manager->rebuildTree ({});

    auto expectOneAlert = [&alerts] (const juce::String& message, const juce::String& what)
    {
        // This expectation doesn't stop the function, so the check for an empty list has to come
        // before the first alert is read.
        EXPECT_EQ (alerts.alerts.size(), 1u) << what;

        if (! alerts.alerts.empty())
        {
            EXPECT_EQ (alerts.alerts[0].message, message) << what;
        }
    };

    struct Case
    {
        const char* folder;
        juce::File preset;
        const char* typed;
    };

    // Kick is a file in Drums. An empty folder means the top of the preset folder, where the name
    // Default is refused in both spellings.
    const Case cases[] = {
        { "Drums", snare, "KICK" },
        { "Drums", snare, "kick" },
        { "", top, "default" },
        { "", top, "DEFAULT" },
    };

    for (const auto& c : cases)
    {
        // The alert of the previous case is closed before the next click, since a modal one would
        // block it. The list is emptied too, so that exactly one alert can be expected each time.
        alerts.dismissAll();
        alerts.alerts.clear();
        showFolder (c.folder);
        selectPreset (c.preset);
        click (manager->renameButton);
        typeRename (c.typed);

        expectOneAlert ("A file with that name already exists.", c.typed);
        EXPECT_TRUE (c.preset.existsAsFile()) << c.typed;
        EXPECT_FALSE (root().getChildFile (c.folder).getChildFile (juce::String (c.typed) + StateIds::presetExtension).exists()) << c.typed;
    }

    // FAV is the favourites' name at the top, in any letter case
    for (const auto* typed : { "Fav", "fav", "FAV" })
    {
        alerts.dismissAll();
        alerts.alerts.clear();
        showFolder ("");
        manager->fileList.deselectAllRows();
        // The folder is created as New Folder first and then refused its new name, so it must
        // remain under the first one.
        click (manager->newFolderButton);
        typeRename (typed);

        expectOneAlert ("A folder with that name already exists.", typed);
        EXPECT_TRUE (root().getChildFile ("New Folder").isDirectory()) << typed;
        EXPECT_FALSE (root().getChildFile (typed).exists()) << typed;
        // Removed so that the next spelling starts from New Folder again and not from New Folder
        // (2).
        ASSERT_TRUE (root().getChildFile ("New Folder").deleteRecursively());
    }

    // New Folder's own names count the same way
    alerts.dismissAll();
    root().getChildFile ("Drums/new folder").createDirectory();
    showFolder ("Drums");
    manager->fileList.deselectAllRows();
    click (manager->newFolderButton);
    // The lower-case "new folder" already takes the unnumbered name, so the count goes on to 2.
    EXPECT_TRUE (root().getChildFile ("Drums/New Folder (2)").isDirectory());
    EXPECT_FALSE (root().getChildFile ("Drums/New Folder").exists());
    click (manager->renamePanel.cancelButton);

    // one made by hand is a folder like any other: it lists its presets, not the favourites
    const auto inFav = savePreset ("fav/Inside");
    manager->listModel.addFavourite (kick);
    // The tree is built again with the hand-made folder selected. Kick is a favourite at this
    // point, so a list that mistook the folder for the favourites would show Kick instead of
    // Inside.
    manager->rebuildTree (root().getChildFile ("fav"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("fav"));
    EXPECT_FALSE (manager->listModel.isShowingFavourites());
    EXPECT_EQ (manager->listModel.rows, juce::Array<juce::File> ({ inFav }));
    EXPECT_TRUE (manager->newFolderButton.isEnabled());
}

// New Folder, Rename, Delete and a drop each change the tree and select another folder, which must
// then be scrolled into view. The steps build on one another: the folder created is the one
// renamed, and the one renamed is deleted.
TEST_F (BrowserOrganising, TheTreeKeepsTheSelectedFolderInView)
{
    // Forty folders make the tree longer than its visible part. The numbers are padded to two
    // digits, so Folder 02 sorts before Folder 10 and Folder 37 lies near the end.
    for (int i = 1; i <= 40; ++i)
        root().getChildFile ("Folder " + juce::String (i).paddedLeft ('0', 2)).createDirectory();

    savePreset ("Folder 37/Inside");
    manager->rebuildTree ({});
    EditorTest::useEmbeddedFont();

    auto expectSelectedInView = [this] (const juce::File& folder, const juce::String& when)
    {
        // Time for the tree to lay itself out and scroll; positions read earlier could be those
        // from before the change.
        pumpMessages (100);
        auto* selected = manager->tree.getSelectedItem (0);
        ASSERT_NE (selected, nullptr) << when;
        EXPECT_EQ (selected->getFolder(), folder) << when;

        const auto* viewport = manager->tree.getViewport();
        // The true asks for a position relative to the visible part of the tree and not to its
        // whole content. A top of at least 0 and a bottom within the view height mean that the row
        // shows in full.
        const auto row = selected->getItemPosition (true);
        EXPECT_GE (row.getY(), 0) << when;
        EXPECT_LE (row.getY() + selected->itemHeight, viewport->getViewHeight()) << when;

        // its row component is really there, inside the visible area
        auto* component = manager->tree.getItemComponent (selected);
        ASSERT_NE (component, nullptr) << when;
        // The row component's bounds are converted to the tree's coordinates, in which the
        // viewport's bounds are given too, so the two rectangles can be compared.
        const auto shown = manager->tree.getLocalArea (component, component->getLocalBounds());
        EXPECT_TRUE (viewport->getBounds().contains (shown)) << when << " " << shown.toString();

        saveScreenshot (EditorTest::render (*manager, juce::Colours::darkslategrey), "tree-in-view-" + when);
    };

    // New Folder
    showFolder ("Folder 37");
    manager->fileList.deselectAllRows();
    click (manager->newFolderButton);
    expectSelectedInView (root().getChildFile ("Folder 37/New Folder"), "new-folder");

    // its rename
    typeRename ("Renamed");
    expectSelectedInView (root().getChildFile ("Folder 37/Renamed"), "rename");

    // Delete selects the folder above
    manager->fileList.deselectAllRows();
    // The folder selected is still Renamed, so this deletes it, and the selection has to move up
    // to Folder 37.
    click (manager->deleteButton);
    click (manager->deletePanel.confirmButton);
    expectSelectedInView (root().getChildFile ("Folder 37"), "delete");

    // a drop selects its target
    auto* target = manager->findItemForFile (*manager->tree.getRootItem(), root().getChildFile ("Folder 38"));
    ASSERT_NE (target, nullptr);
    // The drop is handed to the tree item directly, without a mouse drag. Folder 02 comes from
    // near the top, so its removal shifts the rows below it while Folder 38 is being selected.
    target->itemDropped (BrowserTest::dirDrag (root().getChildFile ("Folder 02"), &manager->tree), 0);
    expectSelectedInView (root().getChildFile ("Folder 38"), "drop");
    EXPECT_TRUE (root().getChildFile ("Folder 38/Folder 02").isDirectory());
}

TEST_F (BrowserOrganising, NamesCompareTheSameInEveryLocale)
{
    AlertRecorder alerts;
    const auto utf8 = [] (const char* text)
    { return juce::String::fromUTF8 (text); };

    savePreset (utf8 ("Drums/\xc3\xa9t\xc3\xa9")); // "été", composed
    savePreset (utf8 ("Drums/Cafe\xcc\x81"));      // "Café" with a combining accent
    manager->rebuildTree ({});

    const juce::String previousLocale (std::setlocale (LC_ALL, nullptr));

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);

        if (std::setlocale (LC_ALL, locale) == nullptr)
        {
            ADD_FAILURE() << "the locale " << locale << " is missing";
            continue;
        }

        // "ÉTÉ" folds to "été"; "Café" composed is the same name as decomposed
        for (const auto* typed : { "\xc3\x89T\xc3\x89", "Caf\xc3\xa9", "CAF\xc3\x89" })
        {
            SCOPED_TRACE (typed);
            alerts.dismissAll();
            alerts.alerts.clear();
            showFolder ("Drums");
            selectPreset (snare);
            click (manager->renameButton);
            typeRename (utf8 (typed));

            EXPECT_EQ (alerts.alerts.size(), 1u);

            if (! alerts.alerts.empty())
            {
                EXPECT_EQ (alerts.alerts[0].message, "A file with that name already exists.");
            }

            EXPECT_TRUE (snare.existsAsFile());
        }

        // "ETE" has no accents: a name of its own beside "été"
        alerts.dismissAll();
        alerts.alerts.clear();
        const auto ete = root().getChildFile ("Drums/ETE.MarvoltPreset");
        showFolder ("Drums");
        selectPreset (snare);
        click (manager->renameButton);
        typeRename ("ETE");
        EXPECT_TRUE (alerts.alerts.empty());
        EXPECT_TRUE (ete.existsAsFile());
        ASSERT_TRUE (ete.moveFileTo (snare));
        manager->rebuildTree ({});
    }

    std::setlocale (LC_ALL, previousLocale.toRawUTF8());
}
