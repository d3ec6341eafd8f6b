/*
 * Renders the knob as a film strip by turning each frame number into a pointer angle and painting
 * shadow, skirt, cap and pointer over each other at that angle. The angle reaches the skirt and
 * the pointer, while the shadow and cap are identical in every frame because they depend on the
 * fixed light. All radii are measured from the shared frame centre and nest inside one another, so
 * changing one means checking its neighbours.
 */
#include "KnobArt.h"

#include "FilmStrip.h"

namespace
{
// The middle of the 124-pixel frame, 62, on both axes.
constexpr float centre = KnobArt::frameSize * 0.5f;
constexpr float skirtRadius = 47.0f;
constexpr float capRadius = 36.0f;
constexpr float lightAngle = -0.75f; // light falls from the upper left

juce::Rectangle<float> circle (float radius)
{
    return { centre - radius, centre - radius, radius * 2.0f, radius * 2.0f };
}

/** Brightness of a surface facing `angle` under the fixed light, 0 ... 1. */
float facing (float angle)
{
    return 0.5f + 0.5f * std::cos (angle - lightAngle);
}

// The shadow has radius 54 and is moved right and down, so it ends at x 117.5 and y 120, inside
// the 124-pixel frame. A larger radius or offset could be cut off by the frame's clip.
void paintShadow (juce::Graphics& g)
{
    const auto shadow = circle (skirtRadius + 7.0f).translated (1.5f, 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), shadow.getCentreX(), shadow.getCentreY(), juce::Colours::transparentBlack, shadow.getCentreX() + shadow.getWidth() * 0.5f, shadow.getCentreY(), true));
    g.fillEllipse (shadow);
}

// Fills a full disc, whose middle paintCap later covers. The ridges are drawn between two
// gradients so that the second one shades them together with the metal.
void paintSkirt (juce::Graphics& g, float angle)
{
    const auto skirt = circle (skirtRadius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3d42), skirt.getX(), skirt.getY(), juce::Colour (0xff141518), skirt.getRight(), skirt.getBottom(), false));
    g.fillEllipse (skirt);

    // Knurling: ridges that turn with the knob, each shaded by how it faces the light.
    constexpr int ridges = 60;

    for (int i = 0; i < ridges; ++i)
    {
        // Sixty ridges stand 6 degrees apart, and starting from the knob's angle makes them turn
        // with the pointer.
        const auto a = angle + juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        const auto light = facing (a);
        // Starts at radius 39.5, one pixel outside the bevel's 38.5, so the cap does not cover the
        // ridge ends.
        const auto inner = juce::Point<float> (centre, centre).getPointOnCircumference (capRadius + 3.5f, a);
        const auto outer = juce::Point<float> (centre, centre).getPointOnCircumference (skirtRadius - 0.8f, a);
        // Squaring the light sharpens the contrast: full light gives an alpha of 0.19, half light
        // 0.07 and the far side 0.03.
        g.setColour (juce::Colours::white.withAlpha (0.03f + 0.16f * light * light));
        g.drawLine ({ inner, outer }, 1.3f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // About 2.6 degrees, a little under half the ridge spacing, which puts the dark line in
        // the gap between two ridges.
        const auto offset = 0.045f;
        g.drawLine ({ juce::Point<float> (centre, centre).getPointOnCircumference (capRadius + 3.5f, a + offset),
                      juce::Point<float> (centre, centre).getPointOnCircumference (skirtRadius - 0.8f, a + offset) },
                    1.0f);
    }

    // The skirt is a cylinder lit from above: bright towards the top, falling off below.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), 0.0f, skirt.getY(), juce::Colours::black.withAlpha (0.30f), 0.0f, skirt.getBottom(), false));
    g.fillEllipse (skirt);

    // Rim light and a dark outline keep the edge crisp on any background.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (skirt, 1.2f);
    // The gradient reaches zero alpha at the centre and stays there beyond it, so the rim light
    // shows on the upper left side and fades out towards the lower right.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), skirt.getX(), skirt.getY(), juce::Colours::white.withAlpha (0.0f), skirt.getCentreX(), skirt.getCentreY(), false));
    g.drawEllipse (skirt.reduced (1.2f), 1.0f);
}

void paintCap (juce::Graphics& g)
{
    const auto bevel = circle (capRadius + 2.5f);
    // Runs from dark to light, opposite to the cap's own gradient, so the ring stands out as a
    // separate edge round the cap.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101113), bevel.getX(), bevel.getY(), juce::Colour (0xff4a4e55), bevel.getRight(), bevel.getBottom(), false));
    g.fillEllipse (bevel);

    const auto cap = circle (capRadius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3f45), cap.getX(), cap.getY(), juce::Colour (0xff1c1d21), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);

    // Spun finish: concentric reflections that form the bow tie of a lathe-turned face.
    constexpr int wedges = 90;

    for (int i = 0; i < wedges; ++i)
    {
        const auto a0 = juce::MathConstants<float>::twoPi * (float) i / (float) wedges;
        const auto a1 = juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) wedges;
        // The absolute cosine peaks in two opposite directions, which makes both halves of the bow
        // tie. The sixth power narrows them: 30 degrees off the peak leaves about 0.42, and 45
        // degrees leaves 0.125.
        const auto sheen = std::pow (std::abs (std::cos (a0 - lightAngle + 0.3f)), 6.0f);
        juce::Path wedge;
        // The extra 0.01 radians makes neighbouring wedges overlap slightly, which hides the
        // antialiased seams between them.
        wedge.addPieSegment (cap, a0, a1 + 0.01f, 0.0f);
        g.setColour (juce::Colours::white.withAlpha (0.11f * sheen));
        g.fillPath (wedge);
    }

    // A soft hot spot where the light meets the face, and a bright lip along its upper edge.
    const auto spot = juce::Point<float> (centre - 11.0f, centre - 13.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.08f), spot.x, spot.y, juce::Colours::transparentWhite, spot.x + 30.0f, spot.y, true));
    g.fillEllipse (cap);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (cap, 0.8f);

    juce::Path lip;
    // The arc runs from -2.0 to 0.6 radians, so its middle at -0.7 lies close to the light's
    // direction.
    lip.addCentredArc (centre, centre, capRadius - 0.8f, capRadius - 0.8f, 0.0f, -2.0f, 0.6f, true);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (lip, juce::PathStrokeType (1.0f));
}

void paintPointer (juce::Graphics& g, float angle)
{
    const juce::Point<float> c (centre, centre);
    const auto tip = c.getPointOnCircumference (capRadius - 3.0f, angle);
    // The line runs from radius 12.96 to 33. Its rounded ends add 1.8, so it stops at 34.8, still
    // on the cap of radius 36.
    const auto tail = c.getPointOnCircumference (capRadius * 0.36f, angle);

    juce::Path line;
    line.startNewSubPath (tail);
    line.lineTo (tip);
    juce::Path pointer;
    // Turns the line into an outline so that the same shape can be filled twice, as groove and as
    // pointer.
    juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (pointer, line);

    // Engraved groove under a filled white line.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // The groove is shifted straight down whatever the angle, since the light does not turn with
    // the knob.
    g.fillPath (pointer, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colour (0xfff4f1e8));
    g.fillPath (pointer);

    // The pointer continues as a notch across the skirt.
    const auto notchInner = c.getPointOnCircumference (capRadius + 4.5f, angle);
    const auto notchOuter = c.getPointOnCircumference (skirtRadius - 2.5f, angle);
    juce::Path notchLine;
    notchLine.startNewSubPath (notchInner);
    notchLine.lineTo (notchOuter);
    juce::Path notch;
    juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (notch, notchLine);
    g.setColour (juce::Colour (0xffe9e5da));
    g.fillPath (notch);
}
} // namespace

juce::Image KnobArt::strip()
{
    return FilmStrip::build (frameSize, frameSize, frames, [] (juce::Graphics& g, int frame)
                             { paintFrame (g, angleOfFrame (frame)); });
}

float KnobArt::angleOfFrame (int frame)
{
    // Dividing by frames - 1 puts the last frame exactly on endAngle. Of the 121 frames, frame 60
    // points straight up, and each step turns the knob 2.25 degrees.
    return startAngle + (endAngle - startAngle) * (float) frame / (float) (frames - 1);
}

void KnobArt::paintFrame (juce::Graphics& g, float angle)
{
    // The order matters: the skirt hides the middle of the shadow, the cap hides the middle of the
    // skirt, and the pointer goes last because it crosses both.
    paintShadow (g);
    paintSkirt (g, angle);
    paintCap (g);
    paintPointer (g, angle);
}
