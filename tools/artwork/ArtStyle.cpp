/*
 * Paints the shared surface finishes and lettering through a juce::Graphics context that the
 * caller supplies. The text methods are members because they take their font from the typeface
 * loaded in the constructor, while the surface recipes are static and need no font. Each recipe
 * builds its effect from back to front, so later fills cover most of the earlier ones and the
 * order of the fills is part of the look. They leave the context's colour or gradient changed, so
 * a caller sets its own before it draws again.
 */
#include "ArtStyle.h"

// A file that cannot be read, or is empty, leaves typeface null instead of raising an error, so
// callers test hasTypeface() before they rely on the lettering.
ArtStyle::ArtStyle (const juce::File& fontFile)
{
    juce::MemoryBlock data;

    if (fontFile.loadFileAsData (data) && data.getSize() > 0)
        typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::Font ArtStyle::font (float height, float tracking) const
{
    // Without a loaded typeface this falls back to JUCE's default font, so text still draws but in
    // different letter shapes.
    auto f = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    f.setHeight (height);
    f.setExtraKerningFactor (tracking);
    return f;
}

void ArtStyle::text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height, juce::Colour colour, float tracking, juce::Justification justification) const
{
    g.setColour (colour);
    g.setFont (font (height, tracking));
    // The final false turns off the ellipsis for a line too wide for its area.
    g.drawText (s, area, justification, false);
}

void ArtStyle::glowingText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height, juce::Colour colour, float glowRadius, float tracking) const
{
    juce::GlyphArrangement glyphs;
    // The line is laid out with its baseline at the origin, since its final place is known once
    // the outline has been measured.
    glyphs.addLineOfText (font (height, tracking), s, 0.0f, 0.0f);

    juce::Path shape;
    glyphs.createPath (shape);

    // Centre on the letters' ink, not on the font's line box, so short legends sit truly centred.
    const auto ink = shape.getBounds();
    // Ink spanning x 0 to 20 and y -10 to 0 has its centre at (10, -5), so for an area centred on
    // (50, 20) the path moves by (40, 25).
    shape.applyTransform (juce::AffineTransform::translation (area.getCentreX() - ink.getCentreX(),
                                                              area.getCentreY() - ink.getCentreY()));
    // The halo goes down before the letters so that their edges stay crisp on top of it, and a
    // radius of zero or less leaves it out.
    if (glowRadius > 0.0f)
        glow (g, shape, colour.withMultipliedAlpha (0.75f), glowRadius);

    g.setColour (colour);
    g.fillPath (shape);
}

void ArtStyle::engravedText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height, juce::Colour colour, float tracking, juce::Justification justification) const
{
    g.setFont (font (height, tracking));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The dark copy sits 0.8 above and the light copy 0.9 below. The coloured letters come last
    // and cover all but these thin offset edges.
    g.drawText (s, area.translated (0.0f, -0.8f), justification, false);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawText (s, area.translated (0.0f, 0.9f), justification, false);
    g.setColour (colour);
    g.drawText (s, area, justification, false);
}

//==============================================================================
void ArtStyle::recess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside)
{
    // A lighter lip below and a dark lip above make the cut read as sunk into a top-lit plate.
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.fillRoundedRectangle (area.translated (0.0f, 1.0f), corner);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (area.translated (0.0f, -0.6f), corner);

    // This fill covers the two shifted copies except for a sliver at the top and bottom, which is
    // what remains as the lips.
    g.setGradientFill (juce::ColourGradient (inside.darker (0.35f), area.getX(), area.getY(), inside, area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);

    // Inner shadow along the top edge.
    g.saveState();
    juce::Path clip;
    clip.addRoundedRectangle (area, corner);
    // The shadow is painted as a plain rectangle, so the clip keeps it out of the rounded corners.
    // The saved state brings back the caller's clip afterwards.
    g.reduceClipRegion (clip);
    // A recess 20 high would give 7 and is capped at 6, while one 10 high gets 3.5, so the shadow
    // never fills a shallow recess.
    const auto shadowDepth = juce::jmin (6.0f, area.getHeight() * 0.35f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), area.getX(), area.getY(), juce::Colours::transparentBlack, area.getX(), area.getY() + shadowDepth, false));
    g.fillRect (area);
    g.restoreState();
}

void ArtStyle::glow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius)
{
    // DropShadow takes a whole-number radius, so 0.4 would round to 0 and is raised to 1. The
    // empty offset keeps the blur centred on the shape.
    juce::DropShadow (colour, juce::jmax (1, juce::roundToInt (radius)), {}).drawForPath (g, shape);
}

void ArtStyle::lamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    // Half the shorter side gives fully round ends: a 24 by 13 lamp gets a corner of 6.5.
    const auto corner = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    juce::Path lens;
    lens.addRoundedRectangle (area, corner);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRoundedRectangle (area.expanded (1.0f), corner + 1.0f);

    if (lit)
    {
        // The glow spreads over the dark rim and must precede the lens fill. For a corner of 6.5
        // the radius is 10.4, which glow() rounds to 10.
        glow (g, lens, colour.withAlpha (0.9f), juce::jmax (3.0f, corner * 1.6f));
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.6f), area.getCentreX(), area.getCentreY(), colour, area.getX(), area.getY(), true));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (colour.darker (0.2f), area.getCentreX(), area.getCentreY(), colour.darker (0.8f), area.getX(), area.getY(), true));
    }

    g.fillPath (lens);

    // Glass highlight on the upper half.
    const auto shine = area.reduced (area.getWidth() * 0.18f, area.getHeight() * 0.18f)
                           .withHeight (area.getHeight() * 0.3f);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.45f : 0.12f));
    g.fillRoundedRectangle (shine, shine.getHeight() * 0.5f);
}

// The same seed, area and grain repeat the same pattern. The number and order of the random draws
// decide every later row, so an extra draw anywhere changes the rest of the plate.
void ArtStyle::brushedPlate (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour top, juce::Colour bottom, int seed, float grain)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, (float) area.getY(), bottom, 0.0f, (float) area.getBottom(), false));
    g.fillRect (area);

    // Brushing: every row carries a faint streak of its own brightness, a few longer ones stand out.
    juce::Random random (seed);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Maps the draw from 0 ... 1 to -1 ... 1: the sign picks white or black and the size sets
        // the strength, up to grain.
        const auto shade = random.nextFloat() * 2.0f - 1.0f;
        g.setColour ((shade > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (shade) * grain));
        g.fillRect (area.getX(), y, area.getWidth(), 1);

        if (random.nextFloat() < 0.35f)
        {
            const auto length = area.getWidth() * (0.15f + 0.5f * random.nextFloat());
            // Keeps the streak inside the plate: at width 100 a draw of 0.5 gives length 40, and
            // the start then falls within the first 60 pixels.
            const auto start = (float) area.getX() + random.nextFloat() * ((float) area.getWidth() - length);
            g.setColour (juce::Colours::white.withAlpha (grain * 0.9f * random.nextFloat()));
            g.fillRect (start, (float) y, length, 1.0f);
        }
    }
}
