#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorTestSupport.h"
#include "editor/controls/ButtonLAF.h"
#include "editor/controls/MSlider.h"
#include "editor/controls/MToggleButton.h"
#include "editor/controls/SliderLAF.h"

/** Controls set up as the panels set them up, each drawn by its own look-and-feel. */
namespace EditorTest
{
/** Frame i of a button style's strip, cut as the strip's frame layout says. */
juce::Image buttonFrame (int style, int index, int frameCount);

/** Frame i of a slider style's strip. */
juce::Image sliderFrame (int style, int index, int frameCount);

/** A toggle button drawn by its own ButtonLAF. */
struct DrawnButton
{
    DrawnButton (int style, bool momentary = false, int width = 60, int height = 40);
    ~DrawnButton();

    /** setImageSize with the button's size and no optional values, as every owner does. */
    void fitImage();

    /** The button drawn in the given toggle state. */
    juce::Image drawn (bool on);

    LAFs::ButtonLAF laf;
    MToggleButton button;
};

/** A rotary MSlider drawn by its own SliderLAF, inside a panel (285 wide by default). */
struct DrawnKnob
{
    DrawnKnob (int style, bool switchMode, int width, int height, int panelWidth = 285);
    ~DrawnKnob();

    /** The top part of the slider, where the frame is drawn. */
    juce::Image drawnFrameArea (int frameHeight);

    /** The slider's text box, if it has one. */
    juce::Label* valueLabel() const;

    LAFs::SliderLAF laf;
    juce::Component panel;
    MSlider slider;
};
} // namespace EditorTest
