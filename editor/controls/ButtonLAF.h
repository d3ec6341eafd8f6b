#pragma once

#include "editor/controls/PlainFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
/** Draws a switch or push button as one frame of an embedded film strip, chosen by a style
    number; style 29 draws a text button and styles without a strip draw nothing.

    Each button gets its own instance, which must outlive the button (declare it first). The
    owner sets it with setLookAndFeel() and calls setImageSize() from its resized(). A momentary
    instance puts its button back to off 300 ms after the last mouse release, without a second
    notification. The Component base is never shown: it only listens to the button's mouse.
*/
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Button::Listener
{
public:
    //==============================================================================
    /** Loads the strip of the style at once. The second argument has no effect. */
    ButtonLAF (int style, bool, bool momentary);
    ~ButtonLAF() override;

    //==============================================================================
    /** Loads the strip of the style and cuts it into frames. A style without a strip (or the
        Sub switch while the theme is not 1) keeps the strip it has.
    */
    void loadImages (int styleToLoad);

    /** Sets the editor's theme (only the Sub switch depends on it) and reloads the images. */
    void setTheme (int flag);

    /** For the copy button only: draws the frame pair of slot B when true, of slot A when false. */
    void restyle (bool secondPair);

    /** Sets the drawing box in the button's pixels. A frame size with a zero or negative width
        means the whole box; a zero or negative centre coordinate means the middle of the box.
    */
    void setImageSize (float newWidth,
                       float newHeight,
                       float newImageWidth,
                       float newImageHeight,
                       float newCentreX,
                       float newCentreY);

    //==============================================================================
    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override {}

    /** The timer that puts a momentary button back to off, and its delay. */
    static constexpr int momentaryTimerId = 3;
    static constexpr int momentaryDelayMs = 300;

private:
    //==============================================================================
    void bindTo (juce::ToggleButton&);
    void cutFrames();
    void selectFrames (int offIndex, int onIndex);
    void drawTextButton (juce::Graphics&, juce::ToggleButton&) const;

    // what to draw
    const int style;
    const bool momentary;
    int themeFlag = 1;
    int frameCount = 2;
    const char* stripName = nullptr;
    juce::Array<juce::Image> frames;
    juce::Image offImage, onImage;
    PlainFrame shownOff, shownOn;

    // where to draw it
    float width = 90.0f, height = 90.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    juce::Rectangle<float> imageArea;

    // the button drawn, recorded at the first paint after construction or setImageSize()
    juce::Component::SafePointer<juce::Button> button;
    bool needsBinding = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
};
} // namespace LAFs
