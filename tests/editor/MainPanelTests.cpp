/*
 * Tests the assembled panel through the fixture: openEditor() builds an editor on the fixture's
 * processor, and the tests then reach straight into the members of mainPanel. Input arrives as
 * simulated mouse events from OnScreen, as toggles sent with a synchronous notification, or as
 * parameter and state writes. Results are read back with valueOf, entry or the component's own
 * getters. Effects that arrive through timers or posted messages need a runMessageLoop call before
 * the check. State that the panel must pick up on opening is written before openEditor().
 */
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"

// The main control panel as a user meets it: where its controls sit, A/B compare, the theme,
// the quick-value rows, the InfoDump flip that tells a host about other edits, and the
// Ctrl+Alt switch-off of two knobs.

namespace
{
// Bounds are relative to the parent, so the point is in the panel's coordinates only for a direct
// child of the panel. Integer halving rounds down: bounds (23, 297, 62, 75) give 23 + 31 and 297 +
// 37, so (54, 334).
juce::Point<float> centreOf (juce::Component& component)
{
    return component.getBounds().getCentre().toFloat();
}

/** Counts the host notifications of one parameter, as a host's listener sees them. */
struct HostListener : juce::AudioProcessorListener
{
    explicit HostListener (int watchedIndex)
        : index (watchedIndex)
    {
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override
    {
        if (parameterIndex == index)
            ++changes;
    }

    // Pure virtual in the base class, so it needs a body; changes that are not parameter values
    // are not counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int index;
    // Atomic because JUCE may call the listener on whichever thread changes the parameter.
    std::atomic<int> changes { 0 };
};
} // namespace

using MainPanel = EditorFixture;

TEST_F (MainPanel, ControlsSitAtHalfTheDesignUnitsAtTheReferenceSize)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;

    EXPECT_EQ (panel.attackKnob.getBounds(), juce::Rectangle<int> (23, 297, 62, 75));
    EXPECT_EQ (panel.bypassButton.getBounds(), juce::Rectangle<int> (1, 529, 24, 21));
    EXPECT_EQ (panel.presetManager.getBounds(), juce::Rectangle<int> (1, 3, 282, 276));

    // hidden carriers get no bounds, so no click can reach them
    for (auto* hidden : { &panel.themeButton, &panel.storeSizeButton, &panel.infoDumpButton })
        EXPECT_TRUE (hidden->getBounds().isEmpty());

    // Unlike the other two hidden carriers, this button is not even a child of the panel.
    EXPECT_EQ (panel.infoDumpButton.getParentComponent(), nullptr);
    // JUCE draws the last child on top and offers it the mouse first, so the preset manager must
    // come last for nothing to cover it.
    EXPECT_EQ (panel.getChildComponent (panel.getNumChildComponents() - 1), &panel.presetManager);
}

TEST_F (MainPanel, KnobDragDistanceGrowsWithTheirWidth)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;

    // 3.5 times the width: 62 x 3.5 = 217, and after the resize below 124 x 3.5 = 434. The ratio
    // selector uses 0.9 times its width, cut to an integer.
    EXPECT_EQ (panel.attackKnob.getMouseDragSensitivity(), 217);
    EXPECT_EQ (panel.ratioKnob.getMouseDragSensitivity(), (int) (0.9f * (float) panel.ratioKnob.getWidth()));

    // Twice the reference size of 285 x 552. Resizing an open editor has to refresh the drag
    // distance along with the bounds, or the knob would keep 217.
    editor->setSize (570, 1104);
    EXPECT_EQ (panel.attackKnob.getWidth(), 124);
    EXPECT_EQ (panel.attackKnob.getMouseDragSensitivity(), 434);
}

TEST_F (MainPanel, QuickValueRowsLieOverTheLowerPartOfTheirSelectors)
{
    // Stored before opening so that the editor comes up 570 wide, where the expected bounds below
    // are whole design units rather than halves.
    setEntry (StateIds::width, 570);
    auto editor = openEditor();
    auto& panel = editor->mainPanel;

    ASSERT_EQ (panel.ratioQuickButtons.size(), 7);
    ASSERT_EQ (panel.scHpfQuickButtons.size(), 10);
    EXPECT_EQ (panel.ratioQuickButtons[0]->getName(), "ratio0btn");
    EXPECT_EQ (panel.scHpfQuickButtons[9]->getName(), "schp9btn");

    // the ratio selector at (106, 453, 423, 87): the first button at 106 + 423 x 0.08, 453 + 87 x 0.6
    EXPECT_EQ (panel.ratioQuickButtons[0]->getBounds(), juce::Rectangle<int> (139, 505, 40, 30));
    // The buttons of this row differ in width, so a single width for the whole row would fail
    // here.
    EXPECT_EQ (panel.scHpfQuickButtons[1]->getBounds().getWidth(), 30);
    EXPECT_EQ (panel.scHpfQuickButtons[2]->getBounds().getWidth(), 35);
    EXPECT_EQ (panel.scHpfQuickButtons[9]->getBounds().getWidth(), 40);

    // A higher child index lies in front. Behind the selector, the buttons would be painted over
    // and the selector would be offered their clicks first.
    for (auto* button : panel.scHpfQuickButtons)
        EXPECT_EQ (panel.getIndexOfChildComponent (button) > panel.getIndexOfChildComponent (&panel.scHpfKnob), true);
}

TEST_F (MainPanel, AQuickValueClickSetsTheSelectorsStep)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    EditorTest::OnScreen screen (*editor);

    screen.click (centreOf (*panel.scHpfQuickButtons[4]));
    screen.click (centreOf (*panel.ratioQuickButtons[6]));
    EditorTest::runMessageLoop (50);

    // A button's index is the value it sets: index 4 gives 4 here, index 6 gives 6 for the ratio.
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::scHpf), 4.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), 6.0f);
}

TEST_F (MainPanel, APressInTheLowerPartOfTheRatioSelectorDragsNothing)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    EditorTest::OnScreen screen (*editor);
    const auto before = valueOf (*processor, ParamIds::ratio);

    // between two quick-value buttons, below the selector's hit area
    const auto knob = panel.ratioKnob.getBounds().toFloat();
    // One pixel right of the first button, at 80 % of the selector's height. In the 570-wide
    // layout that is x = 139 + 40 + 1 = 180 and y = 453 + 69.6 = 522.6, inside the buttons' band
    // from 505 to 535 but on none of them.
    const auto between = juce::Point<float> ((float) panel.ratioQuickButtons[0]->getRight() + 1.0f, knob.getY() + knob.getHeight() * 0.8f);
    screen.press (between);
    screen.drag (between + juce::Point<float> (150.0f, 0.0f));
    screen.release (between + juce::Point<float> (150.0f, 0.0f));
    EditorTest::runMessageLoop (30);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::ratio), before);

    // the upper part drags
    const auto upper = juce::Point<float> (knob.getX() + 20.0f, knob.getY() + knob.getHeight() * 0.3f);
    screen.press (upper);
    screen.drag (upper + juce::Point<float> (150.0f, 0.0f));
    screen.release (upper + juce::Point<float> (150.0f, 0.0f));
    EditorTest::runMessageLoop (30);
    // A drag to the right raises the value, so this check needs a starting ratio below the highest
    // step.
    EXPECT_GT (valueOf (*processor, ParamIds::ratio), before);
}

TEST_F (MainPanel, ABCompareKeepsTwoSettingsAndCopiesEitherWay)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    EditorTest::OnScreen screen (*editor);
    const auto clickAB = [&]
    { screen.click (centreOf (panel.abButton)); };
    const auto clickCopy = [&]
    { screen.click (centreOf (panel.copyButton)); };

    setValue (*processor, ParamIds::attack, 20.0f);
    clickAB(); // A -> B: B was never written, so it starts with A's settings
    EXPECT_EQ (processor->abSlot, 1);
    EXPECT_TRUE (panel.abButton.getToggleState());
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 20.0f);

    // Changes B alone; the two switches that follow show that leaving a slot stores its value and
    // entering it restores it.
    setValue (*processor, ParamIds::attack, -40.0f);
    clickAB(); // B -> A
    EXPECT_EQ (processor->abSlot, 0);
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 20.0f);

    clickAB(); // A -> B
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), -40.0f);

    // copy while B is in use writes A
    clickCopy();
    clickAB();
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), -40.0f);

    // copy while A is in use writes B
    setValue (*processor, ParamIds::attack, 55.0f);
    // A holds 55 and B still holds -40 at this point, so reading 55 after the switch can only come
    // from the copy.
    clickCopy();
    clickAB();
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::attack), 55.0f);
    EditorTest::runMessageLoop (20);
}

TEST_F (MainPanel, AReopenedPanelShowsTheSlotInUse)
{
    // Set before the editor exists, so the button has to take its state from the processor on
    // opening and not from a click.
    processor->abSlot = 1;
    auto editor = openEditor();

    EXPECT_TRUE (editor->mainPanel.abButton.getToggleState());
}

TEST_F (MainPanel, ThemeFollowsTheGlobalOptionOrTheThemeSwitch)
{
    struct Case
    {
        // A void value means that the entry is not written at all, which differs from writing 0.
        juce::var globalOption, themeSwitch;
        bool backgroundLoaded, switchOn, switchVisible;
    };

    const juce::var missing;
    // The switch state follows the theme entry alone: 1 is off, 2 or missing is on. The global
    // option decides the rest: 1 loads no background and 2 loads one whatever the switch says,
    // while missing, 0, 3 and 5 follow the switch. The switch is visible for missing, 0 and 3. So
    // { 2, 1 } loads a background with the switch off and hidden.
    const Case cases[] = {
        { missing, missing, true, true, true },
        { missing, 1, false, false, true },
        { missing, 2, true, true, true },
        { 1, 2, false, true, false },
        { 2, 1, true, false, false },
        { 3, 1, false, false, true },
        { 3, 2, true, true, true },
        { 0, 1, false, false, true },
        { 5, 2, true, true, false },
        { 5, 1, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("option " + c.globalOption.toString().toStdString() + ", switch " + c.themeSwitch.toString().toStdString());
        // A new processor for each case, so that entries written by an earlier case cannot stand
        // in for a missing one.
        auto fresh = makeProcessor();
        processor.swap (fresh);

        if (! c.globalOption.isVoid())
            setEntry (StateIds::globalTheme, c.globalOption);
        if (! c.themeSwitch.isVoid())
            setEntry (StateIds::theme, c.themeSwitch);

        auto editor = openEditor();
        auto& panel = editor->mainPanel;
        EXPECT_EQ (panel.backgroundImage.isValid(), c.backgroundLoaded);
        EXPECT_EQ (panel.themeButton.getToggleState(), c.switchOn);
        EXPECT_EQ (panel.themeButton.isVisible(), c.switchVisible);
        EXPECT_DOUBLE_EQ (processor->referenceHeight, 552.0);
    }
}

TEST_F (MainPanel, ThemeZeroKeepsABackgroundLoadedEarlier)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    ASSERT_TRUE (panel.backgroundImage.isValid());

    // Opening with option 1 loads no background, as the table above shows; applying it to an open
    // panel must not clear the image already there.
    setEntry (StateIds::globalTheme, 1);
    panel.applyTheme();
    EXPECT_TRUE (panel.backgroundImage.isValid());
}

TEST_F (MainPanel, TheThemeSwitchIsStoredAndMarksAnEdit)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;

    // The switch starts on when nothing is stored, so this is a real change and notifies. The
    // synchronous notification runs the listeners before returning, so the entry can be read
    // without a message loop.
    panel.themeButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ ((int) entry (StateIds::theme), 1);
    EXPECT_TRUE (processor->nonParameterEditPending);

    panel.themeButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) entry (StateIds::theme), 2);
}

TEST_F (MainPanel, ANonParameterEditReachesTheHostAsAnInfoDumpChangeWithinATick)
{
    const auto infoDumpIndex = processor->parameters.getParameter (ParamIds::infoDump)->getParameterIndex();
    HostListener host (infoDumpIndex);
    processor->addListener (&host);

    {
        auto editor = openEditor();
        // Lets changes caused by opening settle before the baseline value and the count are taken.
        EditorTest::runMessageLoop (150);
        const auto before = valueOf (*processor, ParamIds::infoDump);
        host.changes = 0;

        editor->mainPanel.storeSizeButton.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (processor->modifiedPending);
        EXPECT_EQ ((int) entry (StateIds::width), 285);
        EXPECT_EQ ((int) entry (StateIds::height), 552);

        EditorTest::runMessageLoop (130);
        EXPECT_FALSE (processor->nonParameterEditPending);
        // Only a difference is checked because the parameter flips; a second flip during the wait
        // could bring back the old value and fail here.
        EXPECT_NE (valueOf (*processor, ParamIds::infoDump), before);
        EXPECT_GE (host.changes.load(), 1);

        // nothing pending: no more flips
        const auto flipped = valueOf (*processor, ParamIds::infoDump);
        EditorTest::runMessageLoop (250);
        EXPECT_EQ (valueOf (*processor, ParamIds::infoDump), flipped);
    }

    // The processor belongs to the fixture and outlives this local listener, so it must be removed
    // before the test returns.
    processor->removeListener (&host);
}

TEST_F (MainPanel, OversamplingTypeShowsOnlyWhileOversamplingIsOn)
{
    auto editor = openEditor();
    auto& selector = editor->mainPanel.osTypeSlider;
    EXPECT_FLOAT_EQ (selector.getAlpha(), 0.0f);

    setValue (*processor, ParamIds::oversampling, 1.0f);
    // The alpha follows the parameter only once the message loop has run, so it is not checked
    // straight after setValue.
    EditorTest::runMessageLoop (70);
    EXPECT_FLOAT_EQ (selector.getAlpha(), 1.0f);

    setValue (*processor, ParamIds::oversampling, 0.0f);
    EditorTest::runMessageLoop (70);
    EXPECT_FLOAT_EQ (selector.getAlpha(), 0.0f);
}

TEST_F (MainPanel, CtrlAltOverAKnobSwitchesItOffUntilBothKeysAreReleased)
{
    auto editor = openEditor();
    auto& panel = editor->mainPanel;
    EditorTest::OnScreen screen (*editor);
    // A reference to JUCE's process-wide modifier state. Each part of the test ends by clearing
    // it; keys left held would leak into later tests.
    auto& mods = juce::ModifierKeys::currentModifiers;
    const auto ctrlAlt = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    const auto mixBefore = valueOf (*processor, ParamIds::mix);

    // one key is not enough; both keys away from the knob do nothing
    screen.move (centreOf (panel.mixKnob));
    // Written after the move, here and below, so that whatever the mouse event leaves in the
    // shared state is replaced.
    mods = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    EditorTest::runMessageLoop (150);
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::mix));

    screen.move (centreOf (panel.attackKnob));
    mods = ctrlAlt;
    EditorTest::runMessageLoop (150);
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::mix));
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::scHpf));

    screen.move (centreOf (panel.mixKnob));
    mods = ctrlAlt;
    EditorTest::runMessageLoop (150);
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::mix));
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::scHpf));
    // JUCE keeps alpha in eight bits, so 0.5 does not read back exactly (128 / 255 is about
    // 0.502); hence the tolerance.
    EXPECT_NEAR (panel.mixKnob.getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (panel.mixKnob.isEnabled());

    // still held after the mouse left, or only one key released: stays off
    screen.leave();
    mods = ctrlAlt;
    EditorTest::runMessageLoop (150);
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::mix));
    mods = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    EditorTest::runMessageLoop (150);
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::mix));

    mods = juce::ModifierKeys();
    EditorTest::runMessageLoop (150);
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::mix));
    EXPECT_FLOAT_EQ (panel.mixKnob.getAlpha(), 1.0f);
    EXPECT_TRUE (panel.mixKnob.isEnabled());
    // Switching off leaves the parameter's value alone, so releasing the keys brings back the same
    // setting.
    EXPECT_FLOAT_EQ (valueOf (*processor, ParamIds::mix), mixBefore);

    // the Sc/HPF selector the same way
    screen.move (centreOf (panel.scHpfKnob).withY ((float) panel.scHpfKnob.getY() + 5.0f));
    mods = ctrlAlt;
    EditorTest::runMessageLoop (150);
    EXPECT_FALSE (processor->isParameterEnabled (ParamIds::scHpf));
    mods = juce::ModifierKeys();
    EditorTest::runMessageLoop (150);
    EXPECT_TRUE (processor->isParameterEnabled (ParamIds::scHpf));
}

TEST_F (MainPanel, ChildrenLieInTheirOrderFromBottomToTop)
{
    auto editor = openEditor();
    auto& p = editor->mainPanel;

    // The child order is also the painting and hit-test order, so each row of quick-value buttons
    // has to follow directly after its selector.
    std::vector<juce::Component*> expected { &p.themeButton, &p.bypassButton, &p.phaseButton, &p.osButton, &p.osTypeSlider, &p.abButton, &p.copyButton, &p.scButton, &p.attackKnob, &p.releaseKnob, &p.ratioKnob };

    for (auto* b : p.ratioQuickButtons)
        expected.push_back (b);

    expected.push_back (&p.mixKnob);
    expected.push_back (&p.scHpfKnob);

    for (auto* b : p.scHpfQuickButtons)
        expected.push_back (b);

    for (auto* c : std::initializer_list<juce::Component*> { &p.inKnob, &p.outKnob, &p.storeSizeButton, &p.ioMeter, &p.subButton, &p.hammerButton, &p.gainReductionMeter, &p.presetManager })
        expected.push_back (c);

    std::vector<juce::Component*> actual;

    for (auto* child : p.getChildren())
        actual.push_back (child);

    // Compares pointers, length and order together, so a child added, removed or moved anywhere
    // fails until the list above is updated.
    EXPECT_EQ (actual, expected);
}
