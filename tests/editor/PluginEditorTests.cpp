#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

// The editor window: its size in the instance state, the aspect ratio and limits, where its
// children sit, what it tells the host about the control under the mouse.

using EditorWindow = EditorFixture;

TEST_F (EditorWindow, IsMarvoltsOwnEditorAtTheReferenceSizeWithoutAStoredSize)
{
    auto editor = openEditor();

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

    const Case cases[] = { { 700, 700 }, { 200, 900 }, { 5000, 5000 }, { 100, 100 }, { 570, 1104 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.requestedWidth) + " x " + std::to_string (c.requestedHeight));
        editor->setBoundsConstrained ({ 0, 0, c.requestedWidth, c.requestedHeight });
        EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 285.0 / 552.0, 0.005);
        EXPECT_GE (editor->getWidth(), 285);
        EXPECT_LE (editor->getHeight(), juce::jmax (maximum.y, 552));
        EXPECT_EQ (editor->mainPanel.getBounds(), editor->getLocalBounds());
    }
}

TEST_F (EditorWindow, ChildrenSitInTheReferenceSystemScaledToTheWindow)
{
    setEntry (StateIds::width, 570);
    auto editor = openEditor();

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

    editor->versionWindow.overlayShowing = 1;
    EditorTest::runMessageLoop (80);
    EXPECT_TRUE (editor->versionWindow.isVisible());
    EXPECT_FALSE (editor->mainPanel.isVisible());
    EXPECT_FALSE (editor->settingsButton.isVisible());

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

        EXPECT_FALSE (panel.ratioLAF.showValueLabel);
        EXPECT_FALSE (panel.scHpfLAF.showValueLabel);
    }
}
