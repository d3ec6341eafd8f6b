#include <gtest/gtest.h>

#include "editor/EditorTestSupport.h"
#include "editor/controls/CrossMovement.h"
#include "editor/controls/MSlider.h"
#include "plugin/Identifiers.h"

namespace
{
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

// IN and OUT as the panel has them, named by their parameter ids, -24 ... 24 dB, dragged
// vertically, in a window on the display; 480 pixels for the full range make 10 pixels one dB.
struct GainKnobs
{
    GainKnobs()
    {
        for (auto* knob : { &in, &out })
        {
            knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
            knob->setRange (-24.0, 24.0);
            knob->setMouseDragSensitivity (480);
            knob->setValue (0.0, juce::dontSendNotification);
            panel.addAndMakeVisible (*knob);
        }

        in.setBounds (0, 0, 120, 150);
        out.setBounds (150, 0, 120, 150);
        panel.setSize (270, 150);

        // The real pointer stays far from the window: crossing it would make the window system
        // report the button as released in the middle of a drag.
        juce::Desktop::setMousePosition ({ 1500, 1100 });
        screen = std::make_unique<EditorTest::OnScreen> (panel);
        EditorTest::runMessageLoop (100);
    }

    ~GainKnobs()
    {
        screen.reset();
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A press on a knob with these keys held; the keys stay held until the release. */
    void press (juce::Slider& knob, int keys)
    {
        heldKeys = keys;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (keys);
        position = knob.getBounds().getCentre().toFloat().translated (0.0f, -10.0f);
        screen->press (position, buttons());
    }

    /** Drags up (or down) one pixel at a time until the knob has moved by dB, letting the
        link's 50 ms timer run on the way, as it does under a hand's drag.
    */
    void dragBy (juce::Slider& knob, double dB)
    {
        const auto target = knob.getValue() + dB;
        const auto step = dB > 0 ? -1.0f : 1.0f;

        for (int i = 0; i < 120 && std::abs (knob.getValue() - target) > 1.0e-6; ++i)
        {
            position = position.translated (0.0f, step);
            screen->drag (position, buttons());

            if (i % 10 == 9)
                EditorTest::runMessageLoop (60);
        }

        EditorTest::runMessageLoop (120);
    }

    void release()
    {
        screen->release (position);
        EditorTest::runMessageLoop (20);
    }

    juce::ModifierKeys::Flags buttons() const { return (juce::ModifierKeys::Flags) (juce::ModifierKeys::leftButtonModifier | heldKeys); }

    juce::Component panel;
    MSlider in { ParamIds::inputGain };
    MSlider out { ParamIds::outputGain };
    CrossMovement link { &in, &out };
    std::unique_ptr<EditorTest::OnScreen> screen;
    juce::Point<float> position;
    int heldKeys = 0;
};
} // namespace

TEST (CrossMovement, ShiftDragOfInMovesOutTheOtherWay)
{
    GainKnobs knobs;

    knobs.press (knobs.in, shift);
    EXPECT_TRUE (knobs.link.isTimerRunning (CrossMovement::followTimer));
    EXPECT_EQ (knobs.link.getTimerInterval (CrossMovement::followTimer), 50);

    knobs.dragBy (knobs.in, 3.0);
    knobs.release();

    EXPECT_NEAR (knobs.in.getValue(), 3.0, 1.0e-6);
    EXPECT_NEAR (knobs.out.getValue(), -3.0, 1.0e-6);
}

TEST (CrossMovement, OnlyShiftWithoutCtrlLinksAndOnlyFromInToOut)
{
    struct Case
    {
        const char* what;
        int keys;
        bool dragOut;
    };

    const Case cases[] = {
        { "plain drag of IN", 0, false },
        { "Shift and Ctrl on IN", shift | ctrl, false },
        { "Shift on OUT", shift, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainKnobs knobs;
        auto& dragged = c.dragOut ? knobs.out : knobs.in;
        auto& other = c.dragOut ? knobs.in : knobs.out;

        knobs.press (dragged, c.keys);
        knobs.dragBy (dragged, 1.0);

        // Ctrl turns the drag fine, so the knob may barely have moved: move it for sure
        dragged.setValue (dragged.getValue() + 1.0, juce::sendNotificationSync);
        EditorTest::runMessageLoop (120);
        knobs.release();

        EXPECT_GT (dragged.getValue(), 0.0);
        EXPECT_EQ (other.getValue(), 0.0);
    }
}

TEST (CrossMovement, ClippedPartOfOutIsNotRememberedOnTheWayBack)
{
    GainKnobs knobs;
    knobs.out.setValue (-20.0, juce::dontSendNotification);

    knobs.press (knobs.in, shift);
    knobs.dragBy (knobs.in, 10.0);
    EXPECT_NEAR (knobs.out.getValue(), -24.0, 1.0e-6);

    // back down by the same 10 dB in the same gesture
    knobs.dragBy (knobs.in, -10.0);
    knobs.release();

    EXPECT_NEAR (knobs.in.getValue(), 0.0, 1.0e-6);
    EXPECT_NEAR (knobs.out.getValue(), -14.0, 1.0e-6);
}

TEST (CrossMovement, InFromElsewhereIsFollowedUntilTheReleaseEvenWithShiftStillHeld)
{
    GainKnobs knobs;

    knobs.press (knobs.in, shift);
    knobs.dragBy (knobs.in, 1.0);
    ASSERT_NEAR (knobs.out.getValue(), -1.0, 1.0e-6);

    // automation moves IN while the mouse is still down: OUT follows
    knobs.in.setValue (5.0, juce::sendNotificationSync);
    EditorTest::runMessageLoop (120);
    EXPECT_NEAR (knobs.out.getValue(), -5.0, 1.0e-6);

    // released with Shift still held: the link ends at once
    knobs.release();
    EXPECT_FALSE (knobs.link.isTimerRunning (CrossMovement::followTimer));
    EXPECT_EQ (knobs.link.dragSourceName, "empty");

    knobs.in.setValue (8.0, juce::sendNotificationSync);
    EditorTest::runMessageLoop (120);
    EXPECT_FALSE (knobs.link.followInput());
    EXPECT_NEAR (knobs.out.getValue(), -5.0, 1.0e-6);
}
