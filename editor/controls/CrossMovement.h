#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Links the OUT knob to the IN knob while IN is dragged with Shift held (and Ctrl not): OUT
    moves by the same amount the other way, so the overall level stays about the same. It is
    never shown; it only listens to presses and releases on both knobs and, during a linked
    drag, compares IN with its last value every 50 ms.
*/
class CrossMovement : public juce::Component, public juce::MultiTimer, public juce::Slider::Listener
{
public:
    //==============================================================================
    /** Both knobs must outlive this object. */
    CrossMovement (juce::Slider* inputKnob, juce::Slider* outputKnob);
    ~CrossMovement() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** Starts a linked drag when Shift is held and Ctrl is not. */
    void beginLinkedDrag (const juce::MouseEvent&);

    /** Moves OUT against the change of IN since the last step; true when it moved OUT. */
    bool followInput();

    //==============================================================================
    static constexpr int followTimer = 3;
    static constexpr int followIntervalMs = 50;

    juce::Slider* inputSlider;
    juce::Slider* outputSlider;
    bool dragging = false;
    juce::String dragSourceName { "empty" };
    double lastInputValue = 0.0;
    double lastOutputValue = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossMovement)
};
