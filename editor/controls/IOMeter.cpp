#include "editor/controls/IOMeter.h"

#include "editor/controls/Artwork.h"
#include "editor/controls/FrameDifference.h"
#include "editor/controls/MeterScale.h"
#include "editor/controls/MeterText.h"
#include "editor/controls/PixelCopy.h"
#include "engine/PluginProcessor.h"

namespace
{
// Positions in the layout are given on a grid of 482 by 256 and scaled to the real size.
constexpr float gridWidth = 482.0f;
constexpr float gridHeight = 256.0f;
constexpr float rmsOffsetDb = 3.0f;
constexpr float lowestLevel = -60.0f;
constexpr float highestLevel = 12.0f;
constexpr float hotLevel = -3.0f;

// A rise is shown at once (more steps than the ramp has); a fall moves 20 of its 220 steps a tick.
constexpr int riseSteps = 300;
constexpr int fallSteps = 20;

// how far past a changed dial area the meter's picture is brought up to date
constexpr int compositeMargin = 3;

} // namespace

IOMeter::IOMeter (PluginProcessor& p, Supplier inRms, Supplier inPeak, Supplier outRms, Supplier outPeak)
    : processor (p)
    , inputRms (std::move (inRms))
    , inputPeak (std::move (inPeak))
    , outputRms (std::move (outRms))
    , outputPeak (std::move (outPeak))
{
    // Each number has a hold timer of its own. timerCallback() finds the number by that id, so the
    // ids must differ from one another and from pollTimer.
    const std::tuple<HeldNumber*, int, int> numbers[] { { &inputRmsNumber, inputRmsHoldTimer, inputHoldMs },
                                                        { &outputRmsNumber, outputRmsHoldTimer, outputHoldMs },
                                                        { &inputPeakNumber, inputPeakHoldTimer, inputHoldMs },
                                                        { &outputPeakNumber, outputPeakHoldTimer, outputHoldMs } };

    for (const auto& [number, timer, holdMs] : numbers)
    {
        number->shown.reset (44100.0, (double) 0.005f);
        number->shown.setCurrentAndTargetValue (lowestLevel);
        number->holdTimer = timer;
        number->holdMs = holdMs;
    }

    inputRmsText = outputRmsText = inputPeakText = outputPeakText = MeterText::oneDecimal (lowestLevel);

    startTimer (pollTimer, pollIntervalMs);
    loadImages();

    // Times of 0.2 and 0.7 under the 44.1 kHz millisecond rule give coefficients of 0.49 and
    // 0.82 a step, and the detectors step once a poll (the input one twice): the needles swing
    // at the poll rate, whatever rate the audio runs at.
    for (auto* detector : { &inputDetector, &outputDetector })
    {
        detector->prepare ({ 44100.0, 1, 1 });
        detector->attackTime = (double) 0.2f;
        detector->releaseTime = (double) 0.7f;
        detector->updateCoefficients();
    }

    // At most one rectangle is ever put in: the changed dial area or the whole meter. With room
    // for it reserved, painting need not allocate for this list.
    stale.reserve (1);
    face = Artwork::image ("meter_face_png");
    bypassedFace = Artwork::image ("meter_face_bypassed_png");
    // The component has no size yet, so this makes no images and leaves the meter non-opaque;
    // resized() calls it again.
    drawFacesAtSize();
    // Starts from the current state, so that the first poll does not take an unchanged bypass for
    // a switch.
    paintedBypassed = processor.bypass.load() != 0.0f;
}

IOMeter::~IOMeter()
{
    stopTimer (pollTimer);

    for (const auto timer : { inputRmsHoldTimer, outputRmsHoldTimer, inputPeakHoldTimer, outputPeakHoldTimer })
        stopTimer (timer);
}

//==============================================================================
void IOMeter::loadImages()
{
    // The strips never change once cut: a theme applied again, as after every preset load,
    // has nothing to do.
    if (themeFlag != 1 || ! inputNeedleFrames.isEmpty())
        return;

    inputNeedleFrames = Artwork::frames ("meter_needle_png", needleFrameCount);
    outputNeedleFrames = Artwork::frames ("meter_needle_out_png", needleFrameCount);
    arcFrames = Artwork::frames ("meter_arc_png", needleFrameCount);
    inputLedFrames = Artwork::frames ("meter_led_png", ledFrameCount);
    outputLedFrames = inputLedFrames;

    for (auto* changes : { &inputNeedleChanges, &outputNeedleChanges, &arcChanges })
        changes->reset (needleFrameCount);

    ledChanges.reset (ledFrameCount);
    sizeFrames();
    compositeWhole = true;
    repaint();
}

// Needs the frames and the areas, which arrive separately, so both loadImages() and resized() call
// it.
void IOMeter::sizeFrames()
{
    arcSized.prepare (arcFrames, arcArea);
    outputNeedleSized.prepare (outputNeedleFrames, dialArea);
    inputNeedleSized.prepare (inputNeedleFrames, dialArea);
    inputLedSized.prepare (inputLedFrames, inputLedArea);
    outputLedSized.prepare (outputLedFrames, outputLedArea);
}

//==============================================================================
void IOMeter::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    dialArea = { w * 73.0f / gridWidth, h * 57.0f / gridHeight, w * 329.0f / gridWidth, h * 168.0f / gridHeight };
    arcArea = { w * 89.0f / gridWidth, h * 80.0f / gridHeight, w * 298.0f / gridWidth, h * 80.0f / gridHeight };
    inputLedArea = gridArea (27.0f, 45.0f, 26.0f, 180.0f);
    outputLedArea = gridArea (429.0f, 45.0f, 26.0f, 180.0f);

    inputRmsArea = gridCells (67, 191, 55, 20);
    outputRmsArea = gridCells (361, 191, 55, 20);
    inputPeakArea = gridCells (30, 25, 44, 22);
    outputPeakArea = gridCells (411, 25, 44, 22);

    drawFacesAtSize();
    sizeFrames();
    // The kept picture was composed for the old size and layout, so none of it can be used again.
    compositeWhole = true;

    font = juce::Font (14.0f);
    font.setHorizontalScale (0.8f);
    font.setHeight (0.08f * h);
    font.setBold (true);
}

void IOMeter::setBackdrop (const juce::Image& behind, const juce::Image& drawnFrom, juce::Rectangle<float> drawnInto)
{
    backdrop = behind;
    backdropSource = drawnFrom;
    backdropSourceArea = drawnInto;
    drawFacesAtSize();
    compositeWhole = true;
}

void IOMeter::drawFacesAtSize()
{
    // A backdrop counts only while it has exactly the meter's size. After a resize the old one is
    // ignored, and the meter is not opaque, until setBackdrop() brings one that fits.
    const auto behind = backdrop.isValid() && backdrop.getBounds() == getLocalBounds();

    // Stretched once per size, so that each repaint copies pixels instead of resampling them.
    for (auto [source, sized] : { std::pair { &face, &faceAtSize }, std::pair { &bypassedFace, &bypassedFaceAtSize } })
    {
        *sized = {};

        // The old image has been dropped by now, so a missing face or an empty size leaves an
        // invalid one, and the meter then does not become opaque.
        if (! source->isValid() || getWidth() <= 0 || getHeight() <= 0)
            continue;

        *sized = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (*sized);

        // The backdrop goes in first so that the see-through parts of the face show it; that is
        // what can make the result free of alpha.
        if (behind)
            g.drawImageAt (backdrop, 0, 0);

        g.drawImage (*source, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

        if (behind)
            *sized = PixelCopy::withoutAlphaIfOpaque (*sized);
    }

    const auto hasNoAlpha = [] (const juce::Image& image)
    { return image.isValid() && image.getFormat() == juce::Image::RGB; };

    // Opaque promises JUCE that paint() covers each pixel, and the components behind are then not
    // drawn here. Both faces must qualify, because the flag is not changed when bypass switches.
    setOpaque (hasNoAlpha (faceAtSize) && hasNoAlpha (bypassedFaceAtSize));
}

juce::Rectangle<float> IOMeter::gridArea (float x, float y, float w, float h) const
{
    const auto sx = (float) getWidth() / gridWidth;
    const auto sy = (float) getHeight() / gridHeight;
    return { x * sx, y * sy, w * sx, h * sy };
}

// Cuts off fractions, unlike gridArea(). At 723 pixels wide the scale is 1.5, so x 67 becomes 100
// and not 100.5, and a width of 55 becomes 82.
juce::Rectangle<int> IOMeter::gridCells (int x, int y, int w, int h) const
{
    const auto sx = (float) getWidth() / gridWidth;
    const auto sy = (float) getHeight() / gridHeight;
    return { (int) ((float) x * sx), (int) ((float) y * sy), (int) ((float) w * sx), (int) ((float) h * sy) };
}

//==============================================================================
void IOMeter::timerCallback (int timerId)
{
    if (timerId != pollTimer)
    {
        // A MultiTimer timer repeats until stopped, so stopping it makes the hold run once. The
        // number stays where it is until the next poll lets it fall.
        stopTimer (timerId);

        for (auto* number : { &inputRmsNumber, &outputRmsNumber, &inputPeakNumber, &outputPeakNumber })
            if (number->holdTimer == timerId)
                number->released = true;

        return;
    }

    // The offset is added before the clamp, so the result stays within -60 to 12: 10 dB gives 12,
    // not 13.
    inputRmsValue = juce::jlimit (lowestLevel, highestLevel, inputRms() + rmsOffsetDb);
    inputPeakValue = juce::jlimit (lowestLevel, highestLevel, inputPeak());
    follow (inputRmsNumber, inputRmsValue);
    follow (inputPeakNumber, inputPeakValue);

    outputRmsValue = juce::jlimit (lowestLevel, highestLevel, outputRms() + rmsOffsetDb);
    outputPeakValue = juce::jlimit (lowestLevel, highestLevel, outputPeak());
    follow (outputRmsNumber, outputRmsValue);
    follow (outputPeakNumber, outputPeakValue);

    // The order matters: moveNeedles() copies the numbers that follow() has just moved, and
    // repaintChanges() compares that finished reading with the previous one.
    moveNeedles();
    repaintChanges();
}

// Moves a number towards its level. An equal level counts as a rise and restarts the hold, so the
// hold is measured from the last poll that reached the number. Once released, a number at 0 with a
// steady level of -22 falls 2 dB a poll and arrives after 11; a level that changes on the way
// starts a new ramp from the current number.
void IOMeter::follow (HeldNumber& number, float value)
{
    if (value >= number.shown.getCurrentValue())
    {
        number.shown.setTargetValue (value);
        number.shown.skip (riseSteps);
        number.released = false;
        startTimer (number.holdTimer, number.holdMs);
    }
    else if (number.released)
    {
        number.shown.setTargetValue (value);
        number.shown.skip (fallSteps);
    }
}

// The detectors keep their state between calls, so this may run only once a poll: a further call,
// from paint() for instance, would make the needles swing faster.
void IOMeter::moveNeedles()
{
    // The input detector drives the arc and then the input needle: two steps a poll.
    reading.arcFrame = detectorFrame (inputDetector, inputRmsValue, processor.inputGain.load());
    reading.outputNeedleFrame = detectorFrame (outputDetector, outputRmsValue, 0.0f);
    reading.inputNeedleFrame = detectorFrame (inputDetector, inputRmsValue, 0.0f);
    // The LEDs take the clamped peak directly, without a detector, so they jump where the needles
    // swing.
    reading.inputLedFrame = MeterScale::levelFrame (inputPeakValue, ledFrameCount - 1);
    reading.outputLedFrame = MeterScale::levelFrame (outputPeakValue, ledFrameCount - 1);

    reading.inputRms = inputRmsNumber.shown.getCurrentValue();
    reading.outputRms = outputRmsNumber.shown.getCurrentValue();
    reading.inputPeak = inputPeakNumber.shown.getCurrentValue();
    reading.outputPeak = outputPeakNumber.shown.getCurrentValue();
}

int IOMeter::detectorFrame (LevelDetector& detector, float decibels, float gainDb)
{
    // The detector works on amplitude, not on decibels: -20 dB goes in as 0.1.
    const auto x = std::pow (10.0, 0.05 * (double) decibels);
    const auto y = detector.processSample (x);
    // Zero has no logarithm, so silence gets the floor of -100 dB.
    auto level = y > 0.0 ? juce::jmax (20.0f * (float) std::log10 (y), -100.0f) : -100.0f;
    // Added after the detector, so a change of gain moves the arc at the next poll without being
    // smoothed.
    level += gainDb;
    return MeterScale::levelFrame (level, needleFrameCount - 1);
}

IOMeter::Reading IOMeter::getReading() const
{
    return reading;
}

//==============================================================================
void IOMeter::repaintChanges()
{
    const auto bypassed = processor.bypass.load() != 0.0f;
    // A bypass switch exchanges the face and changes the opacity of numbers and LEDs, so single
    // areas would not do.
    auto whole = bypassed != paintedBypassed;
    paintedBypassed = bypassed;

    if (! whole)
    {
        // The arc and the needles overlap: one area for the dial keeps the window's repaint
        // region to a few rectangles, each of which costs a pass of every layer and a copy.
        const auto dial = arcChanges.changedArea (arcArea, arcFrames, painted.arcFrame, reading.arcFrame)
                              .getUnion (outputNeedleChanges.changedArea (dialArea, outputNeedleFrames, painted.outputNeedleFrame, reading.outputNeedleFrame))
                              .getUnion (inputNeedleChanges.changedArea (dialArea, inputNeedleFrames, painted.inputNeedleFrame, reading.inputNeedleFrame));

        if (! dial.isEmpty())
        {
            repaintPart (dial);

            // widened past what a repaint needs: a faint level of a resampled frame's smear
            // left behind would stay in the picture
            const auto changed = dial.expanded (compositeMargin);
            // Several polls can pass before one paint, so the areas are joined. Replacing the
            // earlier one would leave old needle pixels in the kept picture.
            compositeChanged = compositeChanged.isEmpty() ? changed : compositeChanged.getUnion (changed);
        }

        // The LEDs are not part of the kept picture, so their changes need a repaint but do not
        // add to compositeChanged.
        repaintPart (ledChanges.changedArea (inputLedArea, inputLedFrames, painted.inputLedFrame, reading.inputLedFrame));
        repaintPart (ledChanges.changedArea (outputLedArea, outputLedFrames, painted.outputLedFrame, reading.outputLedFrame));
    }

    const auto numberChange = [&] (float before, float now, juce::String& text, bool& red, bool nowRed, juce::Rectangle<int> area)
    {
        // Colour and text are checked separately, since a number can turn red or back while its
        // text stays the same.
        auto changed = red != nowRed;
        red = nowRed;

        if (before != now)
        {
            auto newText = MeterText::oneDecimal (now);
            changed = changed || newText != text;
            text = std::move (newText);
        }

        if (changed && ! whole)
            repaintPart (area);
    };

    numberChange (painted.inputRms, reading.inputRms, inputRmsText, inputRmsRed, reading.inputRms >= hotLevel, inputRmsArea);
    numberChange (painted.outputRms, reading.outputRms, outputRmsText, outputRmsRed, reading.outputRms >= hotLevel, outputRmsArea);
    // The peak numbers take their colour from the polled peak, the RMS numbers from the number
    // shown. A peak held at -1 therefore loses its red as soon as the polled peak is below -3,
    // while the number still stands.
    numberChange (painted.inputPeak, reading.inputPeak, inputPeakText, inputPeakRed, inputPeakValue >= hotLevel, inputPeakArea);
    numberChange (painted.outputPeak, reading.outputPeak, outputPeakText, outputPeakRed, outputPeakValue >= hotLevel, outputPeakArea);

    // Only now, as all the comparisons above need the previous reading.
    painted = reading;

    if (whole)
    {
        compositeWhole = true;
        repaint();
    }
}

void IOMeter::repaintPart (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    repaint (area);
}

// The kept picture has no alpha channel, so it can stand for the dial only when the meter covers
// all that lies behind it.
bool IOMeter::composites() const
{
    return isOpaque();
}

void IOMeter::refreshComposite (bool bypassed)
{
    if (! composite.isValid() || composite.getBounds() != getLocalBounds())
    {
        // The new image is not cleared and its content is undefined, so it has to be painted
        // whole.
        composite = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
        compositeWhole = true;
    }

    if (bypassed != compositeBypassed)
        compositeWhole = true;

    if (compositeWhole)
    {
        // The whole meter replaces any smaller part, which also keeps the list at one rectangle.
        stale.clear();
        stale.push_back (getLocalBounds());
    }

    compositeWhole = false;
    compositeBypassed = bypassed;

    // Nothing on the dial has changed, as when only a number or an LED did, and the picture is
    // used as it stands.
    if (stale.empty())
        return;

    juce::RectangleList<int> parts;

    for (const auto& part : stale)
        parts.addWithoutMerging (part);

    juce::Graphics g (composite);
    // The face is copied only inside the stale parts, where it wipes out the old needles. The
    // layers are then blended into those same parts. Blending outside them would lay a needle over
    // itself and darken its soft edges.
    g.reduceClipRegion (parts);
    paintDial (g, bypassed, &stale);
    stale.clear();
}

void IOMeter::paint (juce::Graphics& g)
{
    const auto bypassed = processor.bypass.load() != 0.0f;

    if (PixelCopy::drawsUnscaled (g) && composites())
    {
        // Where the reading changed since the picture was last brought up to date, whatever
        // this paint's clip: the rest of the picture is still right, and copying it is cheap.
        stale.clear();

        // The added margin can reach past the meter's edge, so it is cut to the bounds before it
        // is used on pixels.
        if (const auto changed = compositeChanged.getIntersection (getLocalBounds()); ! changed.isEmpty())
            stale.push_back (changed);

        compositeChanged = {};
        refreshComposite (bypassed);
        g.setOpacity (1.0f);
        PixelCopy::draw (g, composite, {});
    }
    else
    {
        stale.clear();
        // This path leaves the kept picture behind the reading, so the next unscaled paint must
        // rebuild it all.
        compositeWhole = true;
        paintDial (g, bypassed, nullptr);
    }

    paintReadouts (g, bypassed);
}

// With blendedParts, g must be drawing into composite, because the layers are written to that
// image's pixels. With nullptr everything goes through g.
void IOMeter::paintDial (juce::Graphics& g, bool bypassed, const std::vector<juce::Rectangle<int>>* blendedParts)
{
    g.setOpacity (1.0f);

    if (PixelCopy::drawsUnscaled (g))
        PixelCopy::draw (g, bypassed ? bypassedFaceAtSize : faceAtSize, {});
    else
        paintFaceAtScale (g, bypassed);

    // From bottom to top: the input needle lies over the output needle, and both over the arc.
    const std::pair<SizedFrames*, int> layers[] { { &arcSized, reading.arcFrame },
                                                  { &outputNeedleSized, reading.outputNeedleFrame },
                                                  { &inputNeedleSized, reading.inputNeedleFrame } };

    for (const auto& [frames, index] : layers)
    {
        if (blendedParts != nullptr)
        {
            // Straight into the pixels: most of each needle's rectangle is fully clear.
            juce::Image::BitmapData pixels (composite, juce::Image::BitmapData::readWrite);

            // Writing pixels directly is not bound by the clip of g, so the part itself has to set
            // the limit.
            for (const auto& part : *blendedParts)
                frames->blendInto (pixels, index, part);
        }
        else
        {
            frames->draw (g, index);
        }
    }
}

void IOMeter::paintFaceAtScale (juce::Graphics& g, bool bypassed)
{
    // The window paints nothing behind an opaque meter: its corners, which the face leaves
    // see-through, get what lies behind it, drawn as the window draws it at this scale.
    if (isOpaque())
    {
        // The source image is preferred, as it is stretched just once. The backdrop already has
        // the meter's size and would be resampled a second time, so it is only the fallback.
        if (backdropSource.isValid())
            g.drawImage (backdropSource, backdropSourceArea, juce::RectanglePlacement::stretchToFit);
        else
            g.drawImage (backdrop, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    if (const auto& source = bypassed ? bypassedFace : face; source.isValid())
        g.drawImage (source, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void IOMeter::paintReadouts (juce::Graphics& g, bool bypassed)
{
    // Drawn where they are shown rather than into the composite: stretched and dimmed, their
    // pixels depend on the position in the window by a rounding level.
    g.setFont (font);
    const auto opacity = bypassed ? bypassedTextOpacity : activeTextOpacity;
    const auto drawNumber = [&] (const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        // Comes after setColour(), which sets an opacity of its own.
        g.setOpacity (opacity);

        if (g.clipRegionIntersects (area))
            g.drawFittedText (text, area, juce::Justification::centred, 1);
    };

    drawNumber (inputRmsText, inputRmsArea, inputRmsRed ? juce::Colours::red : juce::Colours::black);
    drawNumber (outputRmsText, outputRmsArea, outputRmsRed ? juce::Colours::red : juce::Colours::black);
    drawNumber (inputPeakText, inputPeakArea, inputPeakRed ? juce::Colours::red : juce::Colours::white);
    drawNumber (outputPeakText, outputPeakArea, outputPeakRed ? juce::Colours::red : juce::Colours::white);

    // at the numbers' opacity
    inputLedSized.draw (g, reading.inputLedFrame, opacity);
    outputLedSized.draw (g, reading.outputLedFrame, opacity);
}
