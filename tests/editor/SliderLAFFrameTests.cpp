/*
 * Renders sliders through the look-and-feel and compares the pixels with frames of the embedded
 * strips. DrawnKnob sets up a slider in a given style, sliderFrame supplies the picture to expect,
 * and samePixels or isBlank gives the verdict. The tests are tables of cases with a fresh
 * DrawnKnob per row, so what the look-and-feel remembers, such as its centring, cannot leak into
 * the next row. Settings have to be made before the drawing call, because the picture is taken at
 * that moment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/DrawnControls.h"

// What the slider look-and-feel draws from the embedded strips.

using EditorTest::DrawnKnob;
using EditorTest::isBlank;
using EditorTest::render;
using EditorTest::samePixels;
using EditorTest::sliderFrame;

TEST (SliderLAFFrames, DrawsTheFrameOfTheSlidersPositionOrOfTheSwitchValue)
{
    struct Case
    {
        const char* what;
        int style;
        bool switchMode;
        int width, frameHeight, frameCount;
        double minimum, maximum, interval, midPoint, value;
        int expectedFrame;
    };

    // The expected frame is the slider's position times the last frame index, rounded to nearest:
    // 0.2479 * 120 = 29.75 gives 30, where cutting off would give 29.
    const Case cases[] = {
        { "knob at its minimum", 2, false, 124, 124, 121, 0, 1, 0, 0, 0.0, 0 },
        { "knob half way", 2, false, 124, 124, 121, 0, 1, 0, 0, 0.5, 60 },
        { "knob at its maximum", 2, false, 124, 124, 121, 0, 1, 0, 0, 1.0, 120 },
        { "knob a quarter way, rounded", 6, false, 124, 124, 121, 0, 1, 0, 0, 0.2479, 30 },
        { "skewed knob follows the position, not the value", 5, false, 124, 124, 121, 0, 100, 0, 25, 25.0, 60 },
        { "ratio step 3", 4, false, 423, 87, 7, 0, 6, 1, 0, 3.0, 3 },
        { "ratio last step", 4, false, 423, 87, 7, 0, 6, 1, 0, 6.0, 6 },
        { "Sc/HPF last step", 8, false, 423, 87, 10, 0, 9, 1, 0, 9.0, 9 },
        { "selector position 0", 1, true, 56, 38, 3, 0, 2, 1, 0, 0.0, 0 },
        { "selector position 1", 1, true, 56, 38, 3, 0, 2, 1, 0, 1.0, 1 },
        { "selector position 2", 1, true, 56, 38, 3, 0, 2, 1, 0, 2.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Outside switch mode the component is 26 pixels taller than its frame, so a 124-pixel
        // frame sits in a 150-pixel knob.
        const auto height = c.switchMode ? c.frameHeight : c.frameHeight + 26;
        DrawnKnob knob (c.style, c.switchMode, c.width, height);
        knob.slider.setRange (c.minimum, c.maximum, c.interval);

        // The skew is worked out from the current range, so setRange has to come first. With 0 to
        // 100 and a mid-point of 25, the value 25 lies at position 0.5, hence frame 60. A midPoint
        // of 0 leaves the slider linear.
        if (c.midPoint > 0)
            knob.slider.setSkewFactorFromMidPoint (c.midPoint);

        knob.slider.setValue (c.value, juce::dontSendNotification);
        const auto drawn = knob.drawnFrameArea (c.frameHeight);

        EXPECT_TRUE (samePixels (drawn, sliderFrame (c.style, c.expectedFrame, c.frameCount)));

        // Rejecting both neighbours proves that the index is exact and that the comparison can
        // tell adjacent frames apart. At either end of the strip the neighbour that does not exist
        // is skipped.
        for (const auto neighbour : { c.expectedFrame - 1, c.expectedFrame + 1 })
        {
            if (juce::isPositiveAndBelow (neighbour, c.frameCount))
            {
                EXPECT_FALSE (samePixels (drawn, sliderFrame (c.style, neighbour, c.frameCount)));
            }
        }
    }
}

TEST (SliderLAFFrames, ImageSizeCentresTheFrameOnlyWhenGivenGeometry)
{
    struct Size
    {
        float imageWidth, imageHeight, centreX, centreY;
    };

    struct Case
    {
        const char* what;
        // Applied in order to one look-and-feel, so a row can show what an earlier call leaves
        // behind.
        std::vector<Size> calls;
        // A 62-pixel square about the box centre (62, 75) starts at (31, 44). Fractions 0.25 and
        // 0.6 move the centre to (31, 90), so a 124-pixel square starts at (-31, 28).
        juce::Rectangle<float> expected;
    };

    // a 124 x 150 knob with square frames
    const Case cases[] = {
        { "no optional values: top-left, box width", { { 0, 0, 0, 0 } }, { 0, 0, 124, 124 } },
        { "half width, centred in the box", { { 62, 0, 0, 0 } }, { 31, 44, 62, 62 } },
        { "centre as fractions of the box", { { 0, 0, 0.25f, 0.6f } }, { -31, 28, 124, 124 } },
        { "a height alone only centres", { { 0, 40, 0, 0 } }, { 0, 13, 124, 124 } },
        { "once centred, always centred", { { 62, 0, 0, 0 }, { 0, 0, 0, 0 } }, { 0, 13, 124, 124 } },
    };

    const auto frame = sliderFrame (2, 0, 121);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrawnKnob knob (2, false, 124, 150);
        knob.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

        for (const auto& size : c.calls)
            knob.laf.setImageSize (124.0f, 150.0f, size.imageWidth, size.imageHeight, size.centreX, size.centreY);

        // With the label off, the whole 124 x 150 picture can be compared with the frame alone.
        knob.laf.setShowValueLabel (false);
        EXPECT_TRUE (samePixels (render (knob.slider), EditorTest::drawnInto (124, 150, frame, c.expected)));
    }
}

TEST (SliderLAFFrames, OnlyTheSelectorKeepsItsImagesOutsideTheme1)
{
    struct Case
    {
        int style;
        int theme;
        bool draws;
    };

    // Style 0 stays blank even in theme 1, so the theme alone does not make a style draw.
    const Case cases[] = {
        { 1, 0, true },
        { 2, 0, false },
        { 4, 0, false },
        { 7, 0, false },
        { 8, 0, false },
        { 9, 0, false },
        { 9, 1, true },
        { 2, 1, true },
        { 0, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + std::to_string (c.style) + ", theme " + std::to_string (c.theme));
        DrawnKnob knob (c.style, c.style == 1, 124, 150);
        knob.laf.setTheme (c.theme);
        EXPECT_EQ (! isBlank (knob.drawnFrameArea (150)), c.draws);
    }
}
