#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework toggle button, answering mouse hits only inside a rectangle given as fractions
    of its bounds (by default the whole button). It draws through its look-and-feel.
*/
class MToggleButton : public juce::ToggleButton
{
public:
    //==============================================================================
    MToggleButton();
    /** Sets the component name; the button text stays empty. */
    explicit MToggleButton (const juce::String& name);
    ~MToggleButton() override;

    //==============================================================================
    /** The hit rectangle as fractions of the button's width and height. */
    float hitX = 0.0f, hitY = 0.0f, hitWidth = 1.0f, hitHeight = 1.0f;

    //==============================================================================
    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
};
