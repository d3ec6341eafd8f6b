/*
 * Renders the dial meter's face, needles, arc lamps and level column, plus a separate
 * gain-reduction lamp bar. The dial parts are laid out in one common grid and turn about one
 * pivot, and each image is shifted or scaled from that grid into its own pixels, so they line up
 * when placed back at their areas. Needle and arc frames advance evenly in angle, while the
 * printed scale places decibels on a curve, so a level must be turned into an angle before it is
 * turned into a frame. The bypassed face reuses the same geometry with duller colours.
 */
#include "MeterArt.h"

#include "FilmStrip.h"

#include "editor/controls/MeterScale.h"

namespace
{
// Dial meter grid (the meter's own 482 x 256 coordinates) and where each image sits in it.
constexpr float gridWidth = 482.0f;
constexpr float gridHeight = 256.0f;
// This area and arcArea give the frame width of their strips and the origin that is subtracted
// while painting. Moving one shifts the drawing within its frame, so the place where the strip is
// shown has to move with it.
const juce::Rectangle<float> dialArea { 73.0f, 57.0f, 329.0f, 168.0f };
const juce::Rectangle<float> arcArea { 89.0f, 80.0f, 298.0f, 80.0f };
const juce::Rectangle<float> window { 57.0f, 48.0f, 361.0f, 190.0f };
const juce::Rectangle<float> inputLeds { 27.0f, 45.0f, 26.0f, 180.0f };
const juce::Rectangle<float> outputLeds { 429.0f, 45.0f, 26.0f, 180.0f };
const juce::Rectangle<float> inputPeakReadout { 30.0f, 25.0f, 44.0f, 22.0f };
const juce::Rectangle<float> outputPeakReadout { 411.0f, 25.0f, 44.0f, 22.0f };
const juce::Rectangle<float> inputRmsReadout { 67.0f, 191.0f, 55.0f, 20.0f };
const juce::Rectangle<float> outputRmsReadout { 361.0f, 191.0f, 55.0f, 20.0f };

// The needles turn about a pivot hidden below the window.
const juce::Point<float> pivot { 237.5f, 290.0f };
// Shared by the scale, needles and arc, so all three end at the same angles.
constexpr float sweep = 0.7853982f; // 45 degrees either side of vertical
// The hood's top is at y 226, inside the window, which ends at y 238. The needle tail radius of 66
// begins just outside this hood.
constexpr float hoodRadius = 64.0f;
constexpr float needleTail = 66.0f;
constexpr float needleTip = 209.0f;
// From the pivot outwards come the labels at 153, the ticks from 168 to 182 and the arc lamps from
// 188 to 204. The needle tip at 209 reaches past them all.
constexpr float tickInner = 168.0f;
constexpr float tickOuter = 182.0f;
constexpr float labelRadius = 153.0f;
constexpr float arcInner = 188.0f;
constexpr float arcOuter = 204.0f;
constexpr int arcSegments = 35;
constexpr int ledSegments = 17;

// The skew of the gain-reduction meter's lamp scale, as the panel sets it.
constexpr float lampSkew = 0.9f;

const juce::Colour inputNeedleColour { 0xff1c1916 };
const juce::Colour outputNeedleColour { 0xffc8321f };

// Angle 0 points straight up and positive angles go clockwise, so polar (182, 0) is (237.5, 108).
juce::Point<float> polar (float radius, float angle)
{
    return pivot.getPointOnCircumference (radius, angle);
}

juce::Path ringSegment (float inner, float outer, float fromAngle, float toAngle)
{
    juce::Path p;
    p.addCentredArc (pivot.x, pivot.y, outer, outer, 0.0f, fromAngle, toAngle, true);
    // The inner arc runs backwards and continues the same subpath, so closing it yields a curved
    // band. Running it forwards would make the outline cross itself.
    p.addCentredArc (pivot.x, pivot.y, inner, inner, 0.0f, toAngle, fromAngle, false);
    p.closeSubPath();
    return p;
}

juce::Colour arcColourAt (float angle)
{
    // Uses the same -3 dB limit as the red zone in paintScale. The arc lamps pass their starting
    // edge, so a lamp that straddles the limit stays amber: lamps 0 to 29 are amber and 30 to 34
    // red.
    return angle >= MeterArt::angleOfLevel (-3.0f) ? ArtStyle::red : ArtStyle::amber;
}
} // namespace

MeterArt::MeterArt (const ArtStyle& s)
    : style (s)
{
}

float MeterArt::angleOfFrame (int frame)
{
    // Linear in the frame: the first frame rests at -45 degrees and the last at +45.
    return -sweep + 2.0f * sweep * (float) frame / (float) (needleFrames - 1);
}

float MeterArt::angleOfLevel (float decibels)
{
    // Levels outside -60 ... 0 dB are held at the ends, which also keeps the base of the power
    // from going negative.
    const auto p = (juce::jlimit (-60.0f, 0.0f, decibels) + 60.0f) / 60.0f;
    // The exponent gives the loud end most of the arc: -30 dB is halfway in decibels but lands
    // near -34.5 degrees, -20 dB near -19.4 and -3 dB near +31.8.
    return -sweep + 2.0f * sweep * std::pow (p, 3.1f);
}

//==============================================================================
juce::Image MeterArt::face (bool bypassed) const
{
    return FilmStrip::single (494, 271, [&] (juce::Graphics& g)
                              {
        // Drawn in the meter's grid; the editor stretches the image back over that grid.
        g.addTransform (juce::AffineTransform::scale (494.0f / gridWidth, 271.0f / gridHeight));

        const auto bezel = juce::Rectangle<float> (0.0f, 0.0f, gridWidth, gridHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2e3136), 0.0f, 0.0f,
                                                 juce::Colour (0xff141517), 0.0f, gridHeight, false));
        g.fillRoundedRectangle (bezel, 12.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (bezel.reduced (0.75f), 12.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (bezel.reduced (3.0f), 10.0f, 1.0f);

        // The side columns come first because the input column's recess ends at x 55 while the
        // window's ring starts at x 54, so the ring covers the overlap.
        paintSideColumns (g, bypassed);
        paintWindow (g, bypassed); });
}

void MeterArt::paintSideColumns (juce::Graphics& g, bool bypassed) const
{
    const auto legendColour = bypassed ? ArtStyle::legendDim.darker (0.4f) : ArtStyle::legendDim;

    // One loop serves both channels so that they stay alike. It paints empty recesses and
    // captions, while the level segments come from led().
    for (const auto& [readout, leds, caption] : { std::tuple { inputPeakReadout, inputLeds, "IN" },
                                                  std::tuple { outputPeakReadout, outputLeds, "OUT" } })
    {
        ArtStyle::recess (g, readout.expanded (3.0f, 2.0f), 3.0f, juce::Colour (0xff08090a));
        // The readout recess reaches down to y 49 and this one starts at y 42, so the two overlap
        // and the one painted later shows in the shared strip.
        ArtStyle::recess (g, leds.expanded (2.0f, 3.0f), 3.0f, juce::Colour (0xff0a0b0c));

        style.text (g, "PEAK", { readout.getX() - 6.0f, 6.0f, readout.getWidth() + 12.0f, 13.0f }, 10.0f, legendColour, 0.12f);
        style.text (g, caption, { leds.getX() - 8.0f, leds.getBottom() + 6.0f, leds.getWidth() + 16.0f, 14.0f }, 11.0f, legendColour, 0.1f);
    }
}

void MeterArt::paintWindow (juce::Graphics& g, bool bypassed) const
{
    // Chrome ring round the glass.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0c0d0e), window.getX(), window.getY(), juce::Colour (0xff5a5e66), window.getX(), window.getBottom(), false));
    // Painted before the clip is set, because the ring lies outside the glass.
    g.fillRoundedRectangle (window.expanded (3.0f), 10.0f);

    g.saveState();
    juce::Path glass;
    glass.addRoundedRectangle (window, 8.0f);
    // Everything up to restoreState is confined to the rounded glass, so the rectangles and the
    // hood below may extend past it.
    g.reduceClipRegion (glass);

    const auto centre = juce::Point<float> (pivot.x, window.getY() + window.getHeight() * 0.55f);

    if (bypassed)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8f8574), centre.x, centre.y, juce::Colour (0xff4d473e), window.getX(), window.getY(), true));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff1cc), centre.x, centre.y, ArtStyle::faceEdge, window.getX() - 30.0f, window.getY() - 20.0f, true));
    g.fillRect (window);

    // The unlit track of the arc lamps.
    g.setColour ((bypassed ? juce::Colours::black : ArtStyle::faceInk).withAlpha (bypassed ? 0.18f : 0.12f));
    // Uses the same radii and sweep as the lamps in arc(), so a lit lamp falls on this track.
    g.fillPath (ringSegment (arcInner, arcOuter, -sweep, sweep));

    paintScale (g, bypassed);

    // Readout windows for the two RMS numbers, and the needle key under them.
    const auto ink = bypassed ? ArtStyle::faceInk.withAlpha (0.45f) : ArtStyle::faceInk;

    for (const auto& [readout, caption, needleColour] : { std::tuple { inputRmsReadout, "IN", inputNeedleColour },
                                                          std::tuple { outputRmsReadout, "OUT", outputNeedleColour } })
    {
        g.setColour (juce::Colours::white.withAlpha (bypassed ? 0.05f : 0.28f));
        g.fillRoundedRectangle (readout.expanded (1.0f), 4.0f);
        g.setColour (ArtStyle::faceInk.withAlpha (0.35f));
        g.drawRoundedRectangle (readout.expanded (1.0f), 4.0f, 0.8f);

        // The key starts 5 below the readout: a 12-wide bar in the needle's colour, then the
        // caption, which begins 20 in from the left to clear it.
        const auto key = juce::Rectangle<float> (readout.getX(), readout.getBottom() + 5.0f, readout.getWidth(), 13.0f);
        g.setColour (bypassed ? needleColour.withAlpha (0.45f) : needleColour);
        g.fillRoundedRectangle (key.getX() + 6.0f, key.getCentreY() - 1.25f, 12.0f, 2.5f, 1.0f);
        style.text (g, caption, key.withTrimmedLeft (20.0f), 11.5f, ink, 0.1f, juce::Justification::centredLeft);
    }

    style.text (g, "dB", { pivot.x - 30.0f, 178.0f, 60.0f, 16.0f }, 13.0f, ink, 0.05f);
    style.text (g, "RMS", { pivot.x - 30.0f, 194.0f, 60.0f, 12.0f }, 8.5f, ink.withMultipliedAlpha (0.7f), 0.25f);

    // The hood over the pivot, where the needles come out.
    const auto hood = juce::Rectangle<float> (hoodRadius * 2.0f, hoodRadius * 2.0f).withCentre (pivot);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillEllipse (hood.expanded (4.0f));
    // The gradient is 40 long but 12 units of it are visible, so the hood shows mainly the lighter
    // end.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3e44), pivot.x, hood.getY(), juce::Colour (0xff111214), pivot.x, hood.getY() + 40.0f, false));
    g.fillEllipse (hood);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawEllipse (hood.reduced (0.8f), 1.0f);

    // Glass: a soft reflection and a shadow cast by the chrome ring.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (bypassed ? 0.04f : 0.10f), window.getX(), window.getY(), juce::Colours::transparentWhite, window.getX() + 140.0f, window.getY() + 120.0f, false));
    g.fillRect (window);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.4f), 0.0f, window.getY(), juce::Colours::transparentBlack, 0.0f, window.getY() + 9.0f, false));
    g.fillRect (window);
    g.restoreState();
}

void MeterArt::paintScale (juce::Graphics& g, bool bypassed) const
{
    const auto ink = bypassed ? ArtStyle::faceInk.withAlpha (0.45f) : ArtStyle::faceInk;
    const auto redInk = bypassed ? ArtStyle::faceRed.withAlpha (0.45f) : ArtStyle::faceRed;
    // The angle at which the base line ends and the red zone begins, so the two meet without a
    // gap.
    const auto hot = angleOfLevel (-3.0f);

    // Red zone along the outside of the ticks.
    g.setColour (redInk);
    g.fillPath (ringSegment (tickOuter - 4.0f, tickOuter, hot, sweep));

    // Base line of the scale.
    juce::Path base;
    base.addCentredArc (pivot.x, pivot.y, tickOuter - 4.0f, tickOuter - 4.0f, 0.0f, -sweep, hot, true);
    g.setColour (ink);
    g.strokePath (base, juce::PathStrokeType (1.2f));

    struct Mark
    {
        float db;
        bool major;
    };
    // Marks are given in decibels and placed by angleOfLevel, so a change to its curve moves ticks
    // and labels together.
    const Mark marks[] { { -60.0f, true }, { -40.0f, true }, { -35.0f, false }, { -30.0f, true }, { -25.0f, false }, { -20.0f, true }, { -17.5f, false }, { -15.0f, true }, { -12.5f, false }, { -10.0f, true }, { -8.0f, false }, { -6.0f, true }, { -5.0f, false }, { -4.0f, false }, { -3.0f, true }, { -2.0f, false }, { -1.0f, false }, { 0.0f, true } };

    for (const auto& mark : marks)
    {
        const auto angle = angleOfLevel (mark.db);
        // The small tolerance keeps the -3 dB mark red even if rounding puts its angle a hair
        // below the limit.
        const auto colour = angle >= hot - 0.001f ? redInk : ink;
        g.setColour (colour);
        g.drawLine ({ polar (mark.major ? tickInner : tickInner + 6.0f, angle), polar (tickOuter, angle) },
                    mark.major ? 1.8f : 1.1f);

        // The -60 tick carries no number: -40 dB sits just 3 degrees away, about 8 units at the
        // label radius, so their 36-wide label boxes would overlap.
        if (mark.major && mark.db > -60.0f)
        {
            // The cast drops any fraction. The major marks are whole numbers, whereas -17.5 would
            // be printed as -17.
            const auto text = mark.db == 0.0f ? juce::String ("0") : juce::String ((int) mark.db);
            const auto at = polar (labelRadius, angle);
            style.text (g, text, juce::Rectangle<float> (36.0f, 16.0f).withCentre (at), 13.5f, colour);
        }
    }
}

//==============================================================================
juce::Image MeterArt::needle (bool output) const
{
    const auto colour = output ? outputNeedleColour : inputNeedleColour;

    return FilmStrip::build ((int) dialArea.getWidth(), (int) dialArea.getHeight(), needleFrames, [&] (juce::Graphics& g, int frame)
                             {
        // Moves the dial area's corner to the frame's origin, so the blade can be computed in grid
        // coordinates like the face.
        g.addTransform (juce::AffineTransform::translation (-dialArea.getX(), -dialArea.getY()));
        const auto angle = angleOfFrame (frame);

        juce::Path blade;
        // Near the ends of the sweep the tail falls below the dial area, at about y 243 against
        // its bottom at 225, and the frame's clip cuts it off there.
        const auto tail = polar (needleTail, angle);
        const auto tip = polar (needleTip, angle);
        // A vector at right angles to the needle's direction. The blade is 2.8 wide at the tail
        // and tapers to about 1 at the tip.
        const auto side = juce::Point<float> (std::cos (angle), std::sin (angle)) * 1.4f;
        blade.startNewSubPath (tail - side);
        blade.lineTo (tail + side);
        blade.lineTo (tip + side * 0.35f);
        blade.lineTo (tip - side * 0.35f);
        blade.closeSubPath();

        // Shadow on the face, offset down and right as the light comes from above.
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillPath (blade, juce::AffineTransform::translation (2.0f, 3.0f));
        g.setColour (colour);
        g.fillPath (blade); });
}

juce::Image MeterArt::arc() const
{
    return FilmStrip::build ((int) arcArea.getWidth(), 82, needleFrames, [&] (juce::Graphics& g, int frame)
                             {
        // Frames are 82 high and drawn into the grid's 80-high arc area.
        g.addTransform (juce::AffineTransform::translation (-arcArea.getX(), -arcArea.getY())
                            .scaled (1.0f, 82.0f / arcArea.getHeight()));

        // Counts lamps in proportion to the frame, so the lit edge sits at angleOfFrame (frame)
        // and arc and needle agree when both show the same frame.
        const auto lit = (float) frame * (float) arcSegments / (float) (needleFrames - 1);
        const auto step = 2.0f * sweep / (float) arcSegments;
        const auto gap = step * 0.22f;

        for (int s = 0; s < arcSegments; ++s)
        {
            // The lamp at the edge fades in: with lit at 12.4, lamps 0 to 11 get 1, lamp 12 gets
            // 0.4 and the loop ends at lamp 13. Frame 0 lights none and stays transparent.
            const auto amount = juce::jlimit (0.0f, 1.0f, lit - (float) s);

            if (amount <= 0.0f)
                break;

            // A lit lamp: a faint halo round it, the lens, and a hot line along its middle.
            const auto from = -sweep + step * (float) s + gap * 0.5f;
            // Each lamp takes 78 percent of its step with half a gap at either side, so it is
            // centred: about 2 degrees of lens in a step of 2.57.
            const auto to = from + step - gap;
            const auto colour = arcColourAt (from);
            g.setColour (colour.withAlpha (0.22f * amount));
            // The halo grows by 0.4 of a gap at each end, less than half, so the halos of
            // neighbouring lamps do not touch.
            g.fillPath (ringSegment (arcInner - 1.5f, arcOuter + 1.5f, from - gap * 0.4f, to + gap * 0.4f));
            g.setColour (colour.withAlpha (amount));
            g.fillPath (ringSegment (arcInner + 1.5f, arcOuter - 1.5f, from, to));
            g.setColour (colour.interpolatedWith (juce::Colours::white, 0.55f).withAlpha (amount));
            g.fillPath (ringSegment (arcInner + 5.5f, arcOuter - 5.5f, from + gap * 0.3f, to - gap * 0.3f));
        } });
}

juce::Image MeterArt::led() const
{
    return FilmStrip::build ((int) inputLeds.getWidth(), (int) inputLeds.getHeight(), ledFrames, [&] (juce::Graphics& g, int frame)
                             {
        const auto segmentHeight = inputLeds.getHeight() / (float) ledSegments;
        // Integer division makes each count above zero last two frames: frame 0 lights none,
        // frames 1 and 2 light one, frames 3 and 4 two. All 17 are lit from frame 33.
        const auto lit = (frame + 1) / 2;

        for (int s = 0; s < ledSegments; ++s)
        {
            // Segment 0 is at the bottom, so the column fills upwards. Each takes 180 / 17, about
            // 10.6 pixels, of which 3.2 are left as spacing.
            const auto y = inputLeds.getHeight() - segmentHeight * (float) (s + 1);
            const auto area = juce::Rectangle<float> (3.0f, y + 1.6f, inputLeds.getWidth() - 6.0f, segmentHeight - 3.2f);
            // The top two segments are red, the two below them yellow and the other thirteen
            // amber.
            const auto colour = s >= ledSegments - 2 ? ArtStyle::red : (s >= ledSegments - 4 ? juce::Colour (0xffffc640) : ArtStyle::amber);
            const auto on = s < lit;

            if (on)
            {
                juce::Path p;
                p.addRoundedRectangle (area, 1.5f);
                // The glow is drawn first so that the lens covers its middle. Its radius matches
                // the 3-pixel margin at each side of the frame.
                ArtStyle::glow (g, p, colour.withAlpha (0.7f), 3.0f);
                g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), area.getCentreX(), area.getCentreY(),
                                                         colour, area.getX(), area.getY(), true));
            }
            else
            {
                g.setColour (colour.darker (2.6f).withAlpha (0.9f));
            }

            g.fillRoundedRectangle (area, 1.5f);
            g.setColour (juce::Colours::white.withAlpha (on ? 0.35f : 0.06f));
            g.fillRect (area.withHeight (1.0f).reduced (1.5f, 0.0f).translated (0.0f, 0.8f));
        } });
}

juce::Image MeterArt::gainReductionLamps() const
{
    constexpr int width = 500;
    constexpr int height = 57;
    constexpr int lamps = 10;

    return FilmStrip::build (width, height, lampFrames, [&] (juce::Graphics& g, int frame)
                             {
        // Each frame contains the complete bar, with plate, captions and unlit lamps, so one frame
        // can be shown without a separate background.
        const auto plate = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2c31), 0.0f, 0.0f, juce::Colour (0xff16171a), 0.0f, (float) height, false));
        g.fillRoundedRectangle (plate, 9.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (plate.reduced (0.75f), 9.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (plate.reduced (2.5f), 7.5f, 1.0f);

        // Readout window for the number the meter prints at its right end.
        ArtStyle::recess (g, { 0.84f * (float) width + 2.0f, 6.0f, 0.16f * (float) width - 8.0f, (float) height - 12.0f }, 4.0f,
                          juce::Colour (0xff08090a));

        style.text (g, "GR", { 10.0f, 8.0f, 46.0f, 22.0f }, 17.0f, ArtStyle::legend, 0.12f);
        style.text (g, "dB", { 10.0f, 33.0f, 46.0f, 14.0f }, 10.5f, ArtStyle::legendDim, 0.1f);

        const auto firstX = 80.0f;
        // Ten lamps at this pitch put the last one at x 404 and its recess edge at 419, with the
        // readout recess starting at 422. A wider pitch or another lamp would run into it.
        const auto pitch = 36.0f;

        for (int k = 0; k < lamps; ++k)
        {
            const auto x = firstX + pitch * (float) k;
            // The frame number is the count of lit lamps, from none at frame 0 to all ten at frame
            // 10.
            const auto lit = k < frame;
            const auto colour = k >= 7 ? ArtStyle::red : ArtStyle::amber;
            ArtStyle::recess (g, juce::Rectangle<float> (30.0f, 20.0f).withCentre ({ x, 19.0f }), 5.0f, juce::Colour (0xff0b0b0c));
            // An unlit lamp is darkened here and again inside lamp(), which sets it well apart
            // from a lit one.
            ArtStyle::lamp (g, juce::Rectangle<float> (24.0f, 13.0f).withCentre ({ x, 19.0f }), lit ? colour : colour.darker (2.4f), lit);

            // Each lamp is marked with the reduction (dB) from which the meter lights it.
            const auto legend = MeterScale::lampLegend (k + 1, lampSkew);
            style.text (g, juce::String (legend), { x - 16.0f, 33.0f, 32.0f, 14.0f }, 11.5f, ArtStyle::legendDim);
        } });
}
