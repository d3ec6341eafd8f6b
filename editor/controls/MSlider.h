#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework slider with a hit area that can be limited to a rectangle given as fractions
    of its bounds, so that clicks outside it (on the quick-value buttons printed below a wide
    knob image) fall through to the components beneath. It draws through its look-and-feel,
    without the outline the framework adds to bar sliders.
*/
class MSlider : public juce::Slider
{
public:
    //==============================================================================
    explicit MSlider (const juce::String& name);
    ~MSlider() override;

    //==============================================================================
    /** 0: the whole bounds hit; 1: only the hit rectangle hits. */
    int hitMode = 0;

    /** The hit rectangle as fractions of the slider's width and height. */
    float hitX = 0.0f, hitY = 0.0f, hitWidth = 1.0f, hitHeight = 1.0f;

    //==============================================================================
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
};
