#pragma once

#include "ArtStyle.h"

/** The 570 x 1104 panel background (a brushed, anodised faceplate with the legends of every
    control printed where the editor puts it) and the product logo.
*/
class PanelArt
{
public:
    explicit PanelArt (const ArtStyle& style);

    juce::Image background() const;
    juce::Image logo() const;

private:
    void paintPlate (juce::Graphics& g) const;
    void paintTopBar (juce::Graphics& g) const;
    void paintMeterWells (juce::Graphics& g) const;
    void paintSelectorLegends (juce::Graphics& g) const;
    void paintKnobScales (juce::Graphics& g) const;
    void paintBottomRow (juce::Graphics& g) const;
    void paintDivider (juce::Graphics& g, float y) const;
    void paintKnobScale (juce::Graphics& g, juce::Point<float> centre, const juce::String& name, const juce::String& minLabel, const juce::String& maxLabel, float legendTop) const;
    static void paintScrew (juce::Graphics& g, juce::Point<float> centre);
    static void paintBadge (juce::Graphics& g, juce::Rectangle<float> area);

    const ArtStyle& style;
};
