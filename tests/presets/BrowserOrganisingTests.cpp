#include "presets/PresetBrowserTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/Screenshot.h"
#include "plugin/Identifiers.h"
#include "presets/BrowserTestSupport.h"

#include <sys/stat.h>

using PresetBrowserTest::AlertRecorder;
using PresetBrowserTest::centreOf;
using PresetBrowserTest::pumpMessages;

/** New folders, renames and deletes through the browser's buttons and panels. */
class BrowserOrganising : public PresetManagerTest
{
protected:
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
        for (auto* panel : std::initializer_list<juce::Component*> { &manager->saveAsPanel, &manager->overwritePanel, &manager->deletePanel, &manager->renamePanel, &manager->renameWarningPanel })
            panel->setVisible (false);
    }

    void showFolder (const juce::String& relativePath)
    {
        manager->selectFolderInTree (root().getChildFile (relativePath));
        ASSERT_EQ (manager->listModel.getFolder(), root().getChildFile (relativePath));
    }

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
        EXPECT_EQ (root().getChildFile ("Drums").getNumberOfChildFiles (juce::File::findFiles), 2) << c.typed;
    }
}

TEST_F (BrowserOrganising, RenameRefusesTakenNamesWithAMessage)
{
    const AlertRecorder alerts;
    showFolder ("Drums");

    selectPreset (snare);
    manager->renameSelected ("Kick");
    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].title, "Rename Preset");
    EXPECT_EQ (alerts.alerts[0].message, "A file with that name already exists.");
    EXPECT_TRUE (snare.existsAsFile());

    root().getChildFile ("Drums/Snares").createDirectory();
    showFolder ("Drums/Kicks");
    manager->renameSelected ("Snares");
    ASSERT_EQ (alerts.alerts.size(), 2u);
    EXPECT_EQ (alerts.alerts[1].title, "Rename Folder");
    EXPECT_EQ (alerts.alerts[1].message, "A folder with that name already exists.");
    EXPECT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());
}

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

    manager->renameSelected ("Loud");
    EXPECT_TRUE (shouted.existsAsFile());

    click (manager->renameWarningPanel.confirmButton);
    EXPECT_FALSE (manager->renameWarningPanel.isVisible());

    click (manager->deleteButton);
    EXPECT_TRUE (manager->deletePanel.isVisible());
    EXPECT_TRUE (manager->deletePanel.isMessageOnly());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Cannot delete the Default Preset!");
    click (manager->deletePanel.confirmButton);
    EXPECT_TRUE (shouted.existsAsFile());
    EXPECT_FALSE (manager->deletePanel.isVisible());

    // the next question about a folder offers both buttons again
    manager->fileList.deselectAllRows();
    click (manager->deleteButton);
    EXPECT_FALSE (manager->deletePanel.isMessageOnly());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Drums'?");
}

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
    ASSERT_TRUE (trash.createDirectory());
    showFolder ("Drums/Kicks");
    manager->fileList.deselectAllRows();

    click (manager->deleteButton);
    ASSERT_TRUE (manager->deletePanel.isVisible());
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Kicks'?");
    click (manager->deletePanel.confirmButton);

    EXPECT_FALSE (root().getChildFile ("Drums/Kicks").exists());
    EXPECT_TRUE (trash.getChildFile ("Kicks/808.MarvoltPreset").existsAsFile()) << "in the trash, not gone";
    EXPECT_EQ (selectedTreeFolder(), root().getChildFile ("Drums"));
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));
    EXPECT_FALSE (manager->deletePanel.isVisible());
}

TEST_F (BrowserOrganising, WithoutATrashFolderAConfirmedDeleteMakesOneAndPutsThePresetThere)
{
    const ScopedEnvironment dataHome ("XDG_DATA_HOME", {});
    const auto trash = home.home().getChildFile (".local/share/Trash");
    ASSERT_FALSE (trash.exists());
    showFolder ("Drums");
    selectPreset (kick);

    click (manager->deleteButton);
    EXPECT_EQ (manager->deletePanel.getMessage(), "Delete preset 'Kick'?");
    click (manager->deletePanel.cancelButton);
    EXPECT_TRUE (kick.existsAsFile());

    click (manager->deleteButton);
    click (manager->deletePanel.confirmButton);
    EXPECT_FALSE (kick.exists());
    EXPECT_TRUE (trash.getChildFile ("files/Kick.MarvoltPreset").existsAsFile()) << "in the trash, not gone";
    EXPECT_TRUE (trash.getChildFile ("info/Kick.MarvoltPreset.trashinfo").existsAsFile());
    EXPECT_TRUE (snare.existsAsFile());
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

    if (systemRoot.st_dev != temporary.st_dev)
        GTEST_SKIP() << "the temporary folder lies on a file system with a trash of its own";

    AlertRecorder alerts;
    showFolder ("Drums");
    selectPreset (kick);
    click (manager->deleteButton);
    click (manager->deletePanel.confirmButton);
    pumpMessages (50);
    EXPECT_TRUE (kick.existsAsFile());
    alerts.dismissAll(); // the alert is modal: OK first, as the user would

    showFolder ("Drums/Kicks");
    manager->fileList.deselectAllRows();
    click (manager->deleteButton);
    ASSERT_EQ (manager->deletePanel.getMessage(), "Delete folder 'Kicks'?");
    click (manager->deletePanel.confirmButton);
    pumpMessages (50);

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            saveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds()), "browser-trash-refused");

    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Drums/Kicks/808.MarvoltPreset").existsAsFile());
    ASSERT_EQ (alerts.alerts.size(), 2u);
    EXPECT_EQ (alerts.alerts[0].title, "Delete Preset");
    EXPECT_EQ (alerts.alerts[0].message, "The preset 'Kick' could not be moved to the trash. Nothing was deleted.");
    EXPECT_EQ (alerts.alerts[1].title, "Delete Folder");
    EXPECT_EQ (alerts.alerts[1].message, "The folder 'Kicks' could not be moved to the trash. Nothing was deleted.");
    EXPECT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums/Kicks")) << "the browser stays where it was";
}

TEST_F (BrowserOrganising, RenamingTheCurrentPresetOrAFavouriteKeepsThem)
{
    manager->loadPresetFile (snare);
    manager->listModel.addFavourite (kick);
    showFolder ("Drums");

    selectPreset (kick);
    manager->renameSelected ("Big Kick");
    const auto bigKick = root().getChildFile ("Drums/Big Kick.MarvoltPreset");
    EXPECT_TRUE (manager->listModel.isFavourite (bigKick));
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
    makeManager();
    EXPECT_TRUE (manager->listModel.isFavourite (bigKick));
}
