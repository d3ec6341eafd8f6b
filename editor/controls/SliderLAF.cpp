#include "editor/controls/SliderLAF.h"

#include "editor/controls/Artwork.h"

namespace LAFs
{
namespace
{
    struct SliderStrip
    {
        int style;
        const char* resourceName;
        // Kept as a float because it divides the strip height and scales the slider position
        // without casts.
        float frameCount;
        bool onlyInTheme1;
    };

    // Frames are stacked top to bottom. The five turning knobs share one strip; style 9 reuses
    // the Hammer switch's strip.
    constexpr SliderStrip sliderStrips[] = {
        { 1, "slider_1_png", 3.0f, false },
        { 2, "slider_knob_png", 121.0f, true },
        { 3, "slider_knob_png", 121.0f, true },
        { 4, "slider_4_png", 7.0f, true },
        { 5, "slider_knob_png", 121.0f, true },
        { 6, "slider_knob_png", 121.0f, true },
        { 7, "slider_knob_png", 121.0f, true },
        { 8, "slider_8_png", 10.0f, true },
        { 9, "button_28_png", 3.0f, true },
    };

    // Has no entry in sliderStrips; the label and mouse code tests for it and leaves such a slider
    // alone.
    constexpr int noImageStyle = 0;
    constexpr int typeSelectorStyle = 1;
    constexpr int typeSelectorSteps = 3;

    // value-label fade
    constexpr int fadeInIntervalMs = 25;
    constexpr int fadeOutIntervalMs = 50;
    constexpr int fadeDelayMs = 1000;
    // Added per tick: from clear to opaque takes 1 / 0.2 = 5 ticks of 25 ms, about 125 ms. Fading
    // out takes about ten ticks of 50 ms, half a second.
    constexpr float fadeInStep = 0.2f;
    constexpr float fadeOutStep = 0.1f;
    constexpr float editableAlpha = 0.01f;

    const SliderStrip* findStrip (int style)
    {
        for (const auto& entry : sliderStrips)
            if (entry.style == style)
                return &entry;

        return nullptr;
    }
} // namespace

//==============================================================================
SliderLAF::SliderLAF (int styleToUse, bool isSwitch)
    : style (styleToUse)
    , switchMode (isSwitch)
{
    // themeFlag already holds its initial 1 here, so strips limited to theme 1 load at
    // construction.
    loadImages (style);
}

SliderLAF::~SliderLAF()
{
    // Owners destroy the slider first; should one outlive us, it must not call us afterwards.
    if (auto* s = slider.getComponent())
    {
        s->removeListener (this);
        s->removeMouseListener (this);
        s->removeKeyListener (this);

        // The callback captures this, so it has to go too. bindTo sets it in switch mode only; on
        // a knob it is not ours to clear.
        if (switchMode)
            s->onDragStart = {};
    }
}

//==============================================================================
void SliderLAF::loadImages (int styleToLoad)
{
    frames.clearQuick();

    if (const auto* entry = findStrip (styleToLoad); entry != nullptr && (! entry->onlyInTheme1 || themeFlag == 1))
    {
        frameCount = entry->frameCount;
        frames = Artwork::frames (entry->resourceName, (int) frameCount);
    }

    if (styleToLoad == typeSelectorStyle && switchMode)
        stepCount = typeSelectorSteps;
}

void SliderLAF::setTheme (int flag)
{
    // Must be stored before the reload, which reads it to decide whether the strip may be used.
    themeFlag = flag;
    loadImages (style);
}

void SliderLAF::setImageSize (float newWidth,
                              float newHeight,
                              float newImageWidth,
                              float newImageHeight,
                              float newCentreX,
                              float newCentreY)
{
    width = newWidth;
    height = newHeight;
    // A fraction of the box becomes pixels: 0.25 of a width of 90 is 22.5. Zero or a negative
    // value falls back to the middle, 45.
    centreX = (newCentreX > 0.0f ? newCentreX : 0.5f) * width;
    centreY = (newCentreY > 0.0f ? newCentreY : 0.5f) * height;
    imageWidth = newImageWidth > 0.0f ? newImageWidth : width;
    imageHeight = newImageHeight > 0.0f ? newImageHeight : height;

    // One positive value among the four is enough to have the frame centred, so giving just an
    // image width centres it in the middle of the box. Once set, the flag stays set for later
    // calls.
    if (newImageWidth > 0.0f || newImageHeight > 0.0f || newCentreX > 0.0f || newCentreY > 0.0f)
        customGeometry = true;

    needsBinding = true;
}

void SliderLAF::setShowValueLabel (bool show)
{
    showValueLabel = show;
    needsBinding = true;

    // Before the first paint there is no slider to change; bindTo applies the stored setting then.
    if (slider == nullptr || style == noImageStyle)
        return;

    if (show)
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) width, (int) (height * 0.01f));
    else
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
}

//==============================================================================
void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float, juce::Slider& s)
{
    if (needsBinding)
        bindTo (s);

    const auto firstFrame = frames[0];
    const auto areaHeight = firstFrame.isValid() ? (float) firstFrame.getHeight() / (float) firstFrame.getWidth() * imageWidth
                                                 : 0.0f;
    imageArea = { 0.0f, 0.0f, imageWidth, areaHeight };

    if (customGeometry)
        imageArea.setCentre (centreX, centreY);

    const auto index = frameIndexFor (s, sliderPos);

    if (! juce::isPositiveAndBelow (index, frames.size()))
        return;

    const auto& frame = frames.getReference (index);

    if (frame.isNull() || g.isClipEmpty())
        return;

    g.drawImage (shownFrame.of (frame), imageArea, juce::RectanglePlacement::stretchToFit);
}

juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s)
{
    // Called on V2 by name, which passes over V4's own override. The slider owns the label
    // returned; valueLabel only follows the newest one.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (s);
    valueLabel = label;

    label->setJustificationType (juce::Justification::centred);
    label->setFont (valueFont);
    label->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFFFFFFF));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x33000000));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    return label;
}

// Sizes the text box from the parent's width, so labels match across sliders of one parent. With a
// parent 500 wide and a slider of 90 by 90, the box is 100 by 30 at x = 45 - 50 = -5 and y = 75 -
// 15 = 60, and the font is 24 high. Also updates valueFont, which createSliderTextBox and the text
// editor use.
juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& s)
{
    const auto parentWidth = (float) s.getParentWidth();
    const auto boxHeight = (int) (parentWidth * 0.06f);
    const auto boxWidth = (int) (parentWidth * 0.2f);

    // centred horizontally, ending at the slider's bottom edge
    const juce::Rectangle<int> textBox { (int) ((float) s.getWidth() * 0.5f) - boxWidth / 2,
                                         (int) ((float) s.getHeight() - (float) boxHeight * 0.5f) - boxHeight / 2,
                                         boxWidth,
                                         boxHeight };

    valueFont.setHeight ((float) boxHeight * 0.8f);
    textBoxArea = textBox;

    juce::Slider::SliderLayout layout;
    // Left empty because drawRotarySlider ignores the bounds it is passed and works from the sizes
    // given to setImageSize.
    layout.sliderBounds = {};
    layout.textBoxBounds = textBox;
    return layout;
}

void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
{
    editor.setJustification (juce::Justification::centred);

    const auto font = juce::Font (valueFont.getHeight()).withHorizontalScale (valueFont.getHorizontalScale());

    // applying a font repaints the editor, so only apply a changed one
    if (editor.getFont() != font)
        editor.applyFontToAllText (font);
}

//==============================================================================
void SliderLAF::mouseEnter (const juce::MouseEvent&)
{
    if (fadeIsActive())
        startFadeIn();
}

void SliderLAF::mouseMove (const juce::MouseEvent&)
{
    // Restarting a running timer would begin its interval anew, so quick mouse moves could hold
    // the fade back.
    if (fadeIsActive() && ! isTimerRunning (fadeInTimer))
        startFadeIn();
}

void SliderLAF::mouseExit (const juce::MouseEvent&)
{
    // Each exit starts the full second again. Leaving the knob for its label counts as an exit as
    // well; the timer's own check then keeps the label up.
    if (fadeIsActive())
        startTimer (fadeDelayTimer, fadeDelayMs);
}

void SliderLAF::mouseDown (const juce::MouseEvent& e)
{
    if (slider == nullptr || style == noImageStyle)
        return;

    setFineDragMode (e);

    if (switchMode)
        stepSwitch (e);
}

void SliderLAF::timerCallback (int timerId)
{
    // The label can be removed or replaced in the middle of a fade. This check stops the timer and
    // guards the dereferences below.
    if (! fadeIsActive())
    {
        stopTimer (timerId);
        return;
    }

    auto& label = *valueLabel;
    const auto alpha = label.getAlpha();

    // the label takes clicks only while it can be seen (as of this tick)
    label.setEditable (alpha >= editableAlpha, false, false);

    switch (timerId)
    {
        case fadeInTimer:
            // setAlpha limits the value to 0 to 1, so the end test is reached even when a step
            // overshoots.
            label.setAlpha (alpha + fadeInStep);

            if (label.getAlpha() >= 1.0f)
                stopTimer (fadeInTimer);

            break;

        case fadeDelayTimer:
            // The slider's own test leaves out its children, so the label is asked separately.
            // While one of these holds, the timer keeps running and asks again a second later.
            if (! slider->isMouseOverOrDragging() && ! label.isMouseOverOrDragging() && ! label.isBeingEdited())
            {
                stopTimer (fadeDelayTimer);
                startTimer (fadeOutTimer, fadeOutIntervalMs);
            }

            break;

        case fadeOutTimer:
            label.setAlpha (alpha - fadeOutStep);

            if (label.getAlpha() <= 0.0f)
            {
                stopTimer (fadeOutTimer);
                // True discards text that was typed but not confirmed.
                label.hideEditor (true);
            }

            break;

        default:
            break;
    }
}

bool SliderLAF::keyPressed (const juce::KeyPress&, juce::Component*)
{
    juce::ModifierKeys::getCurrentModifiersRealtime();
    // False lets the key travel on to its usual receivers.
    return false;
}

//==============================================================================
void SliderLAF::bindTo (juce::Slider& s)
{
    // Called for its side effect: valueFont needs its height before setTextBoxStyle below can have
    // a label built with it.
    getSliderLayout (s);

    slider = &s;
    // Binding again is harmless, as JUCE does not add a listener twice. Passing true below
    // includes the children, so events over the label arrive too.
    s.addListener (this);
    s.addMouseListener (this, true);
    s.addKeyListener (this);

    // the real position and size of the text box come from getSliderLayout()
    if (! switchMode)
        s.setTextBoxStyle (showValueLabel ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox,
                           false,
                           (int) width,
                           (int) (height * 0.01f));

    if (switchMode)
    {
        // from the first press on only clicks step the switch: no dragging, no wheel
        s.onDragStart = [this]
        {
            if (slider != nullptr && style != noImageStyle)
                slider->setEnabled (false);
        };

        if (valueLabel != nullptr && showValueLabel)
            valueLabel->setVisible (false);
    }

    // Comes after setTextBoxStyle, which may have created a new, opaque label.
    if (valueLabel != nullptr && showValueLabel)
        valueLabel->setAlpha (0.0f);

    needsBinding = false;
}

int SliderLAF::frameIndexFor (const juce::Slider& s, float sliderPos) const
{
    if (switchMode)
        return (int) s.getValue();

    // Position 0 gives the first frame and 1 the last: with 121 frames, 0.51 gives 120 * 0.51 =
    // 61.2, so frame 61.
    return (int) std::round ((frameCount - 1.0f) * sliderPos);
}

bool SliderLAF::fadeIsActive() const
{
    return slider != nullptr && style != noImageStyle && valueLabel != nullptr && showValueLabel;
}

void SliderLAF::startFadeIn()
{
    // Otherwise both timers would pull the alpha in opposite directions. The fade continues from
    // the current alpha.
    stopTimer (fadeOutTimer);
    startTimer (fadeInTimer, fadeInIntervalMs);
}

void SliderLAF::stepSwitch (const juce::MouseEvent& e)
{
    const auto current = (int) slider->getValue();
    auto next = current;

    // With 3 steps, left clicks go 0, 1, 2, 0 and right clicks 0, 2, 1, 0.
    if (e.mods.isLeftButtonDown())
        next = current + 1 >= stepCount ? 0 : current + 1;
    else if (e.mods.isRightButtonDown())
        next = current - 1 < 0 ? stepCount - 1 : current - 1;
    else
        return;

    // Also works on a disabled slider, which a switch is after its first press.
    slider->setValue (next, juce::sendNotification);
}

void SliderLAF::setFineDragMode (const juce::MouseEvent& e)
{
    // Absolute dragging stays the normal mode; the swap key (Ctrl, or the right button
    // itself) gives fine velocity dragging.
    if (e.mods.isLeftButtonDown())
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
    else if (e.mods.isRightButtonDown())
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);
}
} // namespace LAFs
