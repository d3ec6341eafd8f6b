#pragma once

#include "ArtStyle.h"

/** The illuminated push switches of the panel and the preset bar: a dark cap in a machined
    bezel with a lamp above its legend. Off: lamp dark, legend grey. On: lamp lit, legend backlit.
*/
class SwitchArt
{
public:
    explicit SwitchArt (const ArtStyle& style);

    //==============================================================================
    /** A two-frame switch (off, on) with a text legend under a lamp of the given colour. */
    juce::Image legendSwitch (int width, int height, const juce::String& legend, float legendHeight, juce::Colour lampColour) const;

    /** The A/B compare switch: off shows A lit, on shows B lit. */
    juce::Image abSwitch() const;

    /** The copy button: frames 0 and 1 copy A to B, frames 2 and 3 copy B to A. */
    juce::Image copyButton() const;

    /** The settings button of the top bar: a gear. */
    juce::Image settingsButton() const;

    /** The previous or next preset arrow. */
    juce::Image arrowButton (bool next) const;

    /** The store-size button. */
    juce::Image storeSizeButton() const;

    /** The theme switch. */
    juce::Image themeSwitch() const;

    /** The three-way oversampling type selector: frame k lights position k. */
    juce::Image oversamplingTypeSelector() const;

private:
    void paintCap (juce::Graphics& g, juce::Rectangle<float> frame, bool pressed) const;
    static juce::Rectangle<float> capArea (juce::Rectangle<float> frame);
    static juce::Rectangle<float> lampArea (juce::Rectangle<float> cap, float centreX, float width);
    void paintLegend (juce::Graphics& g, const juce::String& legend, juce::Rectangle<float> area, float height, juce::Colour litColour, bool lit) const;
    void paintIcon (juce::Graphics& g, const juce::Path& icon, juce::Colour litColour, bool lit) const;

    const ArtStyle& style;
};
