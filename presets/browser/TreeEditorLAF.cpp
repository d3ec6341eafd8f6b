/*
 * Fills name fields with black at alpha 0x4C, about 30 percent opaque, so what lies behind shows
 * through.
 */
#include "presets/browser/TreeEditorLAF.h"

void TreeEditorLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0x4C000000));
    g.fillRect (0, 0, width, height);
}
