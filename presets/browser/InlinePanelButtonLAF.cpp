/*
 * Draws two special button texts as stroked paths and leaves other texts to the base look.
 * symbolFor decides which case applies: it returns an empty path for a text it doesn't know, and
 * drawToggleButton takes that as the sign to fall back.
 */
#include "presets/browser/InlinePanelButtonLAF.h"

#include "presets/browser/InlinePanelLook.h"

InlinePanelButtonLAF::InlinePanelButtonLAF()
    : LAFs::ButtonLAF (29, false, false)
{
}

juce::Path InlinePanelButtonLAF::symbolFor (const juce::String& text, juce::Rectangle<float> area)
{
    // a square of the text's height, as the glyph would stand in the box
    const auto s = area.getHeight() * 0.5f;
    // For an area 40 high the square is 20 by 20, whatever the area's width.
    const auto box = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
    juce::Path path;

    if (text == InlinePanelLook::confirmText())
    {
        // The points are fractions of the box with y growing downwards: a short stroke down to the
        // low corner, then a long one up to the right.
        path.startNewSubPath (box.getRelativePoint (0.1f, 0.55f));
        path.lineTo (box.getRelativePoint (0.38f, 0.85f));
        path.lineTo (box.getRelativePoint (0.9f, 0.15f));
    }
    else if (text == InlinePanelLook::cancelText())
    {
        path.startNewSubPath (box.getRelativePoint (0.15f, 0.15f));
        path.lineTo (box.getRelativePoint (0.85f, 0.85f));
        // A new sub-path keeps the two diagonals apart; another lineTo would join them along the
        // side.
        path.startNewSubPath (box.getRelativePoint (0.85f, 0.15f));
        path.lineTo (box.getRelativePoint (0.15f, 0.85f));
    }

    return path;
}

void InlinePanelButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down)
{
    const auto area = toggle.getLocalBounds().toFloat();
    const auto symbol = symbolFor (toggle.getButtonText(), area);

    if (symbol.isEmpty())
    {
        LAFs::ButtonLAF::drawToggleButton (g, toggle, highlighted, down);
        return;
    }

    // the text button's box, with the symbol where its text would be
    g.setColour (juce::Colour (0xE6D3D3D3));
    g.fillRoundedRectangle (area, 0.3f * area.getHeight());

    g.setColour (juce::Colour (toggle.isEnabled() ? 0xFF000000 : 0x66000000));
    // The stroke is 9% of the height but at least 1.5 pixels: 3.6 at height 40, and 1.5 at height
    // 10, where 9% would be 0.9.
    g.strokePath (symbol, juce::PathStrokeType (juce::jmax (1.5f, 0.09f * area.getHeight()), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::black);
    g.drawRect (toggle.getLocalBounds(), 1);
}
