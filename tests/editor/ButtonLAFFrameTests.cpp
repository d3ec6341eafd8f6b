/*
 * Checks which frame of its strip a button draws and where. Each test draws a button into an image
 * and compares it pixel by pixel with the expected frame drawn straight into a canvas of the same
 * size. The frame depends on the toggle state and, for style 8, on restyle; the place depends on
 * the sizes given to setImageSize.
 */
#include <gtest/gtest.h>

#include "editor/DrawnControls.h"

// What the button look-and-feel draws from the embedded strips.

using EditorTest::buttonFrame;
using EditorTest::DrawnButton;
using EditorTest::drawnInto;
using EditorTest::isBlank;
using EditorTest::samePixels;

namespace
{
struct StripCase
{
    int style;
    int frameWidth, frameHeight, frameCount;
};

// every strip-drawing style, with the frame layout of its strip
const StripCase stripCases[] = {
    { 2, 49, 42, 2 },
    { 3, 45, 38, 2 },
    { 4, 45, 38, 2 },
    { 6, 48, 38, 2 },
    { 7, 80, 38, 2 },
    { 8, 56, 38, 4 },
    { 9, 46, 38, 2 },
    { 14, 22, 38, 2 },
    { 15, 22, 38, 2 },
    { 16, 50, 24, 2 },
    { 25, 65, 38, 2 },
    { 27, 50, 50, 2 },
    { 28, 45, 38, 2 },
};
} // namespace

TEST (ButtonLAFFrames, EveryStyleDrawsTheFrameOfItsStripForTheToggleState)
{
    for (const auto& c : stripCases)
    {
        SCOPED_TRACE ("style " + std::to_string (c.style));
        // The button is exactly as large as one frame, so the frame should fill it without
        // scaling.
        DrawnButton b (c.style, false, c.frameWidth, c.frameHeight);
        b.fitImage();

        const auto off = buttonFrame (c.style, 0, c.frameCount);
        const auto on = buttonFrame (c.style, 1, c.frameCount);
        ASSERT_EQ (off.getBounds(), juce::Rectangle<int> (c.frameWidth, c.frameHeight));
        // If both frames were alike, the comparisons below could not tell the toggle states apart.
        ASSERT_FALSE (samePixels (off, on));

        const auto frameArea = juce::Rectangle<float> ((float) c.frameWidth, (float) c.frameHeight);
        EXPECT_TRUE (samePixels (b.drawn (false), drawnInto (c.frameWidth, c.frameHeight, off, frameArea)));
        EXPECT_TRUE (samePixels (b.drawn (true), drawnInto (c.frameWidth, c.frameHeight, on, frameArea)));
    }
}

TEST (ButtonLAFFrames, ImageSizePlacesTheFrameInTheDrawingBox)
{
    struct Case
    {
        const char* what;
        bool sized;
        float imageWidth, imageHeight, centreX, centreY;
        // Follows from the centre and half the image size: 50 x 24 in the middle of 100 x 60
        // starts at 25, 18, and around 30, 20 it starts at 30 - 25 = 5 and 20 - 12 = 8. Empty
        // means that nothing is drawn.
        juce::Rectangle<float> expected;
    };

    // button and drawing box 100 x 60; the store-size strip has 50 x 24 frames
    const Case cases[] = {
        { "never sized: nothing", false, 0, 0, 0, 0, {} },
        { "no optional values: the whole box", true, 0, 0, 0, 0, { 0, 0, 100, 60 } },
        { "a height without a width: the whole box", true, 0, 30, 0, 0, { 0, 0, 100, 60 } },
        { "frame size, centred in the box", true, 50, 24, 0, 0, { 25, 18, 50, 24 } },
        { "frame size around a given centre", true, 50, 24, 30, 20, { 5, 8, 50, 24 } },
        { "negative centre: the middle", true, 50, 24, -4, -1, { 25, 18, 50, 24 } },
        { "stretched frame", true, 80, 10, 0, 0, { 10, 25, 80, 10 } },
    };

    const auto off = buttonFrame (16, 0, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrawnButton b (16, false, 100, 60);

        // Left out for the first row, which shows that a button draws nothing until a size has
        // been set.
        if (c.sized)
            b.laf.setImageSize (100.0f, 60.0f, c.imageWidth, c.imageHeight, c.centreX, c.centreY);

        const auto drawn = b.drawn (false);
        EXPECT_TRUE (samePixels (drawn, drawnInto (100, 60, off, c.expected)));
        // Guards against two blank images passing as equal when a frame was expected.
        EXPECT_EQ (isBlank (drawn), c.expected.isEmpty());
    }
}

TEST (ButtonLAFFrames, RestyleChoosesTheCopyButtonsFramePairAndLeavesOtherStylesAlone)
{
    struct Case
    {
        int style;
        int restyleCalls; // 0: none, 1: restyle (true), 2: restyle (true) then restyle (false)
        bool on;
        // For style 8 this is the toggle state plus 2 while restyled: restyled and on gives 1 + 2
        // = 3. Style 7 has two frames and ignores restyle.
        int expectedFrame;
        int frameCount;
    };

    const Case cases[] = {
        { 8, 0, false, 0, 4 },
        { 8, 0, true, 1, 4 },
        { 8, 1, false, 2, 4 },
        { 8, 1, true, 3, 4 },
        { 8, 2, true, 1, 4 },
        { 7, 1, false, 0, 2 },
        { 7, 1, true, 1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + std::to_string (c.style) + ", frame " + std::to_string (c.expectedFrame));
        const auto frame = buttonFrame (c.style, c.expectedFrame, c.frameCount);
        DrawnButton b (c.style, false, frame.getWidth(), frame.getHeight());
        b.fitImage();

        // The two conditions build on each other: a count of 2 runs both calls and so checks the
        // way back to the first pair.
        if (c.restyleCalls >= 1)
            b.laf.restyle (true);

        if (c.restyleCalls >= 2)
            b.laf.restyle (false);

        const auto area = frame.getBounds().toFloat();
        EXPECT_TRUE (samePixels (b.drawn (c.on), drawnInto (frame.getWidth(), frame.getHeight(), frame, area)));
    }
}

TEST (ButtonLAFFrames, SubSwitchKeepsItsStripWhenTheThemeTurnsToZero)
{
    DrawnButton sub (25, false, 65, 38);
    sub.fitImage();
    const auto before = sub.drawn (true);

    sub.laf.setTheme (0);

    // A blank image before the theme change would make the comparison below pass without proving
    // anything.
    EXPECT_FALSE (isBlank (before));
    EXPECT_TRUE (samePixels (sub.drawn (true), before));
}
