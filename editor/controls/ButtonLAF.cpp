#include "editor/controls/ButtonLAF.h"

#include "editor/controls/Artwork.h"

namespace LAFs
{
namespace
{
    struct ButtonStrip
    {
        int style;
        const char* resourceName;
        // Divides the strip's height in cutFrames(), so it must be above zero.
        int frameCount;
    };

    // Frames are stacked top to bottom, frame 0 = off. The copy button carries two pairs.
    constexpr ButtonStrip buttonStrips[] = {
        { 2, "button_2_png", 2 },
        { 3, "button_3_png", 2 },
        { 4, "button_4_png", 2 },
        { 6, "button_6_png", 2 },
        { 7, "button_7_png", 2 },
        { 8, "button_8_png", 4 },
        { 9, "button_9_png", 2 },
        { 14, "button_14_png", 2 },
        { 15, "button_15_png", 2 },
        { 16, "button_16_png", 2 },
        { 25, "button_25_png", 2 },
        { 27, "button_27_png", 2 },
        { 28, "button_28_png", 2 },
    };

    constexpr int subSwitchStyle = 25;
    constexpr int copyButtonStyle = 8;
    constexpr int textButtonStyle = 29;

    // The result points into the constant table and stays valid; a style without an entry, such as
    // 29, gives null.
    const ButtonStrip* findStrip (int style)
    {
        for (const auto& entry : buttonStrips)
            if (entry.style == style)
                return &entry;

        return nullptr;
    }
} // namespace

//==============================================================================
ButtonLAF::ButtonLAF (int styleToUse, bool, bool isMomentary)
    : style (styleToUse)
    , momentary (isMomentary)
{
    // themeFlag already holds its default of 1 here, so the Sub switch gets its strip too.
    loadImages (style);
}

ButtonLAF::~ButtonLAF()
{
    // Owners destroy the button first; should one outlive us, it must not call us afterwards.
    if (auto* b = button.getComponent())
    {
        b->removeMouseListener (this);
        b->removeListener (this);
    }
}

//==============================================================================
void ButtonLAF::loadImages (int styleToLoad)
{
    const auto* entry = findStrip (styleToLoad);

    // The Sub switch has no image set for the other theme and keeps the one it has.
    if (entry != nullptr && (styleToLoad != subSwitchStyle || themeFlag == 1))
    {
        stripName = entry->resourceName;
        frameCount = entry->frameCount;
    }

    cutFrames();
    selectFrames (0, 1);
}

void ButtonLAF::setTheme (int flag)
{
    // Stored first, because loadImages() reads it to decide about the Sub switch.
    themeFlag = flag;
    loadImages (style);
}

void ButtonLAF::restyle (bool secondPair)
{
    if (style != copyButtonStyle)
        return;

    cutFrames();

    if (secondPair)
        selectFrames (2, 3);
    else
        selectFrames (0, 1);
}

void ButtonLAF::setImageSize (float newWidth,
                              float newHeight,
                              float newImageWidth,
                              float newImageHeight,
                              float newCentreX,
                              float newCentreY)
{
    width = newWidth;
    height = newHeight;
    // A box 40 wide and 20 high with no centre given gets (20, 10); with no frame width either,
    // the frame fills the box from (0, 0).
    centreX = newCentreX > 0.0f ? newCentreX : width * 0.5f;
    centreY = newCentreY > 0.0f ? newCentreY : height * 0.5f;

    // The frame height is taken only together with a frame width.
    if (newImageWidth > 0.0f)
    {
        imageWidth = newImageWidth;
        imageHeight = newImageHeight;
    }
    else
    {
        imageWidth = width;
        imageHeight = height;
    }

    needsBinding = true;
}

//==============================================================================
void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    if (needsBinding)
        bindTo (toggle);

    imageArea = { centreX - imageWidth / 2.0f, centreY - imageHeight / 2.0f, imageWidth, imageHeight };

    if (style == textButtonStyle)
        drawTextButton (g, toggle);

    const auto on = toggle.getToggleState();
    const auto& image = on ? onImage : offImage;

    if (image.isNull() || g.isClipEmpty())
        return;

    g.drawImage ((on ? shownOn : shownOff).of (image), imageArea, juce::RectanglePlacement::stretchToFit);
}

void ButtonLAF::mouseUp (const juce::MouseEvent&)
{
    // The button's own mouseUp has run already, so the click has toggled it on and notified.
    if (momentary)
        startTimer (momentaryTimerId, momentaryDelayMs);
}

void ButtonLAF::timerCallback (int timerId)
{
    if (timerId != momentaryTimerId)
        return;

    // The pointer turns null when the button is deleted, which can happen while the delay is
    // running.
    if (button != nullptr)
        button->setToggleState (false, juce::dontSendNotification);

    // A MultiTimer keeps firing until stopped, and one reset per release is wanted.
    stopTimer (momentaryTimerId);
}

//==============================================================================
void ButtonLAF::bindTo (juce::ToggleButton& toggle)
{
    button = &toggle;
    // Binding the same button again after a resize adds nothing twice, as both lists ignore a
    // listener they already hold. The true argument includes events from the button's child
    // components.
    toggle.addMouseListener (this, true);
    toggle.addListener (this);
    needsBinding = false;
}

void ButtonLAF::cutFrames()
{
    frames.clearQuick();

    if (stripName != nullptr)
        frames = Artwork::frames (stripName, frameCount);
}

void ButtonLAF::selectFrames (int offIndex, int onIndex)
{
    // juce::Array answers an empty image for a missing frame
    offImage = frames[offIndex];
    onImage = frames[onIndex];
}

void ButtonLAF::drawTextButton (juce::Graphics& g, juce::ToggleButton& toggle) const
{
    // Font and corners follow the box height: 50 gives a font of 40 and a radius of 15.
    g.setFont (juce::Font (0.8f * height, juce::Font::plain));

    g.setColour (juce::Colour (0xE6D3D3D3));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 0.3f * height);

    // isEnabled() is false also when a parent is disabled
    g.setColour (juce::Colour (toggle.isEnabled() ? 0xFF000000 : 0x66000000));
    // The text keeps about 2.5 percent of the width free on each side and may take two lines.
    g.drawFittedText (toggle.getButtonText(),
                      { (int) (0.025f * width), 0, (int) (0.95f * width), (int) height },
                      juce::Justification::centred,
                      2);

    g.setColour (juce::Colour (0xFF000000));
    g.drawRect (0, 0, toggle.getWidth(), toggle.getHeight(), 1);
}
} // namespace LAFs
