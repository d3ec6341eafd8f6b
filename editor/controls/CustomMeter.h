#pragma once

#include "editor/controls/FrameDifference.h"
#include "editor/controls/SizedFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace meters
{
/** The gain-reduction meter of the main panel: a row of ten lamps drawn from an 11-frame film
    strip and the reduction as a number with one decimal at its right end. It polls its level
    supplier every 40 ms; the lamps follow the polled value, the number rises at once, holds for
    700 ms and then falls quickly. While the bypassed supplier says so, every lamp is dark and the
    number dim. Each poll repaints only the lamps or the number when their picture changed.
    Message thread.
*/
class CustomMeter : public juce::Component, public juce::MultiTimer
{
public:
    //==============================================================================
    /** levelSupplier gives the reduction in dB (positive = reduction); skew shapes the lamp
        scale (the panel passes 0.9).
    */
    CustomMeter (std::function<float()> levelSupplier, float skew, std::function<bool()> bypassedSupplier);
    ~CustomMeter() override;

    //==============================================================================
    /** Loads the lamp strip while the theme flag is 1, cuts it into frames and repaints. */
    void loadImages();

    /** 1: the panel's theme shows the film strips. Set by the panel before loadImages(). */
    int themeFlag = 0;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    //==============================================================================
    /** The number of lit lamps the meter draws now (0 while bypassed). */
    int getLitLamps() const;

    /** The number the meter shows now, in dB. */
    float getShownValue() const { return shown.getCurrentValue(); }

    enum TimerIds
    {
        pollTimer = 0,
        holdTimer = 1
    };

    static constexpr int pollIntervalMs = 40;
    static constexpr int holdMs = 700;
    static constexpr int frameCount = 11;

private:
    //==============================================================================
    void poll();
    void repaintChanges();

    //==============================================================================
    std::function<float()> levelSupplier;
    std::function<bool()> bypassedSupplier;

    juce::Array<juce::Image> frames;
    FrameDifference lampChanges;
    SizedFrames sizedFrames;

    float polledValue = 0.0f;
    juce::SmoothedValue<float> shown;
    bool released = true;
    const float rangeMaximum = 20.0f;
    const float skew;

    // what the next paint draws, and what the last repaint asked for
    int paintedFrame = 0;
    bool paintedBypassed = false;
    juce::String text;
    float textValue = 0.0f;

    // layout, set by resized()
    juce::Font font;
    juce::Rectangle<float> imageArea, textArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMeter)
};
} // namespace meters
