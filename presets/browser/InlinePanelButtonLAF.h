#pragma once

#include "editor/controls/ButtonLAF.h"

/** The text-button look for the inline panels' check mark and cross. The embedded font has no
    glyphs for them and this framework version has no font fallback, so the two symbols are drawn
    as strokes in the text button's box; any other text is drawn as the text button draws it.
*/
class InlinePanelButtonLAF : public LAFs::ButtonLAF
{
public:
    InlinePanelButtonLAF();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The strokes of the check mark or the cross, centred in the area; empty for other text. */
    static juce::Path symbolFor (const juce::String& text, juce::Rectangle<float> area);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlinePanelButtonLAF)
};
