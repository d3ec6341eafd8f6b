/*
 * Checks what saving, overwriting and loading presets do to the files on disk, to the processor's
 * state and to the browser. A typical test selects a folder with showFolder, calls the manager,
 * then compares folder listings and file contents with the "EXTRA" properties of the state. The
 * preset name and the modified mark are kept in that state and so outlive a manager, which is why
 * some tests build a second one on the same processor. The failure tests also make sure that the
 * old file, the dot and the typed name survive.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "engine/StateBlock.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"

using PresetBrowserTest::AlertRecorder;

class PresetFiles : public PresetManagerTest
{
protected:
    PresetFiles() { makeManager(); }

    // savePresetAs takes no folder; it writes into the one selected last, so this has to come
    // before a save.
    void showFolder (const juce::File& folder)
    {
        folder.createDirectory();
        manager->onFolderSelected (folder);
    }

    juce::StringArray presetNamesIn (const juce::File& folder) const
    {
        juce::StringArray names;

        // The pattern takes in files of any kind, so a temporary file left behind would show up in
        // the comparisons.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    // The mark exists twice, as a property that is saved with the state and as a flag on the
    // processor that the dot is drawn from. Setting one alone would leave the two at odds.
    void lightTheDot()
    {
        processor->setStateProperty (1, StateIds::modified, "EXTRA");
        processor->presetModified = true;
    }

    // the state as text, without the preset's name: a file keeps the name the state had when it
    // was written, and the state takes the file's own name right after
    static juce::String withoutName (const juce::MemoryBlock& block)
    {
        auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());

        // Data that cannot be decoded gives an empty text, which does not match the text of a real
        // state.
        if (xml == nullptr)
            return {};

        for (auto* entry = xml->getFirstChildElement(); entry != nullptr;)
        {
            // The successor is fetched first because removeChildElement deletes the entry it is
            // given.
            auto* next = entry->getNextElement();

            if (entry->getStringAttribute ("id") == StateIds::presetName)
                xml->removeChildElement (entry, true);

            entry = next;
        }

        return xml->toString();
    }

    // Returns -1 for undecodable data, a missing entry and an entry without a value alike, so a
    // result of 0 proves that a cleared mark was really stored.
    int storedDot (const juce::MemoryBlock& block) const
    {
        const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());

        for (auto* entry : xml->getChildWithTagNameIterator ("EXTRA"))
            if (entry->getStringAttribute ("id") == StateIds::modified)
                return entry->getIntAttribute ("value", -1);

        return -1;
    }
};

TEST_F (PresetFiles, SaveAsCleansTheNameAndStoresItRelativeWithBackslashes)
{
    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    manager->savePresetAs ("  My Preset. ");

    const auto file = drums.getChildFile ("My Preset.MarvoltPreset");
    ASSERT_TRUE (file.existsAsFile());
    // Blanks at both ends and the closing dot are gone. The stored name is relative to the preset
    // root, has no extension and uses a backslash on all platforms, while the button shows just
    // the last part.
    EXPECT_EQ (storedName(), "Drums\\My Preset");
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "My Preset");
    EXPECT_EQ (manager->currentPresetFile, file);
    EXPECT_FALSE (manager->isBrowserOpen());

    // the file holds exactly the state, saved with the dot out and its own name in it
    const auto content = contentOf (file);
    EXPECT_EQ (withoutName (content), withoutName (stateOf (*processor)));
    EXPECT_EQ (storedDot (content), 0);
}

// A taken name gets a number, and a number already typed counts on: "Kick(2)" becomes "Kick(3)",
// not "Kick(2)(2)". "Snare.old" first loses its ending; once Snare exists the full text is used,
// and after that "Snare.old(2)". Slashes, backslashes and leading dots are dropped, so
// "../../Escape" is merely "Escape".
TEST_F (PresetFiles, SaveAsPicksTheNextFreeNameAndNeverLeavesTheFolder)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };

    // in order: each case sees the files the earlier ones wrote
    const Case cases[] = {
        { "Kick", "Kick.MarvoltPreset" },
        { "Kick", "Kick(2).MarvoltPreset" },
        { "Kick(2)", "Kick(3).MarvoltPreset" },
        { "a/b", "ab.MarvoltPreset" },
        { "Snare.old", "Snare.MarvoltPreset" },
        { "Snare.old", "Snare.old.MarvoltPreset" },
        { "Snare.old", "Snare.old(2).MarvoltPreset" },
        { "../../Escape", "Escape.MarvoltPreset" },
        { "..\\Back", "Back.MarvoltPreset" },
        { ".hidden", "hidden.MarvoltPreset" },
    };

    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Comparing the listing before and after catches a save that overwrites a file, since
        // nothing would be added, as well as one that writes two.
        const auto before = presetNamesIn (drums);
        manager->savePresetAs (c.typed);

        juce::StringArray added;

        for (const auto& name : presetNamesIn (drums))
            if (! before.contains (name))
                added.add (name);

        EXPECT_EQ (added, juce::StringArray (c.written));

        // the next save goes into the same folder again
        showFolder (drums);
    }

    // Taken literally, "..\Back" typed in Drums would land in the preset root, so the root must
    // still hold nothing but Default.
    EXPECT_EQ (presetNamesIn (root()), juce::StringArray ("Default.MarvoltPreset"));
    EXPECT_EQ (presetNamesIn (home.documents().getChildFile ("Veltrona/Marvolt")), juce::StringArray());
}

TEST_F (PresetFiles, NamesOfOnlyDotsOrBlanksAskForANameAndWriteNothing)
{
    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    // None of these has a character left once blanks, dots and forbidden characters are removed,
    // so there is no name to number or to write.
    for (const auto* typed : { "", "   ", "...", " . . ", "\t", "?*" })
    {
        SCOPED_TRACE (typed);
        // A recorder made inside the loop starts with an empty list for each text and closes its
        // alert before the next pass.
        AlertRecorder recorder;
        manager->savePresetAs (typed);

        ASSERT_EQ (recorder.alerts.size(), 1u);
        EXPECT_EQ (recorder.alerts[0].title, "Save Preset");
        EXPECT_EQ (recorder.alerts[0].message, "Please enter a name.");
        EXPECT_EQ (presetNamesIn (drums), juce::StringArray());
    }
}

TEST_F (PresetFiles, SaveAsIntoAMissingFolderSaysTheFolderIsInvalid)
{
    const auto gone = root().getChildFile ("Gone");
    showFolder (gone);
    // The folder goes after it was selected, so the manager still holds its path. Saving must
    // report this and not create the folder again.
    gone.deleteRecursively();

    AlertRecorder recorder;
    manager->savePresetAs ("Kick");

    ASSERT_EQ (recorder.alerts.size(), 1u);
    EXPECT_EQ (recorder.alerts[0].title, "Save Preset");
    EXPECT_EQ (recorder.alerts[0].message, "Destination folder is invalid.");
    EXPECT_FALSE (gone.exists());
}

TEST_F (PresetFiles, AFailedWriteReportsItLeavesTheOldFileAndKeepsTheDotLit)
{
    const auto keep = savePreset ("Keep", ParamIds::ratio, 4.0f);
    const auto original = contentOf (keep);
    showFolder (root());
    // overwriteSelectedPreset acts on the selected row, so the file has to be found in the list
    // first.
    manager->fileList.selectRow (manager->listModel.rowOfFile (keep));

    // a folder standing where the temporary file must go stops the write, also for root
    ASSERT_TRUE (PresetFile::temporaryFileFor (keep).createDirectory());
    // The file was written with a ratio of 4, so a write that got through in spite of the block
    // would change its content.
    setValue (*processor, ParamIds::ratio, 20.0f);
    lightTheDot();

    {
        AlertRecorder recorder;
        manager->overwriteSelectedPreset();

        ASSERT_EQ (recorder.alerts.size(), 1u);
        EXPECT_EQ (recorder.alerts[0].title, "Error whilst saving");
        EXPECT_EQ (recorder.alerts[0].message, "Couldn't overwrite the selected preset!");
    }

    // The old content has to survive to the last byte, and both copies of the modified mark have
    // to be lit still, since the changes are not on disk.
    EXPECT_EQ (contentOf (keep), original);
    EXPECT_TRUE (processor->presetModified);
    EXPECT_EQ ((int) processor->getStateProperty (StateIds::modified, "EXTRA"), 1);

    // save as a new name whose temporary file is blocked the same way
    const auto fresh = root().getChildFile ("Fresh.MarvoltPreset");
    ASSERT_TRUE (PresetFile::temporaryFileFor (fresh).createDirectory());
    manager->setBrowserOpen (true);
    manager->saveAsPanel.open ("Fresh");

    {
        AlertRecorder recorder;
        // This is the call the panel's confirm button makes. It goes through onConfirm and not
        // savePresetAs because the panel's own reaction to the failure is checked below.
        manager->saveAsPanel.onConfirm (manager->saveAsPanel.nameEditor.getText());

        ASSERT_EQ (recorder.alerts.size(), 1u);
        EXPECT_EQ (recorder.alerts[0].title, "Save Preset");
        EXPECT_EQ (recorder.alerts[0].message, "Couldn't write the preset file.");
    }

    EXPECT_FALSE (fresh.exists());
    EXPECT_TRUE (processor->presetModified);
    // The panel stays open with the typed name, so the user can try again without entering it
    // anew.
    EXPECT_TRUE (manager->saveAsPanel.isVisible());
    EXPECT_EQ (manager->saveAsPanel.nameEditor.getText(), "Fresh");

    // once the way is clear the same save succeeds, and the dot goes out with it
    PresetFile::temporaryFileFor (keep).deleteRecursively();
    manager->overwriteSelectedPreset();
    // The 0 inside the file shows that the mark is cleared before the state is captured; clearing
    // it after the write would store a lit dot.
    EXPECT_EQ (storedDot (contentOf (keep)), 0);
    EXPECT_EQ (withoutName (contentOf (keep)), withoutName (stateOf (*processor)));
    EXPECT_FALSE (processor->presetModified);
}

TEST_F (PresetFiles, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFileBehind)
{
    const auto target = root().getChildFile ("Target.MarvoltPreset");
    const auto stale = PresetFile::temporaryFileFor (target);
    // A leftover from an interrupted write has to be replaced, or it would block later saves of
    // that preset.
    stale.replaceWithText ("left by a crash");

    juce::MemoryBlock data ("new content", 11);
    ASSERT_TRUE (PresetFile::write (target, data));
    EXPECT_EQ (contentOf (target), data);
    EXPECT_FALSE (stale.exists());

    // a link planted where the temporary file goes is replaced, never written through
    const auto elsewhere = home.home().getChildFile ("elsewhere");
    // The link stands at the temporary path and points to a file that does not exist. Writing
    // through it would create that file, so its absence afterwards proves that the link itself was
    // replaced.
    ASSERT_TRUE (elsewhere.createSymbolicLink (stale, true));
    ASSERT_TRUE (PresetFile::write (target, data));
    EXPECT_FALSE (elsewhere.exists());

    // a folder cannot be overwritten with a preset
    EXPECT_FALSE (PresetFile::write (root(), data));
    EXPECT_TRUE (root().isDirectory());

    // The listing covers files of any kind, so two names mean that no temporary file is left.
    EXPECT_EQ (presetNamesIn (root()), juce::StringArray ({ "Default.MarvoltPreset", "Target.MarvoltPreset" }));
}

TEST_F (PresetFiles, ACorruptPresetRestoresNothing)
{
    setValue (*processor, ParamIds::attack, 33.0f);
    setValue (*processor, ParamIds::ratio, 7.0f);
    const auto valid = stateOf (*processor);

    // Half of a real state begins correctly and then breaks off, which would expose a loader that
    // applies values before it has checked the whole.
    const auto truncated = juce::MemoryBlock (valid.getData(), valid.getSize() / 2);
    const juce::MemoryBlock contents[] = { juce::MemoryBlock ("not a preset at all", 19), truncated, juce::MemoryBlock() };

    for (const auto& content : contents)
    {
        SCOPED_TRACE ((int) content.getSize());
        const auto broken = root().getChildFile ("Broken.MarvoltPreset");
        broken.replaceWithData (content.getData(), content.getSize());

        std::vector<float> before;
        // The values are compared exactly and for all parameters, so restoring even one of them
        // from a damaged file fails the test.
        for (const auto& id : processor->parameterIds)
            before.push_back (valueOf (*processor, id));

        manager->loadPresetFile (broken);

        for (int i = 0; i < processor->parameterIds.size(); ++i)
            EXPECT_EQ (valueOf (*processor, processor->parameterIds[i]), before[(size_t) i]) << processor->parameterIds[i];

        // as for any file: it becomes the current preset, with the version stamp reset
        EXPECT_EQ (storedName(), "Broken");
        EXPECT_EQ ((int) processor->getStateProperty (StateIds::version, "EXTRA"), 0);
    }
}

TEST_F (PresetFiles, DefaultIsStoredAsDefaultAndShownAgain)
{
    const auto defaultFile = root().getChildFile ("Default.MarvoltPreset");
    const auto other = savePreset ("Other", ParamIds::ratio, 10.0f);
    manager->loadPresetFile (other);
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Other");

    manager->loadPresetFile (defaultFile);
    EXPECT_EQ (storedName(), "Default");
    // Still 1 after two loads, so the value does not count them.
    EXPECT_EQ (manager->pendingEditorRefresh, 1);

    // With the button text and the current file wiped, the stored name is all that
    // updatePresetNameDisplay has to rebuild both from.
    manager->presetNameButton.setButtonText ({});
    manager->currentPresetFile = juce::File();
    manager->updatePresetNameDisplay();
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Default");
    EXPECT_EQ (manager->currentPresetFile, defaultFile);
}

TEST_F (PresetFiles, AStoredNameNeverLeadsOutsideThePresetFolder)
{
    // A good preset is loaded first, so that a refused name has something to leave untouched.
    const auto inside = savePreset ("Drums/Kick");
    manager->loadPresetFile (inside);
    EXPECT_EQ (storedName(), "Drums\\Kick");

    // The texts climb out with either kind of slash, start at the file system root or the home
    // folder, are empty, or match no preset. For each of them the display has to stay as it was.
    for (const auto* name : { "..\\..\\..\\outside", "../outside", "/etc/passwd", "~/x", "", "Invalid Tree!!" })
    {
        SCOPED_TRACE (name);
        processor->setStateProperty (juce::String (name), StateIds::presetName, "EXTRA");
        manager->updatePresetNameDisplay();
        EXPECT_EQ (manager->presetNameButton.getButtonText(), "Kick");
        EXPECT_EQ (manager->currentPresetFile, inside);

        // the name button still opens the browser, at the top folder
        manager->showCurrentPresetInBrowser();
        EXPECT_TRUE (manager->isBrowserOpen());
        // The stored name decides which folder opens, not currentPresetFile, which still lies in
        // Drums. A name that leads nowhere falls back to the root.
        EXPECT_EQ (manager->listModel.getFolder(), root());
        manager->setBrowserOpen (false);
    }

    // a new manager on a state with a stored sub-folder name shows it
    processor->setStateProperty ("Drums\\Kick", StateIds::presetName, "EXTRA");
    // No preset is loaded here, so the constructor alone has to find name and file from the state.
    makeManager();
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Kick");
    EXPECT_EQ (manager->currentPresetFile, inside);
}

TEST_F (PresetFiles, SaveWithoutASelectionAsksToPickAPreset)
{
    showFolder (root());
    manager->setBrowserOpen (true);
    manager->fileList.deselectAllRows();
    // Without a selected row there is no file to ask about, so the panel shows a plain message
    // with a single button.
    manager->confirmOverwrite();

    EXPECT_TRUE (manager->overwritePanel.isVisible());
    EXPECT_TRUE (manager->overwritePanel.isMessageOnly());
    EXPECT_EQ (manager->overwritePanel.getMessage(), "Pick a preset to save!");
    EXPECT_FALSE (manager->overwritePanel.cancelButton.isVisible());

    // its confirm only hides it
    manager->overwritePanel.onConfirm();
    EXPECT_FALSE (manager->overwritePanel.isVisible());
    EXPECT_TRUE (manager->isBrowserOpen());
}

TEST_F (PresetFiles, ANewPanelTakesTheDotFromTheSavedState)
{
    struct Case
    {
        const char* stored;
        bool lit;
    };

    // The text is read as a leading whole number, and anything but 0 lights the dot: " 2 dots"
    // gives 2 and "-1" gives -1, both lit, while "lit" and the empty text give 0.
    for (const auto& c : { Case { "1", true }, Case { "0", false }, Case { " 2 dots", true }, Case { "-1", true }, Case { "lit", false }, Case { "", false } })
    {
        SCOPED_TRACE (c.stored);
        processor->setStateProperty (juce::String (c.stored), StateIds::modified, "EXTRA");
        // The flag starts out opposite to the expected value, so a manager that leaves it alone
        // fails.
        processor->presetModified = ! c.lit;
        makeManager();
        EXPECT_EQ (processor->presetModified, c.lit);
    }
}
