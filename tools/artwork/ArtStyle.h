#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shared look of every generated image: the palette, the legend font and the small
    drawing recipes (recesses, lamps, glowing text) that the controls, meters and the panel
    have in common, so that lighting and lettering match everywhere.
*/
class ArtStyle
{
public:
    /** Loads the legend typeface from the given font file. */
    explicit ArtStyle (const juce::File& fontFile);

    bool hasTypeface() const { return typeface != nullptr; }

    //==============================================================================
    /** The legend font at a pixel height, with extra letter spacing as a fraction of it. */
    juce::Font font (float height, float tracking = 0.0f) const;

    /** Draws one line of text centred (or justified) in an area. */
    void text (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour, float tracking = 0.0f, juce::Justification justification = juce::Justification::centred) const;

    /** Text that is lit from behind: a soft halo of the colour under crisp letters. */
    void glowingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour, float glowRadius, float tracking = 0.0f) const;

    /** Text engraved into metal: a dark line above and a faint highlight below the letters. */
    void engravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour, float tracking = 0.0f, juce::Justification justification = juce::Justification::centred) const;

    //==============================================================================
    /** A machined recess: darker inside, shadow along its top edge, highlight along its bottom. */
    static void recess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside);

    /** A soft glow of a colour around a shape, for lit lamps and legends. */
    static void glow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius);

    /** A rounded lamp lens, lit or dark, with its glass highlight. */
    static void lamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit);

    /** A brushed, anodised plate that fills the area. */
    static void brushedPlate (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour top, juce::Colour bottom, int seed, float grain);

    //==============================================================================
    /** Palette. */
    static inline const juce::Colour plateTop { 0xff34373c };
    static inline const juce::Colour plateBottom { 0xff24262a };
    static inline const juce::Colour recessDark { 0xff141518 };
    static inline const juce::Colour legend { 0xffe4e1d8 };
    static inline const juce::Colour legendDim { 0xff8e9095 };
    static inline const juce::Colour amber { 0xffffa634 };
    static inline const juce::Colour amberHot { 0xffffd48a };
    static inline const juce::Colour amberDark { 0xff4a3620 };
    static inline const juce::Colour red { 0xffff4a3a };
    static inline const juce::Colour redDark { 0xff4a2220 };
    static inline const juce::Colour faceWarm { 0xfff6e2b0 };
    static inline const juce::Colour faceEdge { 0xffd7a95c };
    static inline const juce::Colour faceInk { 0xff2a2017 };
    static inline const juce::Colour faceRed { 0xffc23a2a };

private:
    juce::Typeface::Ptr typeface;
};
