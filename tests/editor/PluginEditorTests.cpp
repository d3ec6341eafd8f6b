#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/MeterTestSupport.h"

// The editor window: its size in the instance state, the aspect ratio and limits, where its
// children sit, what it tells the host about the control under the mouse.

using EditorWindow = EditorFixture;

TEST_F (EditorWindow, IsMarvoltsOwnEditorAtTheReferenceSizeWithoutAStoredSize)
{
    auto editor = openEditor();

    // JUCE's generic editor is the fallback for a plugin without a window of its own; the cast
    // gives null for an editor of another class.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 285);
    EXPECT_EQ (editor->getHeight(), 552);
    EXPECT_EQ (editor->mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 285, 552));
    EXPECT_EQ (entry (StateIds::version).toString(), "1.5.1");
}

TEST_F (EditorWindow, OpensAtTheStoredWidthWithTheHeightOfTheAspectRatio)
{
    struct Case
    {
        juce::var storedWidth;
        int width, height;
    };

    const Case cases[] = {
        { 570, 570, 1104 },
        { "400", 400, 774 },
        { 103, 285, 552 },
        { 0, 285, 552 },
        { -20, 285, 552 },
        { "not a number", 285, 552 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedWidth.toString().toStdString());
        setEntry (StateIds::width, c.storedWidth);
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->mainPanel.getBounds(), editor->getLocalBounds());
    }
}

TEST_F (EditorWindow, ClosingStoresTheSizeAndTheNextEditorOpensAtIt)
{
    {
        // The inner scope ends this editor's life before the entries are read, because it is the
        // closing that stores them.
        auto editor = openEditor();
        editor->setSize (400, 774);
    }

    EXPECT_EQ ((int) entry (StateIds::width), 400);
    EXPECT_EQ ((int) entry (StateIds::height), 774);

    auto reopened = openEditor();
    EXPECT_EQ (reopened->getBounds().getWidth(), 400);
    EXPECT_EQ (reopened->getBounds().getHeight(), 774);
}

TEST_F (EditorWindow, AWidthFromADamagedStateGivesABoundedWindow)
{
    // 1.0e12 lies far beyond the range of an int, so the test asks for a usable size of at most
    // 16384 pixels in width, not for one exact result.
    setEntry (StateIds::width, 1.0e12);
    auto editor = openEditor();

    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    EXPECT_LE (editor->getWidth(), 16384);
}

TEST (EditorWindowLimits, MaximumSizeFollowsTheDisplaysUserArea)
{
    struct Case
    {
        int displayWidth, displayHeight, maximumWidth, maximumHeight;
    };

    // These rows keep the display area whole until width over height passes 552 / 285, about
    // 1.9368; beyond that both sides shrink to nine tenths, fractions dropped. 2560 x 1322 gives
    // 1.9365 and stays as it is, 2560 x 1321 gives 1.9379 and becomes 2304 x 1188, the latter from
    // 1188.9.
    const Case cases[] = {
        { 1920, 1040, 1920, 1040 },
        { 3840, 1040, 3456, 936 },
        { 1600, 1200, 1600, 1200 },
        { 2560, 1322, 2560, 1322 },
        { 2560, 1321, 2304, 1188 },
        { 2560, 1300, 2304, 1170 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.displayWidth) + " x " + std::to_string (c.displayHeight));
        const auto maximum = PluginEditor::maximumSizeFor ({ 0, 0, c.displayWidth, c.displayHeight }, 552.0);
        EXPECT_EQ (maximum, juce::Point<int> (c.maximumWidth, c.maximumHeight));
    }
}

TEST_F (EditorWindow, ResizingKeepsTheAspectRatioAndTheLimits)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // Taken from the display the test runs on, so the expected limits hold on screens of different
    // sizes.
    const auto maximum = PluginEditor::maximumSizeFor (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea, 552.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 285);
    EXPECT_EQ (constrainer->getMinimumHeight(), 552);
    EXPECT_EQ (constrainer->getMaximumWidth(), maximum.x);
    EXPECT_EQ (constrainer->getMaximumHeight(), maximum.y);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 285.0 / 552.0);
    EXPECT_TRUE (editor->isResizable());

    // what a host asks for, and what the window becomes
    struct Case
    {
        int requestedWidth, requestedHeight;
    };

    // A square, a shape too narrow, one beyond many displays, one below the minimum, and one that
    // already has the right ratio.
    const Case cases[] = { { 700, 700 }, { 200, 900 }, { 5000, 5000 }, { 100, 100 }, { 570, 1104 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.requestedWidth) + " x " + std::to_string (c.requestedHeight));
        editor->setBoundsConstrained ({ 0, 0, c.requestedWidth, c.requestedHeight });
        // Whole pixels cannot hit the ratio exactly: at 285 x 552 one pixel of width shifts it by
        // 1 / 552, about 0.0018. The tolerance covers such rounding but not a lost ratio.
        EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 285.0 / 552.0, 0.005);
        EXPECT_GE (editor->getWidth(), 285);
        // On a display with less than 552 pixels of usable height the minimum is larger than the
        // maximum, and then the minimum decides.
        EXPECT_LE (editor->getHeight(), juce::jmax (maximum.y, 552));
        EXPECT_EQ (editor->mainPanel.getBounds(), editor->getLocalBounds());
    }
}

TEST_F (EditorWindow, ChildrenSitInTheReferenceSystemScaledToTheWindow)
{
    setEntry (StateIds::width, 570);
    auto editor = openEditor();

    // A width of 570 is twice the reference, so the button's 520, 6, 46, 38 stands for 260, 3, 23,
    // 19 in reference units, and the overlay's bounds for 5, 126, 275, 300.
    EXPECT_EQ (editor->settingsButton.getBounds(), juce::Rectangle<int> (520, 6, 46, 38));
    EXPECT_EQ (editor->versionWindow.getBounds(), juce::Rectangle<int> (10, 252, 550, 600));
    EXPECT_EQ (editor->mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 570, 1104));
}

TEST_F (EditorWindow, TellsTheHostWhichParameterAControlCarries)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;

    EXPECT_EQ (editor->getControlParameterIndex (panel.attackKnob), processor->parameters.getParameter (ParamIds::attack)->getParameterIndex());
    EXPECT_EQ (editor->getControlParameterIndex (panel.bypassButton), processor->parameters.getParameter (ParamIds::bypass)->getParameterIndex());
    // -1 tells the host that no parameter belongs to the component, as for these two buttons and
    // the panel itself.
    EXPECT_EQ (editor->getControlParameterIndex (panel.abButton), -1);
    EXPECT_EQ (editor->getControlParameterIndex (*panel.ratioQuickButtons[2]), -1);
    EXPECT_EQ (editor->getControlParameterIndex (panel), -1);
}

TEST_F (EditorWindow, TheOverlayHidesThePanelUntilAClickOutsideItsLink)
{
    auto editor = openEditor();
    EditorTest::OnScreen screen (*editor);
    EditorTest::runMessageLoop (60);

    EXPECT_FALSE (editor->versionWindow.isVisible());
    EXPECT_TRUE (editor->mainPanel.isVisible());

    // Only the flag is set here. The editor's timer notices it and swaps what is visible, hence
    // the message loop before the checks.
    editor->versionWindow.overlayShowing = 1;
    EditorTest::runMessageLoop (80);
    EXPECT_TRUE (editor->versionWindow.isVisible());
    EXPECT_FALSE (editor->mainPanel.isVisible());
    EXPECT_FALSE (editor->settingsButton.isVisible());

    // At the reference size the overlay spans x 5 to 280 and y 126 to 426, so this click lands on
    // the overlay itself, off its link, and still closes it.
    screen.click ({ 140.0f, 200.0f });
    EditorTest::runMessageLoop (80);
    EXPECT_EQ (editor->versionWindow.overlayShowing, 0);
    EXPECT_FALSE (editor->versionWindow.isVisible());
    EXPECT_TRUE (editor->mainPanel.isVisible());
    EXPECT_TRUE (editor->settingsButton.isVisible());
}

TEST_F (EditorWindow, ShowLabelsSettingDecidesTheFiveKnobsLabels)
{
    struct Case
    {
        juce::var stored;
        bool shown;
    };

    // The row without a value has to come first: the later rows write to the Default preset, and
    // what they write stays there for the rest of the test.
    const Case cases[] = { { juce::var(), true }, { 1, false }, { 2, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString());

        if (! c.stored.isVoid())
            processor->setDefaultPresetProperty (c.stored, StateIds::labels, StateIds::settingsGroup);

        auto editor = openEditor();
        auto& panel = editor->mainPanel;

        for (auto* laf : { &panel.attackLAF, &panel.releaseLAF, &panel.inLAF, &panel.outLAF, &panel.mixLAF })
            EXPECT_EQ (laf->showValueLabel, c.shown);

        // These two knobs stay without a value label whatever the setting says.
        EXPECT_FALSE (panel.ratioLAF.showValueLabel);
        EXPECT_FALSE (panel.scHpfLAF.showValueLabel);
    }
}

TEST_F (EditorWindow, AClickOutsideThePresetBarClosesItsBrowser)
{
    auto editor = openEditor();
    auto& presets = editor->mainPanel.presetManager;
    EditorTest::OnScreen screen (*editor);

    presets.setBrowserOpen (true);
    ASSERT_TRUE (presets.isBrowserOpen());

    // the editor reads where the pointer is, so the pointer goes there as well as the click
    const auto clickAt = [&] (juce::Point<float> p)
    {
        // The bounds used below are relative to the main panel, which fills the editor from its
        // origin, so they serve as editor coordinates unchanged.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (p.roundToInt()));
        screen.click (p);
    };

    // inside the preset manager, off its buttons
    clickAt ({ (float) presets.getX() + 5.0f, (float) presets.getBottom() - 5.0f });
    EXPECT_TRUE (presets.isBrowserOpen());

    // its edge counts as outside
    clickAt ({ (float) presets.getX(), (float) presets.getBottom() - 5.0f });
    EXPECT_FALSE (presets.isBrowserOpen());

    presets.setBrowserOpen (true);
    clickAt (editor->mainPanel.attackKnob.getBounds().getCentre().toFloat());
    EXPECT_FALSE (presets.isBrowserOpen());
    EditorTest::runMessageLoop (20);
}

TEST_F (EditorWindow, APresetLoadRefreshesTheEditorAtItsNextPaint)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    editor->setSize (400, 774);

    // what a loaded preset brings: another size, the theme switch off, the modified dot on
    setEntry (StateIds::width, 570);
    setEntry (StateIds::height, 1104);
    setEntry (StateIds::theme, 1);
    setEntry (StateIds::modified, 1);
    // The flag completes the imitated load. The editor acts on it when it next paints, so nothing
    // has changed until the render below.
    panel.presetManager.pendingEditorRefresh = 1;

    EditorTest::render (*editor);

    EXPECT_EQ (panel.presetManager.pendingEditorRefresh, 0);
    // The open window keeps its size and writes it over the loaded 570 x 1104, so a preset cannot
    // resize an editor that is already showing.
    EXPECT_EQ ((int) entry (StateIds::width), 400);
    EXPECT_EQ ((int) entry (StateIds::height), 774);
    EXPECT_FALSE (panel.themeButton.getToggleState());
    EXPECT_EQ ((int) entry (StateIds::modified), 0);
    EXPECT_EQ (editor->getWidth(), 400);
}

TEST_F (EditorWindow, PaintsTheBackgroundBehindThePanelAndATintOverTheSnapshotWhileTheOverlayShows)
{
    auto editor = openEditor();
    const auto atRest = EditorTest::render (*editor, juce::Colours::black);

    // a pixel of the background between the controls, where nothing else draws
    EXPECT_NE (atRest.getPixelAt (3, 280), juce::Colours::black);

    editor->versionWindow.overlayShowing = 1;
    // Calling the timer by hand makes the editor react to the flag at once, without waiting in the
    // message loop.
    editor->timerCallback (PluginEditor::overlayTimerId);
    juce::Image tinted (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (tinted);
        g.fillAll (juce::Colours::white);
        // paint() draws the editor alone without its children, so the sampled pixel holds nothing
        // but the tint and the white canvas.
        editor->paint (g);
    }

    // no snapshot yet: the tint alone over white, at 0.2
    const auto expected = juce::Colours::white.interpolatedWith (juce::Colour (0xFF232323), 0.2f);
    // White is 255 and the tint's red is 0x23, or 35, so the expected value is 255 * 0.8 + 35 *
    // 0.2 = 211.
    EXPECT_NEAR (tinted.getPixelAt (140, 20).getRed(), expected.getRed(), 2);
}

TEST_F (EditorWindow, AnAaxEditorConnectsThePresetStoreOnAStateNeverStored)
{
    processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    ASSERT_FALSE (processor->presetStore.isConnected());

    {
        auto editor = openEditor();
        // Opening the editor made the connection, and by now the Default preset exists as a file
        // and its name is on the button.
        EXPECT_TRUE (processor->presetStore.isConnected());
        EXPECT_TRUE (defaultPreset().existsAsFile());
        EXPECT_EQ (editor->mainPanel.presetManager.presetNameButton.getButtonText(), "Default");
    }

    // a second one finds the state's entries and leaves the store alone
    auto again = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    again->setStateInformation (state.getData(), (int) state.getSize());
    // openEditor() works on the fixture's processor, so the restored one takes that place. The
    // first stays alive in the other variable until the test ends.
    processor.swap (again);
    auto editor = openEditor();
    EXPECT_FALSE (processor->presetStore.isConnected());
}

TEST_F (EditorWindow, AtRestNothingInTheWindowAsksForARepaint)
{
    // prepared as a host prepares it, with no audio arriving and nothing touched
    processor->prepareToPlay (44100.0, 512);
    auto editor = openEditor();
    EditorTest::OnScreen screen (*editor);
    // Opening the window causes repaints of its own; they have to die down before the recording
    // starts.
    EditorTest::runMessageLoop (1500);

    // Requests from children travel up to the editor and end at the recorder, so one recorder on
    // the editor is enough. The editor owns it, and the reference is good only as long as the
    // editor lives.
    auto& recorder = MeterTest::RepaintRecorder::attachTo (*editor);
    EditorTest::runMessageLoop (1600);

    EXPECT_TRUE (recorder.getAreas().isEmpty()) << recorder.getAreas().getBounds().toString();
}
