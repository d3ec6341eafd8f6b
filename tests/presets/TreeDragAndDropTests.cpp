/*
 * Drops presets and folders onto rows of the preset tree, from the tree itself and from the
 * desktop, and checks the files, alerts, rows and selection that follow. The fixture writes
 * presets with distinct contents, so a test can tell by its text which file ended up where. Many
 * tests call the drop methods of a row directly, while others put the tree on screen and send
 * positions or mouse events through it. A drop moves its source unless a ShiftHeld object is
 * alive, which turns it into a copy. Alerts gather until closeAlerts is called, so a test that
 * compares them drop by drop closes them in between.
 */
#include "editor/EditorTestSupport.h"
#include "helpers/HangWatchdog.h"
#include "helpers/Screenshot.h"
#include "presets/PresetBrowserTestSupport.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetTreeTest.h"
#include "presets/browser/DragDescriptions.h"
#include "presets/browser/PresetFileOperations.h"
#include "presets/browser/TreeRefresh.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace BrowserTest;

class TreeDragAndDropTest : public PresetTreeTest
{
protected:
    void SetUp() override
    {
        // Alerts are not kept in the fixture, so ones left open earlier would show up in the texts
        // compared here.
        closeAlerts();
        makeFolders (root, { "Drums/Kicks", "Keys", "Pads" });
        kick = writePreset (root.getChildFile ("Drums"), "Kick", "kick bytes");
        snare = writePreset (root.getChildFile ("Drums"), "Snare", "snare bytes");
        piano = writePreset (root.getChildFile ("Keys"), "Piano", "piano bytes");
        defaultPreset = writePreset (root, "Default", "default bytes");
        outside = writePreset (home.documents().getChildFile ("Downloads"), "Organ", "organ bytes");
        // Made last, so that the tree is built from the finished folder layout. Folders added
        // later by a test get their rows through rebuild or through a drop that refreshes the
        // tree.
        fixture = std::make_unique<TreeFixture> (root);
    }

    // Only joins a path to the preset folder, so it serves for presets as well as folders and does
    // not require that anything exists there.
    juce::File folder (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    // Names the tree as the source component, so the drag looks as if it had begun in one of its
    // own rows.
    juce::DragAndDropTarget::SourceDetails files (const juce::Array<juce::File>& list) { return filesDrag (list, &fixture->tree); }
    juce::DragAndDropTarget::SourceDetails dir (const juce::String& relativePath) { return dirDrag (folder (relativePath), &fixture->tree); }

    static juce::String contentOf (const juce::File& file) { return file.loadFileAsString(); }

    juce::File kick, snare, piano, defaultPreset, outside;
};

TEST_F (TreeDragAndDropTest, DescriptionsAreRecognisedOnlyWithTheirExactKind)
{
    juce::File folderOut;
    juce::Array<juce::File> filesOut;

    EXPECT_TRUE (isDirDragDescription (dir ("Keys"), folderOut));
    EXPECT_EQ (folderOut, folder ("Keys"));
    EXPECT_TRUE (readFilesDragDescription (files ({ kick, piano }), filesOut));
    EXPECT_EQ (filesOut, juce::Array<juce::File> ({ kick, piano }));
    EXPECT_FALSE (readFilesDragDescription (files ({}), filesOut)) << "no files, nothing to drop";

    for (const auto* kind : { "DIR", "Dir", "FILES", "Files", "" })
    {
        // The var made from this pointer below takes a counted reference, so the object is freed
        // together with the drag details.
        auto* object = new juce::DynamicObject();
        object->setProperty ("kind", kind);
        // Both the single path and the list are filled in with things that exist, so the kind
        // alone can be the reason for a refusal.
        object->setProperty ("path", folder ("Keys").getFullPathName());
        object->setProperty ("paths", juce::Array<juce::var> { kick.getFullPathName() });
        const juce::DragAndDropTarget::SourceDetails details (juce::var (object), &fixture->tree, {});

        EXPECT_FALSE (isDirDragDescription (details, folderOut)) << kind;
        EXPECT_FALSE (readFilesDragDescription (details, filesOut)) << kind;
        EXPECT_FALSE (item ("Pads").isInterestedInDragSource (details)) << kind;
    }
}

TEST_F (TreeDragAndDropTest, FolderRowsRefuseDragsThatMustNotLandThere)
{
    // Stands in a folder of the tree and exists, so its being no preset is what remains to refuse
    // it.
    const auto notAPreset = folder ("Keys").getChildFile ("notes.txt");
    ASSERT_TRUE (notAPreset.replaceWithText ("x"));

    struct Case
    {
        const char* what;
        juce::DragAndDropTarget::SourceDetails details;
        MTreeViewItem* target;
    };

    // Each entry has one thing wrong with it. Where lists are mixed, the valid Kick preset comes
    // first, which shows that one bad entry refuses the whole drag and that checking the first
    // file is not enough.
    const Case refused[] = {
        { "the Default preset among the files", files ({ kick, defaultPreset }), &item ("Pads") },
        { "a folder among the files", files ({ kick, folder ("Keys") }), &item ("Pads") },
        { "a file that is not a preset", files ({ notAPreset }), &item ("Pads") },
        { "a missing file", files ({ folder ("Keys").getChildFile ("Gone.MarvoltPreset") }), &item ("Pads") },
        { "presets onto the invisible root", files ({ kick }), fixture->superRoot.get() },
        { "presets onto the favourites node", files ({ kick }), fixture->favourites },
        { "a folder onto itself", dir ("Drums"), &item ("Drums") },
        { "a folder into a folder below it", dir ("Drums"), &item ("Drums/Kicks") },
        { "a folder onto the invisible root", dir ("Keys"), fixture->superRoot.get() },
        { "a folder onto the favourites node", dir ("Keys"), fixture->favourites },
        { "a folder that does not exist", dir ("Strings"), &item ("Pads") },
    };

    for (const auto& c : refused)
    {
        EXPECT_FALSE (c.target->isInterestedInDragSource (c.details)) << c.what;

        // Lives until the end of this round, so every case is asked once as a move and once as a
        // copy, and the next case starts without Shift.
        const ShiftHeld copying;
        EXPECT_FALSE (c.target->isInterestedInDragSource (c.details)) << c.what << ", copying";
    }

    // The same target takes valid presets and a valid folder, so the refusals above come from what
    // was dragged and not from Pads.
    EXPECT_TRUE (item ("Pads").isInterestedInDragSource (files ({ kick, piano })));
    EXPECT_TRUE (item ("Pads").isInterestedInDragSource (dir ("Drums")));
    EXPECT_TRUE (item ("Drums").isInterestedInDragSource (dir ("Drums/Kicks"))) << "onto its own parent: refused only at the drop";
}

TEST_F (TreeDragAndDropTest, NoMarkerShowsBelowTheLastRowAndADropThereChangesNothing)
{
    EditorTest::OnScreen screen (*fixture);
    // Five pixels above the lower edge of the tree, which is empty space because the few rows here
    // end higher up.
    const auto below = juce::Point<int> (40, fixture->tree.getHeight() - 5);

    auto details = dir ("Keys");
    // The tree finds the row under the mouse from this position, so it has to be set by hand when
    // no real mouse event delivers the drag.
    details.localPosition = below;
    fixture->tree.itemDragMove (details);
    EXPECT_EQ (fixture->tree.getInsertPointMarker(), nullptr);

    // The drop is sent even though no marker showed, because the tree itself must leave the folder
    // alone and stay silent.
    fixture->tree.itemDropped (details);
    pumpMessages();
    EXPECT_TRUE (folder ("Keys").isDirectory());
    EXPECT_TRUE (alertTexts().isEmpty());

    // over the middle of a closed folder's row the drop goes into that folder
    details.localPosition = fixture->tree.getLocalPoint (fixture.get(), fixture->rowCentre (item ("Pads"))).toInt();
    fixture->tree.itemDragMove (details);
    EXPECT_NE (fixture->tree.getInsertPointMarker(), nullptr);
    EXPECT_NE (fixture->tree.getTargetGroupMarker(), nullptr);
    // Leaving the tree has to take the marker away, as no drop follows that would do it.
    fixture->tree.itemDragExit (details);
    EXPECT_EQ (fixture->tree.getInsertPointMarker(), nullptr);
}

TEST_F (TreeDragAndDropTest, AFolderDroppedOntoItsOwnParentIsAClash)
{
    for (const auto copy : { false, true })
    {
        // Holds Shift in the copy round only. The pointer is empty in the move round, and its end
        // of scope releases the key before the next round.
        const auto shift = copy ? std::make_unique<ShiftHeld>() : nullptr;
        item ("Drums").itemDropped (dir ("Drums/Kicks"), 0);

        EXPECT_EQ (alertTexts(), juce::StringArray ((copy ? "Copy Folder" : "Move Folder") + juce::String (". A folder with the same name already exists here.")));
        closeAlerts();
    }

    EXPECT_TRUE (folder ("Drums/Kicks").isDirectory());
    // The three are the folder Kicks and the presets Kick and Snare. A copy made under another
    // name would raise the count to four.
    EXPECT_EQ (folder ("Drums").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (TreeDragAndDropTest, PresetsDroppedOntoTheirOwnFolderStayAndSaySo)
{
    // The place of Kick in Drums is taken by Kick itself, so the move is reported as failed
    // instead of passing in silence.
    item ("Drums").itemDropped (files ({ kick }), 0);
    EXPECT_EQ (alertTexts(), juce::StringArray ("Move Preset. Some files could not be moved."));
    closeAlerts();

    {
        const ShiftHeld copying;
        item ("Drums").itemDropped (files ({ kick, snare }), 0);
    }

    EXPECT_EQ (alertTexts(), juce::StringArray ("Copy Preset. Some files could not be copied.")) << "one message for both files";
    EXPECT_EQ (contentOf (kick), "kick bytes");
    EXPECT_EQ (contentOf (snare), "snare bytes");
}

// The copy sits in its own block so that Shift is released before the second drop, which has to be
// a move.
TEST_F (TreeDragAndDropTest, MovingPresetsCarriesThemAndCopyingLeavesTheSource)
{
    {
        const ShiftHeld copying;
        item ("Pads").itemDropped (files ({ piano }), 0);
    }

    EXPECT_EQ (contentOf (piano), "piano bytes");
    EXPECT_EQ (contentOf (folder ("Pads/Piano.MarvoltPreset")), "piano bytes");

    item ("Keys").itemDropped (files ({ kick, snare }), 0);
    EXPECT_FALSE (kick.exists());
    EXPECT_FALSE (snare.exists());
    EXPECT_EQ (contentOf (folder ("Keys/Kick.MarvoltPreset")), "kick bytes");
    EXPECT_EQ (contentOf (folder ("Keys/Snare.MarvoltPreset")), "snare bytes");
    EXPECT_TRUE (alertTexts().isEmpty());

    // Lets work posted by the drop run before the selection of the tree is read.
    pumpMessages();
    EXPECT_EQ (fixture->tree.getSelectedItem (0)->getFolder(), folder ("Keys")) << "the target is selected";
    EXPECT_EQ (fixture->selectedFolders.getLast(), folder ("Keys"));
}

// A drop of several presets is not undone as a whole. Kick is first in the list and arrives in
// Pads, then Snare finds its place taken and stays in Drums, and one alert covers the drop.
TEST_F (TreeDragAndDropTest, AMoveWhoseSecondFileCannotBeWrittenLeavesBothFilesWhole)
{
    // a folder stands where the second preset would go: nothing may be written over it
    makeFolders (root, { "Pads/Snare.MarvoltPreset" });

    item ("Pads").itemDropped (files ({ kick, snare }), 0);

    EXPECT_EQ (alertTexts(), juce::StringArray ("Move Preset. Some files could not be moved."));
    EXPECT_FALSE (kick.exists());
    EXPECT_EQ (contentOf (folder ("Pads/Kick.MarvoltPreset")), "kick bytes") << "the first file is complete at its target";
    EXPECT_EQ (contentOf (snare), "snare bytes") << "the second file is where it was";
    EXPECT_TRUE (folder ("Pads/Snare.MarvoltPreset").isDirectory());
}

TEST_F (TreeDragAndDropTest, CopyingAFolderLeavesItAndSelectsTheTarget)
{
    {
        const ShiftHeld copying;
        // Drums brings both presets and its empty sub-folder along, so the checks below cover
        // files and folders alike.
        item ("Pads").itemDropped (dir ("Drums"), 0);
    }

    EXPECT_EQ (contentOf (kick), "kick bytes");
    EXPECT_EQ (contentOf (folder ("Pads/Drums/Kick.MarvoltPreset")), "kick bytes");
    EXPECT_EQ (contentOf (folder ("Pads/Drums/Snare.MarvoltPreset")), "snare bytes");
    EXPECT_TRUE (folder ("Pads/Drums/Kicks").isDirectory());
    EXPECT_EQ (fixture->selectedFolders.getLast(), folder ("Pads"));

    pumpMessages();
    EXPECT_EQ (fixture->tree.getSelectedItem (0)->getFolder(), folder ("Pads"));
    EXPECT_NE (fixture->itemFor (folder ("Pads/Drums/Kicks")), nullptr) << "the tree shows the copy";
    // The source keeps its row as well, which tells a copy from the move in the next test.
    EXPECT_NE (fixture->itemFor (folder ("Drums")), nullptr);
    EXPECT_TRUE (alertTexts().isEmpty());
}

TEST_F (TreeDragAndDropTest, MovingAFolderRebuildsTheRowsBelowThePresetFolder)
{
    item ("Pads").itemDropped (dir ("Drums"), 0);

    EXPECT_FALSE (folder ("Drums").exists());
    EXPECT_EQ (contentOf (folder ("Pads/Drums/Kick.MarvoltPreset")), "kick bytes");

    // The rows are looked up by path after the messages have run. An item fetched before the drop
    // may belong to the rows that were replaced.
    pumpMessages();
    EXPECT_EQ (fixture->itemFor (folder ("Drums")), nullptr);
    EXPECT_NE (fixture->itemFor (folder ("Pads/Drums/Kicks")), nullptr);
}

TEST_F (TreeDragAndDropTest, AFolderCopyThatFailsHalfWayLeavesNothingBehind)
{
    // a socket can be listed but never copied, not even by root
    const auto socketFile = folder ("Drums/zz.sock");
    const auto fd = socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (fd, 0);
    // Zeroed first, and snprintf always ends the path within sun_path. That array is short, 108
    // bytes on Linux, so the path of the temporary home has to be short enough to fit.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", socketFile.getFullPathName().toRawUTF8());
    // Binding is what creates the socket file in Drums, so it must succeed before the folder is
    // dropped.
    ASSERT_EQ (bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    {
        const ShiftHeld copying;
        item ("Pads").itemDropped (dir ("Drums"), 0);
    }

    close (fd);
    // Closing a bound socket leaves its name on the disk, so the file is removed separately.
    unlink (socketFile.getFullPathName().toRawUTF8());

    EXPECT_EQ (alertTexts(), juce::StringArray ("Copy Folder. Copy failed. Check permissions or disk."));
    // Counted without and then with hidden files, so that a leftover under a hidden name is told
    // apart from a visible partial copy.
    EXPECT_EQ (folder ("Pads").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ (folder ("Pads").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no partial copy either";
    EXPECT_EQ (contentOf (kick), "kick bytes");
}

TEST_F (TreeDragAndDropTest, AFolderDroppedOntoALinkToItselfFailsAtOnceAndLeavesItAsItWas)
{
    // a folder of a real size: a copy into itself copies all of it again on every level
    for (int i = 0; i < 40; ++i)
        writePreset (folder ("Drums"), "Hit " + juce::String (i), "hit bytes");

    // A relative link is resolved from the folder it stands in, so this one leads to Drums beside
    // it.
    ASSERT_EQ (::symlink ("Drums", folder ("Drums link").getFullPathName().toRawUTF8()), 0);
    fixture->rebuild();
    // Counts through all levels: 40 hits, Kick, Snare and the folder Kicks make 43. Anything
    // copied into Drums, however deep, would change the number.
    const auto before = folder ("Drums").findChildFiles (juce::File::findFilesAndDirectories, true, "*").size();

    for (const auto copy : { true, false })
    {
        closeAlerts();
        {
            const auto shift = copy ? std::make_unique<ShiftHeld>() : nullptr;
            // Made anew in each round, so the copy and the move are timed separately.
            HangWatchdog watchdog;
            // The target would be "Drums link/Drums", which is really a folder inside the source.
            // The two paths do not show this, since neither begins with the other as a parent
            // folder.
            item ("Drums link").itemDropped (dir ("Drums"), 0);
            EXPECT_TRUE (watchdog.returnedInTime()) << "copy " << copy;
        }

        EXPECT_EQ (alertTexts(), juce::StringArray (copy ? "Copy Folder. Copy failed. Check permissions or disk." : "Move Folder. Move failed. Check permissions or disk."));
        EXPECT_EQ (folder ("Drums").findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), before) << "copy " << copy;
        EXPECT_EQ (contentOf (kick), "kick bytes");
    }
}

TEST_F (TreeDragAndDropTest, ImportCopiesWhatIsNewAndReportsTheRestOnce)
{
    const auto clash = writePreset (home.documents().getChildFile ("Downloads"), "Piano", "other piano");

    // Keys already holds a Piano, yet the drag is welcome: a name clash is dealt with at the drop,
    // file by file. The Default preset in the next check refuses the whole drag.
    EXPECT_TRUE (item ("Keys").isInterestedInFileDrag ({ outside.getFullPathName(), clash.getFullPathName() }));
    EXPECT_FALSE (item ("Keys").isInterestedInFileDrag ({ outside.getFullPathName(), defaultPreset.getFullPathName() }));
    EXPECT_FALSE (fixture->favourites->isInterestedInFileDrag ({ outside.getFullPathName() }));

    // Organ is new to Keys and is copied, while Piano is taken and left out. The one alert speaks
    // for the part that failed.
    item ("Keys").filesDropped ({ outside.getFullPathName(), clash.getFullPathName() }, 0);

    EXPECT_EQ (alertTexts(), juce::StringArray ("Import Preset. Some files could not be copied."));
    EXPECT_EQ (contentOf (folder ("Keys/Organ.MarvoltPreset")), "organ bytes");
    EXPECT_EQ (contentOf (piano), "piano bytes") << "an import never overwrites";
    EXPECT_EQ (contentOf (outside), "organ bytes");
    EXPECT_EQ (fixture->tree.getSelectedItem (0)->getFolder(), folder ("Keys"));
}

TEST_F (TreeDragAndDropTest, FilesFromTheDesktopLandInTheRowUnderTheMouseAndNeverInTheRoot)
{
    EditorTest::OnScreen screen (*fixture);
    auto& keys = item ("Keys");
    keys.setSelected (true, true);
    // Keys is already selected and the record is emptied, so an entry can only come from the
    // import announcing the folder again.
    fixture->selectedFolders.clear();

    // The centre of the row is given in coordinates of the fixture, while the tree expects its
    // own.
    const auto onKeys = fixture->tree.getLocalPoint (fixture.get(), fixture->rowCentre (keys)).toInt();
    fixture->tree.fileDragMove ({ outside.getFullPathName() }, onKeys.x, onKeys.y);
    EXPECT_NE (fixture->tree.getTargetGroupMarker(), nullptr);
    fixture->tree.filesDropped ({ outside.getFullPathName() }, onKeys.x, onKeys.y);

    EXPECT_EQ (contentOf (folder ("Keys/Organ.MarvoltPreset")), "organ bytes");
    EXPECT_EQ (fixture->selectedFolders.getLast(), folder ("Keys")) << "the list shows the import even when the folder was selected already";

    // Below the last row, where a drop could be taken as meant for the root. The checks that
    // follow want no marker, no file and no alert.
    const auto below = fixture->tree.getHeight() - 5;
    fixture->tree.fileDragMove ({ outside.getFullPathName() }, 40, below);
    EXPECT_EQ (fixture->tree.getInsertPointMarker(), nullptr);
    fixture->tree.filesDropped ({ outside.getFullPathName() }, 40, below);
    EXPECT_FALSE (root.getChildFile ("Organ.MarvoltPreset").exists());
    EXPECT_TRUE (alertTexts().isEmpty());
}

TEST_F (TreeDragAndDropTest, AFolderDraggedThroughTheTreeMovesWhereTheMarkerShows)
{
    EditorTest::OnScreen screen (*fixture);
    const auto start = fixture->rowCentre (item ("Keys"));
    const auto over = fixture->rowCentre (item ("Pads"));

    screen.press (start);
    // A press alone starts nothing. The mouse has to travel a few pixels from where it went down
    // before the tree begins a drag.
    screen.drag (start.translated (0.0f, 6.0f));
    ASSERT_TRUE (fixture->isDragAndDropActive());
    screen.drag (over.translated (0.0f, -2.0f));
    screen.drag (over);
    pumpMessages();

    ASSERT_NE (fixture->tree.getTargetGroupMarker(), nullptr) << "the marker shows while over a folder";
    // Both heights are measured from the top of the tree view, so equal values mean that the
    // marker frames the row of Pads and not a neighbour.
    EXPECT_EQ (fixture->tree.getTargetGroupMarker()->getBounds().getY(), item ("Pads").getItemPosition (true).getY());
    saveScreenshot (EditorTest::render (*fixture, juce::Colours::black), "tree-drag-marker");

    // Released at the point where the marker was checked, so the move has to go into the folder
    // that was shown.
    screen.release (over);
    pumpMessages();

    EXPECT_FALSE (folder ("Keys").exists());
    EXPECT_EQ (contentOf (folder ("Pads/Keys/Piano.MarvoltPreset")), "piano bytes");
    EXPECT_EQ (fixture->tree.getInsertPointMarker(), nullptr);
    // The drag may end a little later than the drop, so this waits for it instead of looking once.
    ASSERT_TRUE (runUntil ([&]
                           { return ! fixture->isDragAndDropActive(); }));
}

// Calls the file operations without a tree, so the refusal is shown to be theirs and not only a
// check made by the rows.
TEST (PresetFileOperations, NeverReplaceWhatStandsAtTheTarget)
{
    const TemporaryHome home;
    const auto folder = home.documents();
    const auto a = writePreset (folder, "A", "a");
    const auto b = writePreset (folder, "B", "b");

    EXPECT_FALSE (PresetFileOperations::move (a, b));
    EXPECT_FALSE (PresetFileOperations::copyFile (a, b));
    EXPECT_EQ (b.loadFileAsString(), "b");
    EXPECT_EQ (a.loadFileAsString(), "a");

    // Two is empty, so nothing inside would clash. An existing target folder is refused all the
    // same and never merged into.
    makeFolders (folder, { "One/x", "Two" });
    EXPECT_FALSE (PresetFileOperations::copyFolder (folder.getChildFile ("One"), folder.getChildFile ("Two")));
    EXPECT_FALSE (PresetFileOperations::move (folder.getChildFile ("One"), folder.getChildFile ("Two")));
    EXPECT_TRUE (folder.getChildFile ("One/x").isDirectory());
    EXPECT_FALSE (folder.getChildFile ("Two/x").exists());
}

namespace
{
/** Lets no file grow beyond a size while it lives, as a full disk would stop a write part-way;
    the signal the limit raises is ignored, so the write fails with EFBIG instead.
*/
class ScopedFileSizeLimit
{
public:
    // Saves the old limit and ignores the signal before lowering the limit, because the default
    // action of SIGXFSZ ends the process. The limit holds for the whole process, so any file
    // written meanwhile is subject to it.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Copied from the old values so that the hard limit stays as it is. Only the soft limit is
        // lowered, which a process without privileges may raise again afterwards.
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ok = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    // Undoes the steps in reverse. The limit is lifted before the old handler returns, so no write
    // can meet the limit with the signal active again.
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // Stays false when the limit could not be set. A test has to check it first, since without the
    // limit the writes would simply succeed.
    bool ok = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST_F (TreeDragAndDropTest, ACopyOrImportWhoseWriteStopsPartWayLeavesNoPresetAndSaysSo)
{
    // bigger than the limit below, as a preset on a full disk is bigger than the room left
    const auto bigContent = juce::String::repeatedString ("state ", 8000);
    // The content is 6 characters times 8000, so 48000 bytes against a limit of 16384. Both files
    // are written before the limit exists, or they could not be made whole.
    const auto big = writePreset (folder ("Drums"), "Big", bigContent);
    const auto bigOutside = writePreset (home.documents().getChildFile ("Downloads"), "Big", bigContent);
    const auto listing = [this]
    { return root.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(); };
    const auto before = listing();

    {
        const ScopedFileSizeLimit limit (16 * 1024);
        ASSERT_TRUE (limit.ok);

        EXPECT_FALSE (PresetFileOperations::copyFile (big, folder ("Keys/Big.MarvoltPreset")));
        // Drums also holds the small Kick and Snare, which fit under the limit. A copy that got
        // them across before failing at Big has to take them away again.
        EXPECT_FALSE (PresetFileOperations::copyFolder (folder ("Drums"), folder ("Keys/Drums")));

        {
            const ShiftHeld copying;
            item ("Pads").itemDropped (files ({ big }), 0);
        }

        item ("Keys").filesDropped ({ bigOutside.getFullPathName() }, 0);
    }

    // Four attempts failed but only two alerts appear: the direct calls answer with false, and the
    // drop and the import are what speak to the user.
    EXPECT_EQ (alertTexts(), juce::StringArray ({ "Copy Preset. Some files could not be copied.", "Import Preset. Some files could not be copied." }));
    EXPECT_EQ (listing(), before) << "no truncated preset and no partial file anywhere";
    // Compared inside EXPECT_TRUE, so a failure does not print 48000 characters.
    EXPECT_TRUE (contentOf (big) == bigContent);

    // with room again, the same copy works
    EXPECT_TRUE (PresetFileOperations::copyFile (big, folder ("Keys/Big.MarvoltPreset")));
    EXPECT_TRUE (contentOf (folder ("Keys/Big.MarvoltPreset")) == bigContent);
}

TEST_F (TreeDragAndDropTest, NamesEqualButForLetterCaseAreTakenByDropsCopiesAndImports)
{
    // On a disk that tells letter case apart, "kick" and "Kick" could stand side by side. The
    // refusal therefore has to come from comparing names, not from the file system.
    const auto lowerKick = writePreset (folder ("Pads"), "kick", "pads kick bytes");
    makeFolders (root, { "Pads/drums", "Keys/kicks" });
    const auto importedKick = writePreset (home.documents().getChildFile ("Downloads"), "KICK", "downloaded kick");

    item ("Pads").itemDropped (files ({ kick }), 0);
    EXPECT_EQ (alertTexts(), juce::StringArray ("Move Preset. Some files could not be moved."));
    closeAlerts();
    EXPECT_EQ (contentOf (kick), "kick bytes");
    EXPECT_EQ (contentOf (lowerKick), "pads kick bytes");

    for (const auto copy : { false, true })
    {
        const auto shift = copy ? std::make_unique<ShiftHeld>() : nullptr;
        item ("Pads").itemDropped (dir ("Drums"), 0);
        EXPECT_EQ (alertTexts(), juce::StringArray ((copy ? "Copy Folder" : "Move Folder") + juce::String (". A folder with the same name already exists here.")));
        closeAlerts();
    }

    EXPECT_TRUE (folder ("Drums/Kicks").isDirectory());
    // Still empty, so the contents of Drums were not merged into the folder of nearly the same
    // name.
    EXPECT_EQ (folder ("Pads/drums").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    item ("Pads").filesDropped ({ importedKick.getFullPathName() }, 0);
    EXPECT_EQ (alertTexts(), juce::StringArray ("Import Preset. Some files could not be copied."));
    closeAlerts();
    // The one file is the "kick" written above. An import that let "KICK" in beside it would make
    // two.
    EXPECT_EQ (folder ("Pads").getNumberOfChildFiles (juce::File::findFiles), 1);

    // FAV is the favourites' name at the top in any letter case
    makeFolders (root, { "Keys/Fav" });
    fixture->rebuild();
    item ("").itemDropped (dir ("Keys/Fav"), 0);
    EXPECT_EQ (alertTexts(), juce::StringArray ("Move Folder. A folder with the same name already exists here."));
    closeAlerts();
    EXPECT_TRUE (folder ("Keys/Fav").isDirectory());
}

TEST_F (TreeDragAndDropTest, ANameFromTheDiskThatStartsWithATildeStaysANameInTheTarget)
{
    // Made before the first name with a tilde is written, so that what turns up during the test
    // can be told from what was there.
    const PresetBrowserTest::StrayWatch strays (home.home(), "Tilde");

    // made by hand, so written with literal paths: the framework reads "~..." as a home folder
    const auto literal = [] (const juce::File& parent, const juce::String& name)
    { return PresetLibrary::childOf (parent, name); };

    const auto tilde = literal (folder ("Drums"), "~Tilde.MarvoltPreset");
    ASSERT_TRUE (tilde.replaceWithText ("tilde bytes"));
    const auto tildeFolder = literal (folder ("Keys"), "~Tilde Folder");
    ASSERT_TRUE (tildeFolder.createDirectory());
    // The usual child lookup will do here, because the name of the inner preset does not start
    // with a tilde.
    ASSERT_TRUE (tildeFolder.getChildFile ("Inside.MarvoltPreset").replaceWithText ("inside bytes"));
    fixture->rebuild();

    item ("Pads").itemDropped (files ({ tilde }), 0);
    EXPECT_EQ (contentOf (literal (folder ("Pads"), "~Tilde.MarvoltPreset")), "tilde bytes");

    // Built from the file itself and not with dir(), which would pass the name through
    // getChildFile and lose its literal meaning.
    item ("Pads").itemDropped (dirDrag (tildeFolder, &fixture->tree), 0);
    EXPECT_EQ (contentOf (literal (folder ("Pads"), "~Tilde Folder").getChildFile ("Inside.MarvoltPreset")), "inside bytes");
    EXPECT_TRUE (alertTexts().isEmpty());
    EXPECT_EQ (strays.appeared(), "");
}
