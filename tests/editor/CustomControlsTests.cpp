/*
 * Checks that MSlider and MToggleButton take mouse hits only inside a rectangle given as fractions
 * of their size, and that MSlider paints like a plain juce::Slider minus the outline of the bar
 * styles. The hit tests first ask hitTest about single points, then lay a slider over a toggle
 * button and click the part the slider gives up. The paint test gives both kinds of slider the
 * same settings and compares their pixels.
 */
#include <gtest/gtest.h>

#include "editor/EditorTestSupport.h"
#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"

TEST (HitRectangle, LeftAndTopEdgesHitRightAndBottomEdgesDoNot)
{
    struct Case
    {
        int x, y;
        bool hits;
    };

    // a 200 x 100 control with the rectangle (0.25, 0.1, 0.5, 0.6): x 50 ... 150, y 10 ... 70
    const Case cases[] = {
        { 50, 10, true },
        { 149, 69, true },
        { 150, 40, false },
        { 100, 70, false },
        { 49, 40, false },
        { 100, 9, false },
        { 100, 40, true },
    };

    MSlider slider ("s");
    MToggleButton button ("b");
    slider.setSize (200, 100);
    button.setSize (200, 100);
    // The slider honours its rectangle in this mode. The button gets no mode here and honours its
    // own rectangle regardless.
    slider.hitMode = 1;

    for (auto* hitX : { &slider.hitX, &button.hitX })
        *hitX = 0.25f;
    slider.hitY = button.hitY = 0.1f;
    slider.hitWidth = button.hitWidth = 0.5f;
    slider.hitHeight = button.hitHeight = 0.6f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.x) + ", " + std::to_string (c.y));
        EXPECT_EQ (slider.hitTest (c.x, c.y), c.hits);
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hits);
    }

    // In mode 0 the rectangle set above stays in place but is ignored, so even (49, 40) and (150,
    // 40), just left and right of it, hit.
    slider.hitMode = 0;
    for (const auto& c : cases)
        EXPECT_TRUE (slider.hitTest (c.x, c.y));
}

TEST (HitRectangle, DefaultsCoverTheWholeControl)
{
    // The hit fields are left alone here, so this pins their initial values. The constructor
    // argument becomes the component name, while the button's text stays empty.
    MSlider slider ("vt_mrvolt_mix_sldr");
    MToggleButton button ("vt_mrvolt_bypass_btn");
    slider.setSize (62, 75);
    button.setSize (24, 21);

    EXPECT_EQ (slider.getName(), "vt_mrvolt_mix_sldr");
    EXPECT_EQ (button.getName(), "vt_mrvolt_bypass_btn");
    EXPECT_TRUE (button.getButtonText().isEmpty());

    // the value label area at the bottom belongs to the slider
    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (61, 74), juce::Point<int> (30, 70) })
        EXPECT_TRUE (slider.hitTest (p.x, p.y));

    for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (23, 20) })
        EXPECT_TRUE (button.hitTest (p.x, p.y));
}

TEST (HitRectangle, ClickBelowTheRatioKnobsHitAreaReachesTheComponentBeneath)
{
    // ratio at the reference size: 211 x 43 pixels, hit in its upper 60 %
    juce::Component panel;
    juce::ToggleButton beneath;
    MSlider ratio ("vt_mrvolt_ratio_sldr");
    panel.setSize (285, 100);
    beneath.setBounds (0, 0, 285, 100);
    ratio.setBounds (10, 20, 211, 43);
    ratio.setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    ratio.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    ratio.setRange (0.0, 6.0, 1.0);
    ratio.hitMode = 1;
    ratio.hitHeight = 0.6f;
    // The order matters: the slider is added last and so lies in front, and the button gets the
    // mouse only where the slider's hitTest refuses the point.
    panel.addAndMakeVisible (beneath);
    panel.addAndMakeVisible (ratio);

    EditorTest::OnScreen screen (panel);

    // 0.6 x 43 = 25.8 pixels from the knob's top
    EXPECT_EQ (panel.getComponentAt (50, 20 + 25), &ratio);
    EXPECT_EQ (panel.getComponentAt (50, 20 + 26), &beneath);

    // Row 55 is 35 pixels below the knob's top: within its 43 pixels of height, but past the 25.8
    // that hit. So the button toggles and the slider keeps the 0 it started with.
    screen.click ({ 50.0f, 55.0f });
    EXPECT_TRUE (beneath.getToggleState());
    EXPECT_EQ (ratio.getValue(), 0.0);
}

TEST (MSliderPaint, DrawsThroughItsLookAndFeelWithoutTheBarOutline)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        bool frameworkOutlines;
    };

    const Case cases[] = {
        { juce::Slider::LinearBar, true },
        { juce::Slider::LinearBarVertical, true },
        { juce::Slider::LinearHorizontal, false },
    };

    const auto outline = juce::Colour (0xFFFF0000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.style);
        juce::Slider plain;
        MSlider ours ("s");

        // The cast gives both pointers the same type, without which the braced list could not be
        // looped over.
        for (auto* s : { &plain, static_cast<juce::Slider*> (&ours) })
        {
            s->setSliderStyle (c.style);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            s->setRange (0.0, 1.0);
            s->setValue (0.6, juce::dontSendNotification);
            s->setColour (juce::Slider::textBoxOutlineColourId, outline);
            s->setBounds (0, 0, 120, 40);
        }

        const auto framework = EditorTest::render (plain);
        const auto drawn = EditorTest::render (ours);
        const juce::Image::BitmapData frameworkPixels (framework, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData drawnPixels (drawn, juce::Image::BitmapData::readOnly);

        // (0, 20) lies on the left edge, halfway down the 40 pixels of height, where an outline
        // one pixel wide has to show.
        EXPECT_EQ (frameworkPixels.getPixelColour (0, 20) == outline, c.frameworkOutlines);
        EXPECT_NE (drawnPixels.getPixelColour (0, 20), outline);

        // inside the edges both look the same
        EXPECT_TRUE (EditorTest::samePixels (framework.getClippedImage ({ 1, 1, 118, 38 }).createCopy(),
                                             drawn.getClippedImage ({ 1, 1, 118, 38 }).createCopy()));
    }
}
