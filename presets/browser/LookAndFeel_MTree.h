#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The folder tree's look: a thin white chevron that points right for a closed folder and down
    for an open one, brighter under the mouse.
*/
class LookAndFeel_MTree : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_MTree() = default;

    void drawTreeviewPlusMinusBox (juce::Graphics&,
                                   const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour,
                                   bool isItemOpen,
                                   bool isMouseOver) override;

    /** The chevron for a box: open points down, closed points right; its size follows the
        box's smaller side.
    */
    static juce::Path chevron (const juce::Rectangle<float>& area, bool isItemOpen);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_MTree)
};
