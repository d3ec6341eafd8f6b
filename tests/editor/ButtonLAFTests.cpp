/*
 * Checks how the button look-and-feel behaves beyond choosing frames: styles that draw nothing,
 * the text button's enabled and disabled looks, and the momentary button that switches itself off.
 * Drawing is judged from rendered pixels. Clicks go through a button shown on screen, while the
 * end of the delay is simulated by calling the timer callback directly.
 */
#include <gtest/gtest.h>

#include "editor/DrawnControls.h"

using EditorTest::DrawnButton;
using EditorTest::isBlank;
using EditorTest::render;
using EditorTest::samePixels;

class ButtonLAFTest : public testing::Test
{
protected:
    // Runs once before the first test of this fixture, so the text is drawn with the embedded
    // font.
    static void SetUpTestSuite() { EditorTest::useEmbeddedFont(); }
};

TEST_F (ButtonLAFTest, StylesWithoutAStripDrawNothing)
{
    for (const auto style : { 0, 1, 5, 30 })
    {
        SCOPED_TRACE ("style " + std::to_string (style));
        DrawnButton b (style);
        b.fitImage();
        // Rules out that a theme other than 0 makes these styles draw something.
        b.laf.setTheme (1);
        EXPECT_TRUE (isBlank (b.drawn (false)));
        EXPECT_TRUE (isBlank (b.drawn (true)));
    }
}

TEST_F (ButtonLAFTest, TextButtonGreysOnlyItsTextWhenDisabled)
{
    // Needed to disable the button through its parent, which must look the same as disabling the
    // button itself.
    juce::Component parent;
    DrawnButton text (29, false, 120, 30);
    text.button.setButtonText ("Save");
    text.fitImage();
    parent.setSize (120, 30);
    parent.addAndMakeVisible (text.button);

    const auto white = juce::Colours::white;
    const auto enabled = render (text.button, white);
    text.button.setEnabled (false);
    const auto disabled = render (text.button, white);
    // Enabled again first, so that in the next picture only the parent is disabled.
    text.button.setEnabled (true);
    parent.setEnabled (false);
    const auto inDisabledParent = render (text.button, white);

    EditorTest::saveForInspection (enabled, "text-button-enabled");
    EditorTest::saveForInspection (disabled, "text-button-disabled");
    EXPECT_TRUE (samePixels (disabled, inDisabledParent));

    // the light grey box at alpha 0.9 over white, black text at alpha 1 or 0.4 over it
    const auto boxGrey = 0.9f * 0xD3 + 0.1f * 0xFF;
    const auto textArea = juce::Rectangle<int> (3, 1, 114, 28);
    // Both start at the brightest value, so the loop can lower them to the darkest red found in
    // the text area.
    int darkestEnabled = 255, darkestDisabled = 255;
    bool changedOutsideText = false;

    const juce::Image::BitmapData a (enabled, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (disabled, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto pa = a.getPixelColour (x, y);
            const auto pb = b.getPixelColour (x, y);

            if (textArea.contains (x, y))
            {
                darkestEnabled = juce::jmin (darkestEnabled, (int) pa.getRed());
                darkestDisabled = juce::jmin (darkestDisabled, (int) pb.getRed());
            }
            else
            {
                // Outside the text area, which includes the outline, a single changed pixel is
                // enough to fail.
                changedOutsideText = changedOutsideText || pa != pb;
            }
        }

    EXPECT_LE (darkestEnabled, 2);
    // The box is 0.9 * 211 + 0.1 * 255 = 215.4; black at alpha 0.4 leaves 0.6 of that, about 129.
    EXPECT_NEAR (darkestDisabled, 0.6f * boxGrey, 3.0f);
    EXPECT_FALSE (changedOutsideText);

    // the 1-pixel black outline runs along the button's edges; inside it lies the grey box
    EXPECT_EQ (a.getPixelColour (60, 0), juce::Colours::black);
    EXPECT_EQ (a.getPixelColour (0, 15), juce::Colours::black);
    EXPECT_EQ (a.getPixelColour (119, 15), juce::Colours::black);
    EXPECT_NEAR (a.getPixelColour (10, 15).getRed(), boxGrey, 1.5f);
}

TEST_F (ButtonLAFTest, MomentaryButtonFallsBackToOffAfterTheLastRelease)
{
    DrawnButton settings (9, true, 46, 38);
    settings.fitImage();
    int clicks = 0;
    // Counts notifications, which tells a click apart from the silent switch-off.
    settings.button.onClick = [&clicks]
    { ++clicks; };

    EditorTest::OnScreen screen (settings.button);
    render (settings.button); // the first paint binds the look-and-feel to its button
    const juce::Point<float> centre { 23.0f, 19.0f };
    constexpr auto timer = LAFs::ButtonLAF::momentaryTimerId;

    screen.click (centre);
    EXPECT_TRUE (settings.button.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (settings.laf.isTimerRunning (timer));
    EXPECT_EQ (settings.laf.getTimerInterval (timer), 300);

    // Another timer's id must not end the delay.
    settings.laf.timerCallback (timer + 1);
    EXPECT_TRUE (settings.button.getToggleState());

    // the delay runs out: off, without a second notification
    settings.laf.timerCallback (timer);
    EXPECT_FALSE (settings.button.getToggleState());
    EXPECT_FALSE (settings.laf.isTimerRunning (timer));
    EXPECT_EQ (clicks, 1);

    // a second click within the delay starts it again; only the delay's end turns it off quietly
    screen.click (centre);
    screen.click (centre);
    EXPECT_TRUE (settings.laf.isTimerRunning (timer));
    EXPECT_EQ (clicks, 3);

    // Switched on by hand and silently, so the callback has an on state to clear, whatever the two
    // clicks left behind.
    settings.button.setToggleState (true, juce::dontSendNotification);
    settings.laf.timerCallback (timer);
    EXPECT_FALSE (settings.button.getToggleState());
    // Still the three clicks made with the mouse; neither the line that set the state nor the
    // timer added one.
    EXPECT_EQ (clicks, 3);
}

TEST_F (ButtonLAFTest, OrdinaryButtonStaysWhereTheClickPutIt)
{
    DrawnButton bypass (2, false, 49, 42);
    bypass.fitImage();
    EditorTest::OnScreen screen (bypass.button);
    render (bypass.button);

    screen.click ({ 20.0f, 20.0f });

    EXPECT_TRUE (bypass.button.getToggleState());
    // Only a button created as momentary starts the timer, so nothing will undo this click later.
    EXPECT_FALSE (bypass.laf.isTimerRunning (LAFs::ButtonLAF::momentaryTimerId));
}
