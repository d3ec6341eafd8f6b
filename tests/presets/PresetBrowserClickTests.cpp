/*
 * Plays a user who works the preset panel with mouse and keyboard, and checks what reaches the
 * processor and the preset files. The fixture saves two presets, builds the panel and puts it in a
 * window; the tests then click, type and press keys. Results are read from the stored preset name,
 * the ratio parameter, the file contents and the visible widgets. Tests often set the ratio to a
 * value no preset holds yet, so that a load, or a save that did or did not happen, can be told
 * from the number. Messages are pumped where the panel reacts later.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "editor/EditorTestSupport.h"
#include "engine/StateBlock.h"
#include "helpers/Screenshot.h"
#include "plugin/Identifiers.h"
#include "presets/BrowserTestSupport.h"

using PresetBrowserTest::AlertRecorder;
using PresetBrowserTest::centreOf;
using PresetBrowserTest::pressKey;
using PresetBrowserTest::pumpMessages;
using PresetBrowserTest::pumpUntil;
using PresetBrowserTest::typeText;

namespace
{
// records when it was painted and whether the dot was lit then
struct PaintSpy : public juce::Component
{
    explicit PaintSpy (PluginProcessor& p)
        : processor (p)
    {
        // Lets clicks through to the panel underneath.
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics&) override
    {
        // Zero means "not seen yet", so only the first paint with the flag set is kept and later
        // ones don't move the time.
        if (processor.presetModified && firstLitPaint == 0.0)
            firstLitPaint = juce::Time::getMillisecondCounterHiRes();
    }

    // Held by reference: the processor must outlive the spy.
    PluginProcessor& processor;
    double firstLitPaint = 0.0;
};
} // namespace

/** The panel in a window on the display, driven by mouse and keys. */
class PresetBrowserClicks : public PresetManagerTest
{
protected:
    // Runs once before the first test of the suite, so the font is set before a panel is made.
    static void SetUpTestSuite() { EditorTest::useEmbeddedFont(); }

    // The presets are saved before the panel is made. The ratio then goes to 0, a value that
    // neither Alpha (1) nor Beta (3) holds, so loading either one shows as a change.
    PresetBrowserClicks()
    {
        alpha = savePreset ("Alpha", ParamIds::ratio, 1.0f);
        beta = savePreset ("Beta", ParamIds::ratio, 3.0f);
        setValue (*processor, ParamIds::ratio, 0.0f);

        makeManager();
        stage.setSize (552, 285);
        stage.addAndMakeVisible (*manager);
        screen = std::make_unique<EditorTest::OnScreen> (stage);
        pumpMessages (50);
    }

    // The window goes first because it shows the stage. The stage does not own the panel, so it
    // only lets go of it here.
    ~PresetBrowserClicks() override
    {
        screen.reset();
        stage.removeAllChildren();
    }

    void click (juce::Component& child) { screen->click (centreOf (child)); }

    /** A point in a list row: on its name, or on its star. */
    juce::Point<float> rowPoint (int row, bool onStar = false)
    {
        // The star's area is given relative to its row, so its centre also gives the height at
        // which the name is clicked.
        const auto star = MListBoxModel::starArea (manager->fileList.getRowHeight());
        const auto x = onStar ? (float) star.getCentreX() : (float) MListBoxModel::nameX (22) + 20.0f;
        // Counts from the top of the list: with rows of 22 pixels, row 2 starts at 44. This holds
        // only while the list is not scrolled.
        const auto y = (float) (row * manager->fileList.getRowHeight() + star.getCentreY());
        return stage.getLocalPoint (&manager->fileList, juce::Point<float> (x, y));
    }

    juce::Image shot (const juce::String& name)
    {
        // Lets pending changes to the panel take effect before it is drawn.
        pumpMessages (20);
        const auto image = EditorTest::render (stage, juce::Colour (0xFF4A5560));
        saveScreenshot (image, name);
        return image;
    }

    // the ratio's choice index
    float ratio() { return valueOf (*processor, ParamIds::ratio); }

    juce::File alpha, beta;
    juce::Component stage;
    std::unique_ptr<EditorTest::OnScreen> screen;
};

TEST_F (PresetBrowserClicks, TheNameButtonOpensTheBrowserAtTheCurrentPresetAndARowClickLoadsIt)
{
    manager->loadPresetFile (alpha);
    shot ("preset-bar-closed");

    click (manager->presetNameButton);
    ASSERT_TRUE (manager->isBrowserOpen());
    // The default preset comes before Alpha although its name sorts later. So Default is row 0,
    // Alpha 1 and Beta 2, and the row numbers in the other tests rely on this.
    EXPECT_EQ (manager->listModel.rows, juce::Array<juce::File> ({ root().getChildFile ("Default.MarvoltPreset"), alpha, beta }));
    EXPECT_EQ (manager->fileList.getSelectedRow (0), 1);
    EXPECT_TRUE (manager->fileList.hasKeyboardFocus (true));
    EXPECT_FALSE (manager->saveAsPanel.isVisible());

    // A single click is enough to load: row 2 is Beta, whose ratio is 3.
    screen->click (rowPoint (2));
    EXPECT_EQ (ratio(), 3.0f);
    EXPECT_EQ (storedName(), "Beta");
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Beta");
    EXPECT_EQ (manager->fileList.getSelectedRow (0), 2);

    // the star toggles the favourite and neither selects nor loads
    screen->click (rowPoint (1, true));
    EXPECT_TRUE (manager->listModel.isFavourite (alpha));
    // Row 2 and ratio 3 still belong to Beta. Had the star click counted as a row click, they
    // would be row 1 and ratio 1.
    EXPECT_EQ (manager->fileList.getSelectedRow (0), 2);
    EXPECT_EQ (ratio(), 3.0f);

    const auto open = shot ("preset-browser-open");
    // The star area is that of row 0, so one row height of 22 is added to reach Alpha's star in
    // row 1.
    const auto star = stage.getLocalPoint (&manager->fileList, MListBoxModel::starArea (22).getCentre() + juce::Point<int> (0, 22));
    auto yellow = 0;

    // Looks at 13 * 13 = 169 pixels around the centre. Only pure yellow counts, so softened edges
    // are left out, and the limit of 10 asks for a filled star without fixing its exact shape.
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (open.getPixelAt (star.x + dx, star.y + dy) == juce::Colours::yellow)
                ++yellow;

    EXPECT_GT (yellow, 10);

    click (manager->presetNameButton);
    EXPECT_FALSE (manager->isBrowserOpen());
}

TEST_F (PresetBrowserClicks, SaveAsTakesATypedName)
{
    manager->loadPresetFile (alpha);
    click (manager->presetNameButton);
    click (manager->saveAsButton);

    ASSERT_TRUE (manager->saveAsPanel.isVisible());
    EXPECT_EQ (manager->saveAsPanel.nameEditor.getText(), "New Preset");
    // The editor must have the focus itself, since the typing below goes to the window and not to
    // the editor.
    EXPECT_TRUE (manager->saveAsPanel.nameEditor.hasKeyboardFocus (false));
    shot ("inline-panel-save-as");

    // the whole text is selected, so typing replaces it
    typeText (screen->window(), "Typed Name");
    EXPECT_EQ (manager->saveAsPanel.nameEditor.getText(), "Typed Name");
    click (manager->saveAsPanel.confirmButton);

    // The extension is added to the typed name; the stored name and the button go without it.
    const auto typed = root().getChildFile ("Typed Name.MarvoltPreset");
    EXPECT_TRUE (typed.existsAsFile());
    EXPECT_EQ (storedName(), "Typed Name");
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Typed Name");
    EXPECT_FALSE (manager->isBrowserOpen());
    EXPECT_FALSE (manager->saveAsPanel.isVisible());

    // Return confirms, Escape cancels, the button toggles the panel
    click (manager->presetNameButton);
    // A confirmed save closes the browser, so it has to be opened again before each new round.
    click (manager->saveAsButton);
    typeText (screen->window(), "By Return");
    pressKey (screen->window(), juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_TRUE (root().getChildFile ("By Return.MarvoltPreset").existsAsFile());

    click (manager->presetNameButton);
    click (manager->saveAsButton);
    typeText (screen->window(), "Never");
    pressKey (screen->window(), juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    EXPECT_FALSE (manager->saveAsPanel.isVisible());
    // Escape closes only the panel. The browser stays open, so the next click can go straight to
    // the save button.
    EXPECT_TRUE (manager->isBrowserOpen());
    click (manager->saveAsButton);
    EXPECT_TRUE (manager->saveAsPanel.isVisible());
    click (manager->saveAsButton);
    EXPECT_FALSE (manager->saveAsPanel.isVisible());
    // Neither Escape nor closing the panel with its button may write the typed name.
    EXPECT_FALSE (root().getChildFile ("Never.MarvoltPreset").exists());
}

TEST_F (PresetBrowserClicks, SaveAsksBeforeOverwritingAndCancelLeavesTheFile)
{
    manager->loadPresetFile (alpha);
    const auto original = contentOf (alpha);
    // Alpha was saved with ratio 1, so writing the state with ratio 5 must change the file's
    // bytes.
    setValue (*processor, ParamIds::ratio, 5.0f);

    click (manager->presetNameButton);
    click (manager->saveButton);
    ASSERT_TRUE (manager->overwritePanel.isVisible());
    EXPECT_EQ (manager->overwritePanel.getMessage(), "Overwrite the preset 'Alpha'?");
    EXPECT_TRUE (manager->overwritePanel.cancelButton.isVisible());
    shot ("inline-panel-overwrite");

    click (manager->overwritePanel.cancelButton);
    EXPECT_FALSE (manager->overwritePanel.isVisible());
    // Comparing the whole content shows that opening the question and cancelling it wrote nothing.
    EXPECT_EQ (contentOf (alpha), original);
    EXPECT_TRUE (manager->isBrowserOpen());

    // The browser is still open after the cancel, so the question can be asked again at once.
    click (manager->saveButton);
    click (manager->overwritePanel.confirmButton);
    EXPECT_NE (contentOf (alpha), original);
    EXPECT_FALSE (manager->isBrowserOpen());

    // the file now restores the overwritten state
    setValue (*processor, ParamIds::ratio, 0.0f);
    // The ratio was set to 0 just before, so the 5 can only come from the file.
    manager->loadPresetFile (alpha);
    EXPECT_EQ (ratio(), 5.0f);

    // with no row selected the panel only says so
    click (manager->presetNameButton);
    // Opening the browser selects the row of the current preset, so the selection has to be
    // removed by hand to get this message.
    manager->fileList.deselectAllRows();
    click (manager->saveButton);
    EXPECT_EQ (manager->overwritePanel.getMessage(), "Pick a preset to save!");
    // There is nothing to decide here, so only the confirm button is shown, and it just closes the
    // panel.
    EXPECT_FALSE (manager->overwritePanel.cancelButton.isVisible());
    shot ("inline-panel-pick-a-preset");
    click (manager->overwritePanel.confirmButton);
    EXPECT_FALSE (manager->overwritePanel.isVisible());
}

TEST_F (PresetBrowserClicks, CtrlSOverwritesTheSelectedPresetWithoutAsking)
{
    manager->loadPresetFile (beta);
    click (manager->presetNameButton);
    // The shortcut writes to the selected row, so the test first makes sure that this is Beta.
    ASSERT_EQ (manager->fileList.getSelectedRow (0), 2);
    setValue (*processor, ParamIds::ratio, 6.0f);
    // Taken after the ratio changed but before the key press: the file still holds 3 while the
    // processor holds 6.
    const auto original = contentOf (beta);

    // from the list, which has the focus while the browser is open
    AlertRecorder recorder;
    pressKey (screen->window(), juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'));
    EXPECT_NE (contentOf (beta), original);
    EXPECT_FALSE (manager->overwritePanel.isVisible());
    // Neither the inline panel nor an alert may ask: the shortcut writes at once.
    EXPECT_TRUE (recorder.alerts.empty());

    // and from the closed bar
    setValue (*processor, ParamIds::ratio, 2.0f);
    // The file now holds ratio 6, so saving ratio 2 must change it again.
    const auto second = contentOf (beta);
    manager->grabKeyboardFocus();
    // Shift and the capital letter make no difference to the shortcut.
    pressKey (screen->window(), juce::KeyPress ('S', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 'S'));
    EXPECT_NE (contentOf (beta), second);

    setValue (*processor, ParamIds::ratio, 0.0f);
    // The ratio goes through 0 first, so the 2 shows that the second save reached the file.
    manager->loadPresetFile (beta);
    EXPECT_EQ (ratio(), 2.0f);

    // a plain s is no shortcut
    const auto third = contentOf (beta);
    // Makes the state differ from the file, so an unwanted save would show in the bytes.
    setValue (*processor, ParamIds::ratio, 1.0f);
    pressKey (screen->window(), juce::KeyPress ('s', juce::ModifierKeys(), 's'));
    EXPECT_EQ (contentOf (beta), third);
}

// The order is Default, Alpha, Beta, as in the list, and the steps stop at both ends.
TEST_F (PresetBrowserClicks, ArrowsStepThroughTheFolderWithoutWrapping)
{
    const auto defaultFile = root().getChildFile ("Default.MarvoltPreset");

    manager->loadPresetFile (alpha);
    click (manager->nextButton);
    EXPECT_EQ (storedName(), "Beta");
    EXPECT_EQ (ratio(), 3.0f);

    // the last one: nothing happens
    setValue (*processor, ParamIds::ratio, 6.0f);
    click (manager->nextButton);
    EXPECT_EQ (storedName(), "Beta");
    // Checking the name alone would miss a second load of Beta, which would put the ratio back to
    // 3.
    EXPECT_EQ (ratio(), 6.0f);

    // Two steps back: from Beta to Alpha, then to Default.
    click (manager->previousButton);
    click (manager->previousButton);
    EXPECT_EQ (storedName(), "Default");
    EXPECT_EQ (manager->currentPresetFile, defaultFile);

    // the first one: nothing happens
    setValue (*processor, ParamIds::ratio, 6.0f);
    click (manager->previousButton);
    EXPECT_EQ (storedName(), "Default");
    EXPECT_EQ (ratio(), 6.0f);
}

TEST_F (PresetBrowserClicks, ArrowsWhenTheCurrentPresetIsMissingFromItsFolder)
{
    const auto defaultFile = root().getChildFile ("Default.MarvoltPreset");

    manager->loadPresetFile (beta);
    // The file goes after it was loaded, so it is still the current preset but no longer found in
    // its folder.
    beta.deleteFile();
    click (manager->previousButton);
    // A missing preset acts like a place before the first one: there is nothing to step back to,
    // and the next step lands on the first file, Default.
    EXPECT_EQ (storedName(), "Beta");

    click (manager->nextButton);
    EXPECT_EQ (storedName(), "Default");
    EXPECT_EQ (manager->currentPresetFile, defaultFile);

    // with no current preset at all the arrows find nothing to step from
    manager->currentPresetFile = juce::File();
    click (manager->nextButton);
    click (manager->previousButton);
    EXPECT_EQ (storedName(), "Default");
}

// The times here are real: the test waits out the first second after a load, changes a value and
// then measures how soon the dot is painted.
TEST_F (PresetBrowserClicks, TheDotLightsOnlyAfterTheFirstSecondAndIsDrawnSoonAfter)
{
    PaintSpy spy (*processor);
    stage.addAndMakeVisible (spy);
    // Covers the place of the dot, including the pixel at 79, 3 that is checked at the end, so
    // repainting the dot repaints the spy too.
    spy.setBounds (76, 0, 8, 8);

    manager->loadPresetFile (alpha);
    // Read after the load has returned, so the 1300 ms below are surely past the first second.
    const auto loaded = juce::Time::getMillisecondCounterHiRes();

    // within the first second a change is not counted
    pumpMessages (200);
    // Made about 200 ms after the load, so inside the second in which changes don't count.
    setValue (*processor, ParamIds::attack, 30.0f);
    pumpUntil ([&]
               { return juce::Time::getMillisecondCounterHiRes() - loaded > 1300.0; },
               2000);
    // The early change must not be caught up on later: 300 ms after the second has passed the flag
    // is still clear, while the timer goes on looking.
    EXPECT_FALSE (processor->presetModified);
    EXPECT_TRUE (processor->isTimerRunning (PluginProcessor::modifiedTimer));

    // A new value, different from the 30 set before, so there is a change for the timer to find.
    setValue (*processor, ParamIds::attack, 40.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return processor->presetModified; },
                            1500));
    const auto marked = juce::Time::getMillisecondCounterHiRes();
    // The mark is kept twice, as a flag on the processor and as a stored property, and both must
    // be set.
    EXPECT_EQ ((int) processor->getStateProperty (StateIds::modified, "EXTRA"), 1);

    ASSERT_TRUE (pumpUntil ([&]
                            { return spy.firstLitPaint > 0.0; },
                            1500));
    // The first lit paint may come at most 750 ms after the change was noticed.
    EXPECT_LE (spy.firstLitPaint - marked, 500.0 + 250.0);
    EXPECT_EQ (shot ("preset-bar-modified").getPixelAt (79, 3), juce::Colours::red);
}

TEST_F (PresetBrowserClicks, ASavedPresetLoadedAgainNeverLightsTheDot)
{
    manager->loadPresetFile (alpha);
    // Sets both the stored property and the flag by hand, which gives the lit state without
    // waiting for the timer.
    processor->setStateProperty (1, StateIds::modified, "EXTRA");
    processor->presetModified = true;

    click (manager->presetNameButton);
    click (manager->saveAsButton);
    typeText (screen->window(), "Saved Lit");
    click (manager->saveAsPanel.confirmButton);
    // Saving clears the flag, since the state and the file now agree.
    EXPECT_FALSE (processor->presetModified);

    const auto saved = root().getChildFile ("Saved Lit.MarvoltPreset");
    const auto block = contentOf (saved);
    // Reads the file itself: the mark has to be written as 0, or loading the preset would bring
    // the lit state back.
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("id=\"vt_mrvolt_reddotstate\" value=\"0\""));

    manager->loadPresetFile (saved);
    // Long enough to get past the first second after the load and give the timer time to find a
    // false change.
    pumpMessages (2500);
    EXPECT_FALSE (processor->presetModified);
    EXPECT_EQ ((int) processor->getStateProperty (StateIds::modified, "EXTRA"), 0);

    // and a new panel on this state starts without the dot
    makeManager();
    EXPECT_FALSE (processor->presetModified);
}

TEST_F (PresetBrowserClicks, SaveAsKeepsATypedNameInsideTheFolderAndNeverMakesASecondDefault)
{
    // Set up before the first save, so it can tell files that appear outside the folder from those
    // already there.
    const PresetBrowserTest::StrayWatch strays (home.home(), "Pad");
    AlertRecorder recorder;
    manager->loadPresetFile (alpha);

    // A finished save closes the browser, so it is opened only when needed; clicking the name
    // button while it is open would close it.
    auto saveAs = [this] (const juce::String& typed)
    {
        if (! manager->isBrowserOpen())
            click (manager->presetNameButton);

        click (manager->saveAsButton);
        typeText (screen->window(), typed);
        click (manager->saveAsPanel.confirmButton);
    };

    // JUCE takes a path that starts with ~ as an absolute one, so the sign must be gone before the
    // name is joined to the folder.
    saveAs ("~Pad");
    EXPECT_TRUE (root().getChildFile ("Pad.MarvoltPreset").existsAsFile());
    EXPECT_EQ (storedName(), "Pad");
    EXPECT_TRUE (recorder.alerts.empty());
    EXPECT_EQ (strays.appeared(), "") << "nothing outside the folder";
    recorder.dismissAll();
    recorder.alerts.clear();

    // a name that differs from a taken one only in letter case is taken too
    saveAs ("default");
    saveAs ("DEFAULT");
    saveAs ("ALPHA");

    juce::StringArray defaults, alphas;

    for (const auto& file : root().findChildFiles (juce::File::findFiles, false, "*"))
    {
        // Compares the whole name, so default(2) and DEFAULT(3) don't count as further defaults.
        if (file.getFileNameWithoutExtension().equalsIgnoreCase ("Default"))
            defaults.add (file.getFileName());

        // Compares only the beginning, so this finds both Alpha and ALPHA(2), the two files
        // expected below.
        if (file.getFileNameWithoutExtension().startsWithIgnoreCase ("alpha"))
            alphas.add (file.getFileName());
    }

    EXPECT_EQ (defaults, juce::StringArray ({ "Default.MarvoltPreset" }));
    EXPECT_TRUE (root().getChildFile ("default(2).MarvoltPreset").existsAsFile());
    EXPECT_TRUE (root().getChildFile ("DEFAULT(3).MarvoltPreset").existsAsFile()) << "default(2) holds its number";
    EXPECT_TRUE (root().getChildFile ("ALPHA(2).MarvoltPreset").existsAsFile());
    EXPECT_EQ (alphas.size(), 2) << alphas.joinIntoString (", ");
    EXPECT_TRUE (recorder.alerts.empty());
}

TEST_F (PresetBrowserClicks, TheNameButtonOpensTheBrowserAtTheTopWhenTheStoredNameGivesNoFile)
{
    auto removeNameEntry = [this]
    {
        // A ValueTree is a handle to shared data, so removing children through this copy changes
        // the processor's own state.
        auto state = processor->parameters.state;

        // Counts down, so that removing a child does not shift the ones still to be visited.
        for (int i = state.getNumChildren(); --i >= 0;)
            if (state.getChild (i).getProperty ("id").toString() == StateIds::presetName)
                state.removeChild (i, nullptr);
    };

    struct Case
    {
        // Each row spoils the stored name in its own way; the text names the row when a check
        // fails.
        const char* what;
        std::function<void()> prepare;
    };

    const Case cases[] = {
        { "no name entry", removeNameEntry },
        { "a name leading outside", [this]
          { processor->setStateProperty ("..\\..\\..\\Outside", StateIds::presetName, "EXTRA"); } },
        { "an absolute name", [this]
          { processor->setStateProperty ("/etc/passwd", StateIds::presetName, "EXTRA"); } },
        { "a name whose file has gone", [this]
          { processor->setStateProperty ("Drums\\Gone", StateIds::presetName, "EXTRA"); } },
        { "an empty name", [this]
          { processor->setStateProperty ("", StateIds::presetName, "EXTRA"); } },
    };

    // Lies in a sub-folder, so the list can be moved away from the root before each case.
    const auto snare = savePreset ("Drums/Snare");

    for (const auto& c : cases)
    {
        manager->setBrowserOpen (false);
        // Puts the list on Drums first. Otherwise a list that had stayed at the root would pass
        // the check without the button doing anything.
        manager->selectFileInBrowser (snare);
        ASSERT_EQ (manager->listModel.getFolder(), root().getChildFile ("Drums"));
        // The name is spoiled only after the file was selected and just before the click, so the
        // click finds the bad name.
        c.prepare();

        click (manager->presetNameButton);
        EXPECT_TRUE (manager->isBrowserOpen()) << c.what;
        EXPECT_EQ (manager->listModel.getFolder(), root()) << c.what;
        EXPECT_FALSE (manager->saveAsPanel.isVisible()) << c.what;

        // The second click closes the browser even though no preset could be found for the name.
        click (manager->presetNameButton);
        EXPECT_FALSE (manager->isBrowserOpen()) << c.what;
    }
}

TEST_F (PresetBrowserClicks, CtrlSFromTheTreeSavesTheSelectedListPresetWithoutAsking)
{
    AlertRecorder recorder;
    manager->loadPresetFile (beta);
    click (manager->presetNameButton);
    ASSERT_EQ (manager->fileList.getSelectedRow (0), 2);
    // Differs from the 3 saved in Beta, so the save shows in the file.
    setValue (*processor, ParamIds::ratio, 6.0f);
    const auto original = contentOf (beta);

    // the tree takes the focus from a click on its empty area below the rows
    screen->click (stage.getLocalPoint (&manager->tree, juce::Point<float> (100.0f, (float) manager->tree.getHeight() - 10.0f)));
    ASSERT_TRUE (manager->tree.hasKeyboardFocus (true));
    ASSERT_EQ (manager->fileList.getSelectedRow (0), 2);

    pressKey (screen->window(), juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'));
    EXPECT_NE (contentOf (beta), original);
    EXPECT_FALSE (manager->overwritePanel.isVisible());
    EXPECT_TRUE (recorder.alerts.empty());

    setValue (*processor, ParamIds::ratio, 0.0f);
    manager->loadPresetFile (beta);
    EXPECT_EQ (ratio(), 6.0f);

    // after a folder click nothing is selected in the list, and nothing is written or asked
    click (manager->presetNameButton);
    ASSERT_TRUE (manager->isBrowserOpen());
    // Looks the row up by its folder, so the test does not depend on the row's position.
    auto* presets = manager->findItemForFile (*manager->tree.getRootItem(), root());
    ASSERT_NE (presets, nullptr);
    // The browser has just been opened again; the rows need their places before the centre of one
    // is worked out.
    pumpMessages (20);
    screen->click (BrowserTest::TreeFixture::rowCentreIn (manager->tree, *presets));
    ASSERT_TRUE (manager->tree.hasKeyboardFocus (true));
    // Choosing a folder clears the selection in the list, so the shortcut has no preset to write
    // to.
    ASSERT_EQ (manager->fileList.getSelectedRow (0), -1);

    const auto before = contentOf (beta);
    // Takes in sub-folders too, so a new file anywhere below the root would show.
    const auto files = root().findChildFiles (juce::File::findFiles, true, "*");
    // Beta's file holds 6, so a save to it would change its bytes.
    setValue (*processor, ParamIds::ratio, 2.0f);
    pressKey (screen->window(), juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'));
    EXPECT_EQ (contentOf (beta), before);
    EXPECT_EQ (root().findChildFiles (juce::File::findFiles, true, "*"), files);
    EXPECT_FALSE (manager->overwritePanel.isVisible());
    EXPECT_TRUE (recorder.alerts.empty());

    // and plain keys still move through the tree
    pressKey (screen->window(), juce::KeyPress (juce::KeyPress::upKey));
    // The preset folder was selected by the click, and the favourites row lies just above it.
    EXPECT_EQ (manager->tree.getSelectedItem (0), manager->favouritesItem);
}

TEST_F (PresetBrowserClicks, SaveAsNeverReplacesAPresetThatAppearedMeanwhile)
{
    AlertRecorder recorder;
    manager->loadPresetFile (alpha);
    // Gives our preset a value of its own, by which the saved file is known at the end.
    setValue (*processor, ParamIds::ratio, 4.0f);

    // another instance saves under the same name between the check and the move
    juce::StringArray placings;
    // Called with the target just before the new file is put in place. It notes each attempt, and
    // on the first one creates a file of that name, so the name is free when checked but taken
    // when used.
    manager->library.beforePlacingNewPreset = [&] (const juce::File& target)
    {
        // The list is captured by reference, so it has to exist as long as saves can call this.
        placings.add (target.getFileName());

        if (placings.size() == 1)
            target.replaceWithText ("the other instance's preset");
    };

    click (manager->presetNameButton);
    click (manager->saveAsButton);
    typeText (screen->window(), "Rival");
    click (manager->saveAsPanel.confirmButton);

    const auto rival = root().getChildFile ("Rival.MarvoltPreset");
    const auto ours = root().getChildFile ("Rival(2).MarvoltPreset");
    // Two attempts in this order show that the save noticed the taken name, chose the next number
    // and tried again.
    EXPECT_EQ (placings, juce::StringArray ({ "Rival.MarvoltPreset", "Rival(2).MarvoltPreset" }));
    // The other file keeps its text, and our preset takes the second name both in the stored state
    // and on the button.
    EXPECT_EQ (rival.loadFileAsString(), "the other instance's preset");
    ASSERT_TRUE (ours.existsAsFile());
    EXPECT_EQ (storedName(), "Rival(2)");
    EXPECT_EQ (manager->presetNameButton.getButtonText(), "Rival(2)");
    EXPECT_TRUE (recorder.alerts.empty());

    setValue (*processor, ParamIds::ratio, 0.0f);
    manager->loadPresetFile (ours);
    // The ratio was set to 0 before the load, so the 4 shows that the second file holds our state.
    EXPECT_EQ (ratio(), 4.0f);

    // nothing half-written is left in the folder
    for (const auto& file : root().findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (file.getFileName().startsWithChar ('.')) << file.getFileName();
}
