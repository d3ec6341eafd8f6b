/*
 * Checks how the slider look-and-feel places its value label, turns mouse input into value changes
 * and fades the label in and out. OnScreen feeds mouse events to the knob's panel, and the results
 * are read from the slider, the label and the look-and-feel's timers. A render comes before the
 * label is fetched or the mouse is used. The fade test calls timerCallback by hand instead of
 * waiting, so its steps depend on their order: each one starts from the alpha, edit mode and
 * running timers that the step before left behind.
 */
#include <gtest/gtest.h>

#include "editor/DrawnControls.h"

using EditorTest::DrawnKnob;
using EditorTest::render;

TEST (SliderLAF, ValueLabelSitsCentredAtTheBottomInTheFontOfItsSize)
{
    struct Case
    {
        int panelWidth, width, height;
        // In both rows the box is a fifth of the panel width and ends at the slider's bottom edge:
        // 285 / 5 = 57 and 58 + 17 = 75. Centring 57 in 62 gives 2.5, which is expected as 3.
        juce::Rectangle<int> expectedBox;
    };

    // the attack knob at the reference size and at twice that
    const Case cases[] = {
        { 285, 62, 75, { 3, 58, 57, 17 } },
        { 570, 124, 150, { 5, 116, 114, 34 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panelWidth);
        DrawnKnob knob (2, false, c.width, c.height, c.panelWidth);
        render (knob.slider);

        auto* label = knob.valueLabel();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), c.expectedBox);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 0.8f * (float) c.expectedBox.getHeight());
        // The label exists from the first drawing but is invisible until the mouse brings it in.
        EXPECT_EQ (label->getAlpha(), 0.0f);
    }
}

TEST (SliderLAF, SwitchStepsWithClicksAndWrapsAround)
{
    struct Case
    {
        double start;
        juce::ModifierKeys::Flags button;
        double expected;
    };

    constexpr auto left = juce::ModifierKeys::leftButtonModifier;
    constexpr auto right = juce::ModifierKeys::rightButtonModifier;
    // Left steps up and right steps down, and both wrap at the ends of the range: 2 goes to 0, and
    // 0 goes to 2.
    const Case cases[] = {
        { 0, left, 1 },
        { 1, left, 2 },
        { 2, left, 0 },
        { 0, right, 2 },
        { 2, right, 1 },
        { 1, right, 0 },
    };

    // One selector serves all the rows. A press leaves it disabled, so the rows after the first
    // also prove that a disabled selector still steps.
    DrawnKnob selector (1, true, 56, 38);
    selector.slider.setRange (0.0, 2.0, 1.0);
    EditorTest::OnScreen screen (selector.panel);
    render (selector.slider);
    const juce::Point<float> centre { 28.0f, 19.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.start) + (c.button == left ? " left" : " right"));
        selector.slider.setValue (c.start, juce::dontSendNotification);

        screen.click (centre, c.button);

        EXPECT_EQ (selector.slider.getValue(), c.expected);
        EXPECT_FALSE (selector.slider.isEnabled()); // from the first press on
    }

    // dragging no longer moves it: only the press steps
    selector.slider.setValue (0.0, juce::dontSendNotification);
    // The press takes 0 to 1. The 40 moves to the right and up that follow must leave it there.
    screen.press (centre);
    for (int i = 1; i <= 40; ++i)
        screen.drag (centre.translated ((float) i, (float) -i));
    screen.release (centre.translated (40.0f, -40.0f));

    EXPECT_EQ (selector.slider.getValue(), 1.0);
}

TEST (SliderLAF, CtrlOrRightButtonDragsFinely)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys::Flags button;
        juce::ModifierKeys::Flags key;
        bool fine;
    };

    const Case cases[] = {
        { "left button", juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::noModifiers, false },
        { "Ctrl and left button", juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier, true },
        { "right button", juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::noModifiers, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrawnKnob knob (2, false, 124, 150);
        knob.slider.setRange (0.0, 1.0);
        // This is the drag distance in pixels for the whole range, so 40 pixels are worth 40 / 434
        // = 0.092 of a range of 0 to 1.
        knob.slider.setMouseDragSensitivity (434);
        knob.slider.setValue (0.2, juce::dontSendNotification);
        EditorTest::OnScreen screen (knob.panel);
        render (knob.slider);

        // The modifier state is global to the process, so the key has to be set before the press
        // and cleared after the release, or it would carry over into the next row.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (c.key);
        const juce::Point<float> start { 60.0f, 60.0f };
        screen.press (start, c.button);
        for (int i = 1; i <= 40; ++i)
            screen.drag (start.translated ((float) i, 0.0f), c.button);
        screen.release (start.translated (40.0f, 0.0f));
        juce::ModifierKeys::currentModifiers = {};

        const auto moved = knob.slider.getValue() - 0.2;

        // absolute dragging moves the full range over 434 pixels
        if (c.fine)
        {
            // The fine drag has no exact value here: it must move upwards, but by less than a
            // fifth of the normal distance, which is 0.0184.
            EXPECT_GT (moved, 0.0);
            EXPECT_LT (moved, 0.2 * 40.0 / 434.0);
        }
        else
        {
            EXPECT_NEAR (moved, 40.0 / 434.0, 0.005);
        }
    }
}

TEST (SliderLAF, ValueLabelFadesInWhileTheMouseIsOverAndOutAfterItLeaves)
{
    using LAFs::SliderLAF;
    DrawnKnob knob (2, false, 124, 150);
    knob.slider.setRange (0.0, 1.0);
    EditorTest::OnScreen screen (knob.panel);
    render (knob.slider);
    auto& laf = knob.laf;
    auto* label = knob.valueLabel();
    ASSERT_NE (label, nullptr);
    const auto labelCentre = label->getBounds().getCentre().toFloat();

    screen.move ({ 60.0f, 60.0f });
    EXPECT_TRUE (laf.isTimerRunning (SliderLAF::fadeInTimer));
    EXPECT_EQ (laf.getTimerInterval (SliderLAF::fadeInTimer), 25);

    // each tick sets the edit mode from the alpha it starts with
    laf.timerCallback (SliderLAF::fadeInTimer);
    // A tick adds a fifth of full opacity, and 51 / 255 is that fifth in the 8-bit steps in which
    // a component stores its alpha.
    EXPECT_FLOAT_EQ (label->getAlpha(), 51.0f / 255.0f);
    // This tick started from alpha 0, so the label is not editable yet. The next one starts from
    // 0.2 and switches editing on.
    EXPECT_FALSE (label->isEditableOnSingleClick());
    laf.timerCallback (SliderLAF::fadeInTimer);
    EXPECT_TRUE (label->isEditableOnSingleClick());

    // Three more ticks make five in all, which reaches full opacity and stops the timer.
    for (int tick = 0; tick < 3; ++tick)
        laf.timerCallback (SliderLAF::fadeInTimer);

    EXPECT_EQ (label->getAlpha(), 1.0f);
    EXPECT_FALSE (laf.isTimerRunning (SliderLAF::fadeInTimer));
    EditorTest::saveForInspection (render (knob.panel), "knob-with-label");

    // over the label counts as over the knob
    screen.move (labelCentre);
    // Called by hand to ask the question the delay ends with: is the mouse still over the knob or
    // its label? If so, no fade-out may begin.
    laf.timerCallback (SliderLAF::fadeDelayTimer);
    EXPECT_FALSE (laf.isTimerRunning (SliderLAF::fadeOutTimer));

    // leaving while editing keeps the label until the editor closes
    label->showEditor();
    screen.leave();
    EXPECT_TRUE (laf.isTimerRunning (SliderLAF::fadeDelayTimer));
    EXPECT_EQ (laf.getTimerInterval (SliderLAF::fadeDelayTimer), 1000);
    // With the editor open the delay keeps running and will ask again, so the fade-out is put off
    // rather than dropped.
    laf.timerCallback (SliderLAF::fadeDelayTimer);
    EXPECT_TRUE (laf.isTimerRunning (SliderLAF::fadeDelayTimer));
    EXPECT_FALSE (laf.isTimerRunning (SliderLAF::fadeOutTimer));

    // Passing true discards the text, so this only closes the editor and leaves the value alone.
    label->hideEditor (true);
    laf.timerCallback (SliderLAF::fadeDelayTimer);
    EXPECT_FALSE (laf.isTimerRunning (SliderLAF::fadeDelayTimer));
    EXPECT_TRUE (laf.isTimerRunning (SliderLAF::fadeOutTimer));
    EXPECT_EQ (laf.getTimerInterval (SliderLAF::fadeOutTimer), 50);

    int ticks = 0;
    // The limit of 20 keeps the test from hanging if the timer never stops; ten steps of about 0.1
    // are expected.
    while (laf.isTimerRunning (SliderLAF::fadeOutTimer) && ticks < 20)
    {
        laf.timerCallback (SliderLAF::fadeOutTimer);
        ++ticks;
    }

    EXPECT_EQ (ticks, 10);
    EXPECT_EQ (label->getAlpha(), 0.0f);

    // the last tick saw the label at about 0.1, so a click on the invisible label still edits
    EXPECT_TRUE (label->isEditableOnSingleClick());
    screen.click (labelCentre);
    EXPECT_TRUE (label->isBeingEdited());

    if (auto* editor = label->getCurrentTextEditor())
        editor->setText ("0.25", false);

    // Passing false commits the typed text, which is how 0.25 reaches the slider.
    label->hideEditor (false);
    EXPECT_NEAR (knob.slider.getValue(), 0.25, 1e-9);

    // coming back during a fade-out fades in again
    laf.startTimer (SliderLAF::fadeOutTimer, 50);
    // The fade-out timer was started by hand to imitate a fade in progress. Entering the knob must
    // stop it, or both timers would pull the alpha in opposite directions.
    screen.move ({ 60.0f, 60.0f });
    EXPECT_FALSE (laf.isTimerRunning (SliderLAF::fadeOutTimer));
    EXPECT_TRUE (laf.isTimerRunning (SliderLAF::fadeInTimer));
}

TEST (SliderLAF, WithoutShowLabelsThereIsNoTextBoxAndNoFade)
{
    DrawnKnob knob (7, false, 124, 150);
    knob.laf.setShowValueLabel (false);
    EditorTest::OnScreen screen (knob.panel);
    render (knob.slider);

    EXPECT_FALSE (knob.laf.showValueLabel);
    EXPECT_EQ (knob.valueLabel(), nullptr);

    // Hovering must not start a fade when there is no label to fade.
    screen.move ({ 60.0f, 60.0f });
    EXPECT_FALSE (knob.laf.isTimerRunning (LAFs::SliderLAF::fadeInTimer));

    // Turning the labels back on takes effect with the next drawing, and the new label starts out
    // invisible again.
    knob.laf.setShowValueLabel (true);
    render (knob.slider);
    ASSERT_NE (knob.valueLabel(), nullptr);
    EXPECT_EQ (knob.valueLabel()->getAlpha(), 0.0f);
}
