#pragma once

#include "editor/controls/PlainFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
/** Draws a rotary control as one frame of an embedded film strip, chosen by a style number and
    picked from the slider's position (or, in switch mode, from its value).

    A value label below the knob fades in while the mouse is over the knob and fades out after it
    leaves; a click on it types a value. A switch steps forwards with the left button and
    backwards with the right one, wrapping around. Every mouse press also sets the fine-drag mode
    (Ctrl + left drag or right drag). Each slider gets its own instance, which must outlive the
    slider (declare it first). The Component base is never shown: it only listens to the slider.
*/
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    //==============================================================================
    /** Loads the strip of the style at once. */
    SliderLAF (int style, bool switchMode);
    ~SliderLAF() override;

    //==============================================================================
    /** Loads the strip of the style and cuts it into frames; without a strip (a style that has
        none, or a knob while the theme is not 1) every frame is empty and nothing is drawn.
    */
    void loadImages (int styleToLoad);

    /** Sets the editor's theme and reloads the images. */
    void setTheme (int flag);

    /** Sets the drawing box in the slider's pixels. The frame width, when positive, replaces
        the box width; the centre, when positive, is a fraction of the box and centres the frame
        (otherwise the frame sits at the top-left corner).
    */
    void setImageSize (float newWidth,
                       float newHeight,
                       float newImageWidth,
                       float newImageHeight,
                       float newCentreX,
                       float newCentreY);

    /** Shows or removes the value label below the knob. */
    void setShowValueLabel (bool show);

    /** True while the knob has a value label (read by the editor's Show Labels setting). */
    bool showValueLabel = true;

    //==============================================================================
    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void timerCallback (int timerId) override;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    void sliderValueChanged (juce::Slider*) override {}

    /** The value-label timers: fade in, fade out, and the delay before fading out. */
    enum FadeTimer
    {
        fadeInTimer = 0,
        fadeOutTimer = 1,
        fadeDelayTimer = 2
    };

private:
    //==============================================================================
    void bindTo (juce::Slider&);
    int frameIndexFor (const juce::Slider&, float sliderPos) const;
    bool fadeIsActive() const;
    void startFadeIn();
    void stepSwitch (const juce::MouseEvent&);
    void setFineDragMode (const juce::MouseEvent&);

    // what to draw
    const int style;
    const bool switchMode;
    int stepCount = 3;
    int themeFlag = 1;
    float frameCount = 100.0f;
    juce::Array<juce::Image> frames;
    PlainFrame shownFrame;

    // where to draw it
    float width = 90.0f, height = 90.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    bool customGeometry = false;
    juce::Rectangle<float> imageArea;

    // the value label
    juce::Font valueFont { 17.0f, juce::Font::plain };
    juce::Rectangle<int> textBoxArea;

    // recorded at the first paint after construction, setImageSize() or setShowValueLabel();
    // the slider owns the label and replaces it whenever its text box is rebuilt
    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Label> valueLabel;
    bool needsBinding = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
};
} // namespace LAFs
