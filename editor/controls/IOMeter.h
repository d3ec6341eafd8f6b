#pragma once

#include "editor/controls/FrameDifference.h"
#include "editor/controls/SizedFrames.h"
#include "engine/dsp/LevelDetector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class PluginProcessor;

/** The dial meter of the main panel: input and output needles driven by the RMS levels, an arc
    along the scale for the input level after the input gain, two LED columns for the peaks and
    four numbers that rise at once, hold and then glide down. It polls its four value suppliers
    every 30 ms; every moving part is a frame of an embedded film strip, cut once per theme
    application. The needles' detectors step in the poll, not in paint, so their swing does not
    depend on how often the window repaints; each poll then repaints only the parts whose picture
    changed.

    Positions are given in a 482 x 256 grid over the meter's bounds. Message thread.
*/
class IOMeter : public juce::Component, public juce::MultiTimer
{
public:
    using Supplier = std::function<float()>;

    //==============================================================================
    IOMeter (PluginProcessor& processor, Supplier inputRms, Supplier inputPeak, Supplier outputRms, Supplier outputPeak);
    ~IOMeter() override;

    //==============================================================================
    /** Cuts the film strips while the theme flag is 1 and they are not cut yet; with 0 the
        frames it has stay.
    */
    void loadImages();

    /** 1: the panel's theme shows the film strips. Set by the panel before loadImages(). */
    int themeFlag = 0;

    /** What lies behind the meter, at the meter's size. With it the meter paints the face's
        see-through corners itself and is opaque, so a repaint of the meter paints nothing
        behind it; without it (or at another size) the meter is see-through. drawnFrom and
        drawnInto, when given, are the image the window stretches behind the meter and where,
        in the meter's coordinates: a paint at another display scale draws the corners from it
        as the window would.
    */
    void setBackdrop (const juce::Image& behind, const juce::Image& drawnFrom = {}, juce::Rectangle<float> drawnInto = {});

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    //==============================================================================
    /** What the meter shows now: frame indices and the four numbers in dB. */
    struct Reading
    {
        int arcFrame = 0, inputNeedleFrame = 0, outputNeedleFrame = 0, inputLedFrame = 0, outputLedFrame = 0;
        float inputRms = -60.0f, outputRms = -60.0f, inputPeak = -60.0f, outputPeak = -60.0f;
    };

    Reading getReading() const;

    //==============================================================================
    enum TimerIds
    {
        pollTimer = 0,
        inputRmsHoldTimer = 1,
        outputRmsHoldTimer = 2,
        inputPeakHoldTimer = 3,
        outputPeakHoldTimer = 4
    };

    static constexpr int pollIntervalMs = 30;
    static constexpr int inputHoldMs = 1000;
    static constexpr int outputHoldMs = 800;
    static constexpr int needleFrameCount = 140;
    static constexpr int ledFrameCount = 35;

private:
    //==============================================================================
    /** A number that rises at once, holds for a while and then glides towards the level. */
    struct HeldNumber
    {
        juce::SmoothedValue<float> shown;
        bool released = true;
        int holdTimer = 0;
        int holdMs = 0;
    };

    void follow (HeldNumber& number, float value);
    void moveNeedles();
    void repaintChanges();
    void repaintPart (juce::Rectangle<int> area);
    void paintDial (juce::Graphics&, bool bypassed, const std::vector<juce::Rectangle<int>>* blendedParts);
    void paintFaceAtScale (juce::Graphics&, bool bypassed);
    void paintReadouts (juce::Graphics&, bool bypassed);
    bool composites() const;
    void refreshComposite (bool bypassed);
    void drawFacesAtSize();
    void sizeFrames();

    static int detectorFrame (LevelDetector& detector, float decibels, float gainDb);

    juce::Rectangle<float> gridArea (float x, float y, float w, float h) const;
    juce::Rectangle<int> gridCells (int x, int y, int w, int h) const;

    //==============================================================================
    PluginProcessor& processor;
    Supplier inputRms, inputPeak, outputRms, outputPeak;

    // last polled levels in dB
    float inputRmsValue = -100.0f, outputRmsValue = -100.0f;
    float inputPeakValue = -60.0f, outputPeakValue = -60.0f;

    // the four numbers
    HeldNumber inputRmsNumber, outputRmsNumber, inputPeakNumber, outputPeakNumber;

    // film strips, cut into compact frames shared by every meter
    juce::Array<juce::Image> inputNeedleFrames, outputNeedleFrames, arcFrames, inputLedFrames, outputLedFrames;
    juce::Image face, bypassedFace;
    juce::Image faceAtSize, bypassedFaceAtSize, backdrop, backdropSource;
    juce::Rectangle<float> backdropSourceArea;
    SizedFrames arcSized, outputNeedleSized, inputNeedleSized, inputLedSized, outputLedSized;
    FrameDifference inputNeedleChanges, outputNeedleChanges, arcChanges, ledChanges;

    // needle and arc ballistics
    LevelDetector inputDetector, outputDetector;

    // what the next paint draws, and what the last repaint asked for
    Reading reading, painted;
    juce::String inputRmsText, outputRmsText, inputPeakText, outputPeakText;
    bool inputRmsRed = false, outputRmsRed = false, inputPeakRed = false, outputPeakRed = false;
    bool paintedBypassed = false;

    // face, arc and needles of the opaque meter, so that a repaint copies one picture; stale
    // holds the parts a paint brings up to date, compositeChanged where the polls changed the
    // dial since
    juce::Image composite;
    std::vector<juce::Rectangle<int>> stale;
    juce::Rectangle<int> compositeChanged;
    bool compositeBypassed = false, compositeWhole = true;

    // layout, set by resized()
    juce::Rectangle<float> dialArea, arcArea, inputLedArea, outputLedArea;
    juce::Rectangle<int> inputRmsArea, outputRmsArea, inputPeakArea, outputPeakArea;
    juce::Font font;

    static constexpr float activeTextOpacity = 0.9f;
    static constexpr float bypassedTextOpacity = 0.4f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};
