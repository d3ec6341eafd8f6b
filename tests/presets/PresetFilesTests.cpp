#include "presets/PresetBrowserTestSupport.h"

#include "engine/StateBlock.h"
#include "helpers/FsyncRecorder.h"
#include "helpers/OrdinaryUser.h"
#include "platform/FileAttributes.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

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

    /** A file of the user's outside the preset folder, holding "not ours": no save may touch it. */
    juce::File userFileOutside() const
    {
        const auto outside = home.home().getChildFile ("outside.txt");
        EXPECT_TRUE (outside.replaceWithText ("not ours"));
        return outside;
    }

    /** Saves over the selected preset and expects the one alert that says why it could not. */
    void expectOverwriteRefused (const juce::String& message)
    {
        AlertRecorder recorder;
        manager->overwriteSelectedPreset();

        ASSERT_EQ (recorder.alerts.size(), 1u);
        EXPECT_EQ (recorder.alerts[0].title, "Error whilst saving");
        EXPECT_EQ (recorder.alerts[0].message, message);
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
        { "Vox.Lead.Soft", "Vox.Lead.MarvoltPreset" },
        { "../../Escape", "Escape.MarvoltPreset" },
        { "..\\Back", "Back.MarvoltPreset" },
        { ".hidden", "hidden.MarvoltPreset" },
    };

    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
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

    EXPECT_EQ (presetNamesIn (root()), juce::StringArray ("Default.MarvoltPreset"));
    EXPECT_EQ (presetNamesIn (home.documents().getChildFile ("Veltrona/Marvolt")), juce::StringArray());
}

TEST_F (PresetFiles, NamesOfOnlyDotsOrBlanksAskForANameAndWriteNothing)
{
    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    // blanks that show as nothing count as blanks: no-break, ideographic, zero-width, fillers
    for (const auto* typed : { "", "   ", "...", " . . ", "\t", "?*", "\u00a0", "\u3000", "\u200b", "\ufeff", "\u00a0\u200b\u3000\u2060", " .\u00a0. ", "\u3164", "\u2800" })
    {
        SCOPED_TRACE (typed);
        AlertRecorder recorder;
        manager->savePresetAs (juce::String::fromUTF8 (typed));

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
    manager->fileList.selectRow (manager->listModel.rowOfFile (keep));

    // a folder standing where the temporary file must go stops the write, also for root
    ASSERT_TRUE (PresetFile::temporaryFileFor (keep).createDirectory());
    setValue (*processor, ParamIds::ratio, 20.0f);
    lightTheDot();

    expectOverwriteRefused ("Couldn't overwrite the selected preset!");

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
        manager->saveAsPanel.onConfirm (manager->saveAsPanel.nameEditor.getText());

        ASSERT_EQ (recorder.alerts.size(), 1u);
        EXPECT_EQ (recorder.alerts[0].title, "Save Preset");
        EXPECT_EQ (recorder.alerts[0].message, "Couldn't write the preset file.");
    }

    EXPECT_FALSE (fresh.exists());
    EXPECT_TRUE (processor->presetModified);
    EXPECT_TRUE (manager->saveAsPanel.isVisible());
    EXPECT_EQ (manager->saveAsPanel.nameEditor.getText(), "Fresh");

    // once the way is clear the same save succeeds, and the dot goes out with it
    PresetFile::temporaryFileFor (keep).deleteRecursively();
    manager->overwriteSelectedPreset();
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

namespace
{
int permissionsOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

juce::StringArray hiddenNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    return names;
}

// two days ago: older than any write or copy that is still running
void makeOld (const juce::File& file)
{
    const auto twoDaysAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (2);
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = (time_t) (twoDaysAgo.toMilliseconds() / 1000);
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ (::lutimes (file.getFullPathName().toRawUTF8(), times), 0) << file.getFullPathName();
}
} // namespace

TEST_F (PresetFiles, SavingOverAPresetKeepsItsLinkItsModeAndEveryNameWhole)
{
    // a preset linked in from a library folder outside the preset folder
    const auto library = home.home().getChildFile ("Library");
    ASSERT_TRUE (library.createDirectory());
    const auto shared = library.getChildFile ("Lead.MarvoltPreset");
    const auto sharedBefore = contentOf (savePreset ("Lead"));
    ASSERT_TRUE (root().getChildFile ("Lead.MarvoltPreset").moveFileTo (shared));
    const auto link = root().getChildFile ("Lead.MarvoltPreset");
    ASSERT_TRUE (shared.createSymbolicLink (link, true));

    const auto privatePreset = savePreset ("Private");
    ASSERT_EQ (::chmod (privatePreset.getFullPathName().toRawUTF8(), 0600), 0);

    // a second hard link outside the preset folder
    const auto hard = savePreset ("Hard");
    const auto twin = library.getChildFile ("Twin.MarvoltPreset");
    ASSERT_EQ (::link (hard.getFullPathName().toRawUTF8(), twin.getFullPathName().toRawUTF8()), 0);
    const auto twinBefore = contentOf (twin);
    const auto hardMode = permissionsOf (hard);

    showFolder (root());
    auto ratio = 2.0f;

    for (const auto& preset : { link, privatePreset, hard })
    {
        SCOPED_TRACE (preset.getFileName());
        manager->fileList.selectRow (manager->listModel.rowOfFile (preset));
        ASSERT_EQ (manager->listModel.getFile (manager->fileList.getSelectedRow (0)), preset);
        setValue (*processor, ParamIds::ratio, ratio += 3.0f);

        AlertRecorder recorder;
        manager->overwriteSelectedPreset();
        EXPECT_TRUE (recorder.alerts.empty());
        EXPECT_EQ (withoutName (contentOf (preset)), withoutName (stateOf (*processor)));
        showFolder (root());
    }

    // the link is still the link, and its target took the preset, in its own folder
    EXPECT_EQ (FileAttributes::kindOf (link), FileAttributes::Kind::link);
    EXPECT_NE (contentOf (shared), sharedBefore);
    EXPECT_EQ (contentOf (shared), contentOf (link));

    EXPECT_EQ (permissionsOf (privatePreset), 0600);
    EXPECT_EQ (permissionsOf (hard), hardMode);

    // A hard link splits: the rename that keeps a preset whole through a power cut gives the
    // name a new file. The other name keeps the old preset, whole.
    EXPECT_EQ (contentOf (twin), twinBefore);

    EXPECT_EQ (hiddenNamesIn (root()), juce::StringArray());
    EXPECT_EQ (hiddenNamesIn (library), juce::StringArray());
}

TEST_F (PresetFiles, AWriteProtectedPresetIsRefusedWithAMessageAndNothingChanges)
{
    const auto locked = savePreset ("Locked", ParamIds::ratio, 4.0f);
    const auto open = savePreset ("Open", ParamIds::ratio, 4.0f);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);
    const auto lockedBefore = contentOf (locked);

    for (const auto& file : { root(), locked, open })
        OrdinaryUser::handOver (file);

    showFolder (root());
    setValue (*processor, ParamIds::ratio, 20.0f);

    const OrdinaryUser user;

    if (! user.isActive())
        GTEST_SKIP() << "this process cannot take an ordinary user's file access (setfsuid refused)";

    lightTheDot();
    manager->fileList.selectRow (manager->listModel.rowOfFile (locked));

    expectOverwriteRefused ("The preset 'Locked' is write-protected: nothing was changed.");

    EXPECT_EQ (contentOf (locked), lockedBefore);
    EXPECT_EQ (permissionsOf (locked), 0444);
    EXPECT_TRUE (processor->presetModified);
    EXPECT_EQ (hiddenNamesIn (root()), juce::StringArray());

    // the same user may write a preset that allows it
    manager->fileList.selectRow (manager->listModel.rowOfFile (open));
    AlertRecorder recorder;
    manager->overwriteSelectedPreset();
    EXPECT_TRUE (recorder.alerts.empty());
    EXPECT_EQ (withoutName (contentOf (open)), withoutName (stateOf (*processor)));
}

TEST_F (PresetFiles, ANameThatFitsTheFileSystemIsSavedWhateverItsTemporaryNeeds)
{
    // 80 three-byte characters and the extension: 254 bytes, one below the limit
    juce::String longName;

    for (int i = 0; i < 80; ++i)
        longName << juce::String::charToString ((juce::juce_wchar) 0x8a9e);

    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    AlertRecorder recorder;
    manager->savePresetAs (longName);
    EXPECT_TRUE (recorder.alerts.empty());

    const auto file = drums.getChildFile (longName + StateIds::presetExtension);
    ASSERT_EQ (file.getFileName().getNumBytesAsUTF8(), 254u);
    ASSERT_TRUE (file.existsAsFile());

    // and saved over again
    showFolder (drums);
    setValue (*processor, ParamIds::ratio, 10.0f);
    manager->fileList.selectRow (manager->listModel.rowOfFile (file));
    manager->overwriteSelectedPreset();
    EXPECT_TRUE (recorder.alerts.empty());
    EXPECT_EQ (withoutName (contentOf (file)), withoutName (stateOf (*processor)));
    EXPECT_EQ (hiddenNamesIn (drums), juce::StringArray());
}

TEST_F (PresetFiles, SaveAsSyncsTheFolderAfterItsLastMove)
{
    if (! FsyncRecorder::isAvailable())
        GTEST_SKIP() << "fsync cannot be watched in this build";

    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    const FsyncRecorder recorder;
    auto syncsBeforePlacing = -1;
    manager->library.beforePlacingNewPreset = [&] (const juce::File&)
    { syncsBeforePlacing = recorder.syncedFolders().size(); };

    manager->savePresetAs ("Kick");
    ASSERT_TRUE (drums.getChildFile ("Kick.MarvoltPreset").existsAsFile());
    ASSERT_GE (syncsBeforePlacing, 0);

    const auto synced = recorder.syncedFolders();
    juce::StringArray afterPlacing;

    for (int i = syncsBeforePlacing; i < synced.size(); ++i)
        afterPlacing.add (synced[i]);

    EXPECT_TRUE (afterPlacing.contains (drums.getFullPathName())) << synced.joinIntoString (", ");
}

TEST_F (PresetFiles, SavingSweepsTemporariesThatADeadInstanceLeftOverADayAgo)
{
    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    const auto outside = userFileOutside();

    // stale: another process's write, copies of a file and of a folder, a link in their place
    const auto staleWrite = drums.getChildFile (".Kick.MarvoltPreset.4242.saving");
    const auto staleCopy = drums.getChildFile (".Snare.MarvoltPreset.partial");
    const auto staleFolderCopy = drums.getChildFile (".Copy.partial");
    const auto staleNumbered = drums.getChildFile (".Hat.MarvoltPreset.partial(2)");
    const auto staleLink = drums.getChildFile (".Tom.MarvoltPreset.4243.saving");
    ASSERT_TRUE (staleWrite.replaceWithText ("half"));
    ASSERT_TRUE (staleCopy.replaceWithText ("half"));
    ASSERT_TRUE (staleFolderCopy.createDirectory());
    ASSERT_TRUE (staleFolderCopy.getChildFile ("Inner.MarvoltPreset").replaceWithText ("half"));
    ASSERT_TRUE (juce::File (staleFolderCopy.getFullPathName() + "/...").replaceWithText ("a name of dots"));
    ASSERT_TRUE (staleNumbered.replaceWithText ("half"));
    ASSERT_TRUE (outside.createSymbolicLink (staleLink, true));

    // kept: a temporary of today (a live instance may be writing it), a hidden file of the
    // user's, a visible file that only ends like a temporary
    const auto liveWrite = drums.getChildFile (".Ride.MarvoltPreset.4244.saving");
    const auto usersOwn = drums.getChildFile (".notes");
    const auto visible = drums.getChildFile ("Take.saving");
    ASSERT_TRUE (liveWrite.replaceWithText ("writing"));
    ASSERT_TRUE (usersOwn.replaceWithText ("mine"));
    ASSERT_TRUE (visible.replaceWithText ("mine"));

    for (const auto& file : { staleWrite, staleCopy, staleFolderCopy.getChildFile ("Inner.MarvoltPreset"), staleFolderCopy, staleNumbered, staleLink, usersOwn, visible })
        makeOld (file);

    manager->savePresetAs ("Clap");
    ASSERT_TRUE (drums.getChildFile ("Clap.MarvoltPreset").existsAsFile());

    auto remaining = hiddenNamesIn (drums);
    remaining.sort (false);
    EXPECT_EQ (remaining, juce::StringArray ({ ".Ride.MarvoltPreset.4244.saving", ".notes" }));
    EXPECT_TRUE (visible.existsAsFile());
    EXPECT_EQ (outside.loadFileAsString(), "not ours");
}

TEST_F (PresetFiles, SaveAsNeverWritesThroughALinkWhereItsTemporaryGoes)
{
    const auto drums = root().getChildFile ("Drums");
    showFolder (drums);

    const auto outside = userFileOutside();
    const auto kick = drums.getChildFile ("Kick.MarvoltPreset");
    ASSERT_TRUE (outside.createSymbolicLink (PresetFile::temporaryFileFor (kick), true));

    manager->savePresetAs ("Kick");

    EXPECT_EQ (outside.loadFileAsString(), "not ours");
    EXPECT_EQ (FileAttributes::kindOf (kick), FileAttributes::Kind::file);
    EXPECT_EQ (withoutName (contentOf (kick)), withoutName (stateOf (*processor)));
    EXPECT_EQ (hiddenNamesIn (drums), juce::StringArray());
}
