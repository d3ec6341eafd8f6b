#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the browser's name fields: a translucent dark background; everything else is the
    framework's.
*/
class TreeEditorLAF : public juce::LookAndFeel_V4
{
public:
    TreeEditorLAF() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeEditorLAF)
};
