/*
 * Sets up buttons and knobs with their own look-and-feel for drawing tests, and cuts single frames
 * out of the artwork strips to compare them with. Each helper struct owns its look-and-feel and
 * its control, connects them in the constructor and disconnects them in the destructor.
 */
#include "editor/DrawnControls.h"

#include "editor/controls/Artwork.h"

namespace EditorTest
{
namespace
{
    const char* sliderStripOf (int style)
    {
        switch (style)
        {
            case 1:
                return "slider_1_png";
            case 4:
                return "slider_4_png";
            case 8:
                return "slider_8_png";
            case 9:
                return "button_28_png";
            // Any style not named above draws from the shared knob strip.
            default:
                return "slider_knob_png";
        }
    }
} // namespace

juce::Image buttonFrame (int style, int index, int frameCount)
{
    const auto strip = Artwork::image (("button_" + juce::String (style) + "_png").toRawUTF8());
    // Whole-number division: rows left over at the strip's end belong to no frame. The frame count
    // must not be 0.
    const auto frameHeight = strip.getHeight() / frameCount;
    return strip.getClippedImage ({ 0, index * frameHeight, strip.getWidth(), frameHeight });
}

juce::Image sliderFrame (int style, int index, int frameCount)
{
    const auto strip = Artwork::image (sliderStripOf (style));
    const auto frameHeight = (float) strip.getHeight() / (float) frameCount;
    // The height stays fractional until the last step, so the starts do not drift: 10 frames in
    // 125 rows are 12.5 each, and frame 3 starts at row 37, where whole heights would give 36.
    return strip.getClippedImage ({ 0, (int) ((float) index * frameHeight), strip.getWidth(), (int) frameHeight });
}

//==============================================================================
DrawnButton::DrawnButton (int style, bool momentary, int width, int height)
    : laf (style, false, momentary)
{
    button.setLookAndFeel (&laf);
    button.setClickingTogglesState (true);
    button.setSize (width, height);
}

DrawnButton::~DrawnButton()
{
    // The control only points at the look-and-feel, so it lets go before either is destroyed.
    button.setLookAndFeel (nullptr);
}

void DrawnButton::fitImage()
{
    // The constructor does not do this, unlike the knob's, and it must be repeated if the button's
    // size changes.
    laf.setImageSize ((float) button.getWidth(), (float) button.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
}

juce::Image DrawnButton::drawn (bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
    return render (button);
}

//==============================================================================
DrawnKnob::DrawnKnob (int style, bool switchMode, int width, int height, int panelWidth)
    : laf (style, switchMode)
    , slider ("knob")
{
    panel.setSize (panelWidth, height + 20);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&laf);
    slider.setBounds (0, 0, width, height);
    panel.addAndMakeVisible (slider);
    // The size is passed on once; resizing the slider later does not update it.
    laf.setImageSize ((float) width, (float) height, 0.0f, 0.0f, 0.0f, 0.0f);
}

DrawnKnob::~DrawnKnob()
{
    slider.setLookAndFeel (nullptr);
}

juce::Image DrawnKnob::drawnFrameArea (int frameHeight)
{
    return render (slider).getClippedImage ({ 0, 0, slider.getWidth(), frameHeight });
}

juce::Label* DrawnKnob::valueLabel() const
{
    // A juce::Slider keeps its text box as a child Label, which it owns and may replace, so the
    // pointer should not be kept.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}
} // namespace EditorTest
