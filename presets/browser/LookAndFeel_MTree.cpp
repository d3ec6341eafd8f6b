/*
 * Replaces the tree's stock open/close box with a three-point line. chevron computes the points
 * from the box alone, and drawTreeviewPlusMinusBox strokes them at a fixed width, ignoring the
 * background colour it is given.
 */
#include "presets/browser/LookAndFeel_MTree.h"

juce::Path LookAndFeel_MTree::chevron (const juce::Rectangle<float>& area, bool isItemOpen)
{
    const auto cx = area.getX() + area.getWidth() * 0.5f;
    const auto cy = area.getY() + area.getHeight() * 0.5f;
    // Half the chevron's long side: a 20 by 12 box gives 0.35 * 12 = 4.2, so an open chevron spans
    // 8.4 across and 4.62 down.
    const auto s = 0.35f * juce::jmin (area.getWidth(), area.getHeight());

    juce::Path path;

    if (isItemOpen)
    {
        path.startNewSubPath (cx - s, cy - 0.5f * s);
        path.lineTo (cx, cy + 0.6f * s);
        path.lineTo (cx + s, cy - 0.5f * s);
    }
    else
    {
        path.startNewSubPath (cx - 0.4f * s, cy - s);
        path.lineTo (cx + 0.6f * s, cy);
        path.lineTo (cx - 0.4f * s, cy + s);
    }

    return path;
}

void LookAndFeel_MTree::drawTreeviewPlusMinusBox (juce::Graphics& g,
                                                  const juce::Rectangle<float>& area,
                                                  juce::Colour,
                                                  bool isItemOpen,
                                                  bool isMouseOver)
{
    g.setColour (juce::Colours::white.withAlpha (isMouseOver ? 1.0f : 0.9f));
    g.strokePath (chevron (area, isItemOpen), juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
