#include "editor/controls/CustomMeter.h"

#include "editor/controls/Artwork.h"
#include "editor/controls/FrameDifference.h"
#include "editor/controls/MeterScale.h"
#include "editor/controls/MeterText.h"

namespace meters
{
namespace
{
    constexpr float smallestReduction = 0.001f;
    constexpr float bypassedOpacity = 0.4f;

    // A rise is shown at once (more steps than the ramp has); a fall moves 40 of its 220 steps a
    // poll, and one more after it.
    constexpr int riseSteps = 300;
    constexpr int fallSteps = 40;
} // namespace

CustomMeter::CustomMeter (std::function<float()> level, float skewToUse, std::function<bool()> bypassed)
    : levelSupplier (std::move (level))
    , bypassedSupplier (std::move (bypassed))
    , skew (skewToUse)
    , font (17.0f)
{
    // 0.005 s at 44100 Hz makes a ramp of 220 steps. The rate serves only to give that count:
    // poll() moves the ramp, not the audio.
    shown.reset (44100.0, (double) 0.005f);
    shown.setCurrentAndTargetValue (0.0f);
    text = MeterText::oneDecimal (textValue);

    loadImages();
    startTimer (pollTimer, pollIntervalMs);
}

CustomMeter::~CustomMeter()
{
    stopTimer (pollTimer);
    stopTimer (holdTimer);
}

//==============================================================================
void CustomMeter::loadImages()
{
    // The panel applies its theme after every preset load: the strip, cut already, has nothing
    // to do.
    if (themeFlag != 1 || ! frames.isEmpty())
        return;

    frames = Artwork::frames ("gr_lamps_png", frameCount);

    lampChanges.reset (frames.size());
    sizedFrames.prepare (frames, imageArea);

    repaint();
}

int CustomMeter::getLitLamps() const
{
    return bypassedSupplier() ? 0 : MeterScale::lampFrame (polledValue, skew);
}

//==============================================================================
void CustomMeter::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    imageArea = { 0.0f, 0.0f, w, h };
    textArea = { 0.84f * w, 0.0f, 0.16f * w, h };
    sizedFrames.prepare (frames, imageArea);

    // This call alters the horizontal scale to keep the width, so the fixed scale has to be set
    // after it.
    font.setHeightWithoutChangingWidth (0.6f * h);
    font.setHorizontalScale (0.8f);
}

void CustomMeter::timerCallback (int timerId)
{
    if (timerId == holdTimer)
    {
        stopTimer (holdTimer);
        released = true;
        return;
    }

    poll();
}

void CustomMeter::poll()
{
    polledValue = juce::jmax (levelSupplier(), smallestReduction);

    if (polledValue >= shown.getCurrentValue())
    {
        // An equal level also comes here and restarts the hold. After a drop from 6 to 2 dB the
        // number stays at 6 for the hold, then the first falling poll takes 41/220 of the gap and
        // gives about 5.25.
        shown.setTargetValue (polledValue);
        shown.skip (riseSteps);
        released = false;
        startTimer (holdTimer, holdMs);
    }
    else if (released)
    {
        shown.setTargetValue (polledValue);
        shown.skip (fallSteps);
    }

    // The repaint happens later, so the number it shows is the one after this step.
    shown.getNextValue();
    repaintChanges();
}

void CustomMeter::repaintChanges()
{
    const auto bypassed = bypassedSupplier();
    const auto frame = bypassed ? 0 : MeterScale::lampFrame (polledValue, skew);

    auto textChanged = false;

    if (shown.getCurrentValue() != textValue)
    {
        textValue = shown.getCurrentValue();
        auto newText = MeterText::oneDecimal (textValue);
        textChanged = newText != text;
        text = std::move (newText);
    }

    if (bypassed != paintedBypassed)
        repaint();
    else
    {
        if (frame != paintedFrame)
            lampChanges.repaint (*this, imageArea, frames, paintedFrame, frame);

        if (textChanged)
            repaint (textArea.getSmallestIntegerContainer());
    }

    // Recorded last, since the comparisons above need the old state.
    paintedBypassed = bypassed;
    paintedFrame = frame;
}

void CustomMeter::paint (juce::Graphics& g)
{
    const auto bypassed = bypassedSupplier();
    const auto index = bypassed ? 0 : MeterScale::lampFrame (polledValue, skew);

    g.setOpacity (1.0f);
    sizedFrames.draw (g, index);

    if (! g.clipRegionIntersects (textArea.getSmallestIntegerContainer()))
        return;

    g.setFont (font);
    g.setColour (juce::Colours::white);

    // Must follow setColour(), which would replace the opacity.
    if (bypassed)
        g.setOpacity (bypassedOpacity);

    g.drawText (text, textArea, juce::Justification::centred, true);
}
} // namespace meters
