/*
 * Paints the flat faceplate picture in one pass: the plate, engraved legends, knob scales, and the
 * wells and trays that the controls lie over. background() runs its painters from back to front,
 * and since the first one fills the whole panel, the others have to follow it. Positions come
 * partly from the PanelLayout boxes and partly from fixed pixel numbers that fall between those
 * boxes, so moving a box can mean changing numbers here too. One routine paints the badge at two
 * sizes, small in the panel's corner and large as the logo.
 */
#include "PanelArt.h"

#include "FilmStrip.h"
#include "KnobArt.h"
#include "PanelLayout.h"

namespace
{
constexpr float width = (float) PanelLayout::panelWidth;
constexpr float height = (float) PanelLayout::panelHeight;

// Centre of the knob, not of its box. The box is 150 px high but the knob's frame is only the 124
// px square at its top, so attack at (47, 594) gives (109, 656); centreY() would land 13 px lower.
juce::Point<float> knobCentre (const PanelLayout::Box& box)
{
    return { box.x + PanelLayout::knobSize * 0.5f, box.y + PanelLayout::knobSize * 0.5f };
}
} // namespace

// Only a reference to the style is kept, so the ArtStyle must outlive this object.
PanelArt::PanelArt (const ArtStyle& s)
    : style (s)
{
}

juce::Image PanelArt::background() const
{
    return FilmStrip::single (PanelLayout::panelWidth, PanelLayout::panelHeight, [&] (juce::Graphics& g)
                              {
        paintPlate (g);
        paintTopBar (g);
        paintMeterWells (g);
        paintSelectorLegends (g);
        paintKnobScales (g);
        paintBottomRow (g); });
}

juce::Image PanelArt::logo() const
{
    return FilmStrip::single (512, 512, [] (juce::Graphics& g)
                              { paintBadge (g, { 0.0f, 0.0f, 512.0f, 512.0f }); });
}

//==============================================================================
void PanelArt::paintPlate (juce::Graphics& g) const
{
    ArtStyle::brushedPlate (g, { 0, 0, PanelLayout::panelWidth, PanelLayout::panelHeight }, ArtStyle::plateTop, ArtStyle::plateBottom, 570, 0.035f);

    // A broad soft highlight where the light falls on the upper half of the plate.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), width * 0.3f, height * 0.25f, juce::Colours::transparentWhite, width * 1.1f, height * 0.8f, true));
    // The gradient is radial: strongest at (171, 276) and gone about 760 px from there, so the
    // bottom edge of the plate gets none of it.
    g.fillRect (0.0f, 0.0f, width, height);

    // Machined edge of the faceplate.
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.drawRect (0.0f, 0.0f, width, height, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRect (1.0f, 1.0f, width - 2.0f, height - 2.0f, 1.0f);

    for (const auto& screw : { juce::Point<float> (12.0f, 62.0f), juce::Point<float> (width - 12.0f, 62.0f), juce::Point<float> (12.0f, 1036.0f), juce::Point<float> (width - 12.0f, 1036.0f) })
        paintScrew (g, screw);

    // These grooves separate the rows: the ratio selector (453 to 540) lies between the first two,
    // the knobs between the second and third, and the side-chain selector (959 to 1046) below the
    // third.
    paintDivider (g, 425.0f);
    paintDivider (g, 553.0f);
    paintDivider (g, 951.0f);
}

// A dark line with a faint light one directly under it reads as a groove lit from above. y is the
// top of the two-pixel pair.
void PanelArt::paintDivider (juce::Graphics& g, float y) const
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (18.0f, y, width - 36.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (18.0f, y + 1.0f, width - 36.0f, 1.0f);
}

void PanelArt::paintTopBar (juce::Graphics& g) const
{
    // The preset bar sits in this tray; its arrows, name field and the settings button lie over it.
    ArtStyle::recess (g, { 4.0f, 3.0f, width - 8.0f, 45.0f }, 7.0f, juce::Colour (0xff17181b));

    // Both texts keep 26 px from the sides, clear of the upper screws, whose shadows reach to
    // about 19 px. Their band, 51 to 75, fits between the tray's end at 48 and the gain-reduction
    // meter's top at 76.
    style.engravedText (g, "MARVOLT", { 26.0f, 51.0f, 240.0f, 24.0f }, 17.0f, ArtStyle::legend, 0.32f, juce::Justification::centredLeft);
    style.engravedText (g, "STEREO COMPRESSOR", { width - 26.0f - 240.0f, 51.0f, 240.0f, 24.0f }, 9.5f, ArtStyle::legendDim, 0.25f, juce::Justification::centredRight);
}

void PanelArt::paintMeterWells (juce::Graphics& g) const
{
    for (const auto& box : { PanelLayout::grMeter, PanelLayout::ioMeter })
    {
        const auto area = box.toRectangle();
        juce::Path outline;
        outline.addRoundedRectangle (area, 10.0f);
        // The shadow goes down first so that the black fill hides whatever part of it falls inside
        // the well.
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 8, { 0, 3 }).drawForPath (g, outline);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (area, 10.0f);
    }
}

void PanelArt::paintSelectorLegends (juce::Graphics& g) const
{
    // The column starts 6 px from the panel's edge and stops 4 px short of the selector: with
    // box.x at 106 it is 96 wide and ends at 102.
    const auto legendColumn = [] (const PanelLayout::Box& box)
    { return juce::Rectangle<float> (6.0f, box.y, box.x - 10.0f, box.h); };

    const auto ratioColumn = legendColumn (PanelLayout::ratio);
    style.engravedText (g, "RATIO", ratioColumn.withHeight (50.0f), 15.5f, ArtStyle::legend, 0.18f);
    // Trimming moves the top down and withHeight() then measures from there, so this line gets 505
    // to 535, below the 453 to 503 of the name.
    style.engravedText (g, ":1", ratioColumn.withTrimmedTop (52.0f).withHeight (30.0f), 12.0f, ArtStyle::legendDim, 0.1f);

    const auto scColumn = legendColumn (PanelLayout::scHpf);
    style.engravedText (g, "SC HPF", scColumn.withHeight (46.0f), 15.5f, ArtStyle::legend, 0.18f);
    style.engravedText (g, "Hz", scColumn.withTrimmedTop (48.0f).withHeight (35.0f), 12.0f, ArtStyle::legendDim, 0.1f);
}

void PanelArt::paintKnobScales (juce::Graphics& g) const
{
    // Each name has a 24 px band that starts 33 px above the knob's box, which leaves a 9 px gap:
    // for attack 561 to 585, with the box at 594.
    paintKnobScale (g, knobCentre (PanelLayout::attack), "ATTACK", "FAST", "SLOW", PanelLayout::attack.y - 33.0f);
    paintKnobScale (g, knobCentre (PanelLayout::release), "RELEASE", "FAST", "SLOW", PanelLayout::release.y - 33.0f);
    paintKnobScale (g, knobCentre (PanelLayout::mix), "MIX", "0", "100", PanelLayout::mix.y - 33.0f);
    paintKnobScale (g, knobCentre (PanelLayout::input), "INPUT", "-24", "+24", PanelLayout::input.y - 33.0f);
    paintKnobScale (g, knobCentre (PanelLayout::output), "OUTPUT", "-24", "+24", PanelLayout::output.y - 33.0f);
}

void PanelArt::paintKnobScale (juce::Graphics& g, juce::Point<float> centre, const juce::String& name, const juce::String& minLabel, const juce::String& maxLabel, float legendTop) const
{
    style.engravedText (g, name, { centre.x - 70.0f, legendTop, 140.0f, 24.0f }, 16.0f, ArtStyle::legend, 0.18f);

    constexpr int ticks = 11;

    for (int i = 0; i < ticks; ++i)
    {
        // Dividing by ticks - 1 puts the first and last tick exactly on the knob's start and end
        // angles. Eleven ticks make ten equal steps, and tick 5 marks the middle.
        const auto angle = KnobArt::startAngle + (KnobArt::endAngle - KnobArt::startAngle) * (float) i / (float) (ticks - 1);
        const auto major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const auto inner = centre.getPointOnCircumference (major ? 52.0f : 53.5f, angle);
        // The longest ticks end 60 px out, inside the 62 px half-width of the knob's frame, so a
        // frame that is opaque near its edge would cover them.
        const auto outer = centre.getPointOnCircumference (major ? 60.0f : 58.0f, angle);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine ({ inner.translated (0.0f, -0.8f), outer.translated (0.0f, -0.8f) }, major ? 2.0f : 1.4f);
        g.setColour (major ? ArtStyle::legend : ArtStyle::legendDim);
        g.drawLine ({ inner, outer }, major ? 2.0f : 1.4f);
    }

    const auto labelAt = [&] (const juce::String& text, float angle)
    {
        const auto at = centre.getPointOnCircumference (64.0f, angle);
        style.engravedText (g, text, juce::Rectangle<float> (44.0f, 14.0f).withCentre (at.translated (0.0f, 6.0f)), 11.5f, ArtStyle::legendDim, 0.08f);
    };

    labelAt (minLabel, KnobArt::startAngle);
    labelAt (maxLabel, KnobArt::endAngle);
}

void PanelArt::paintBottomRow (juce::Graphics& g) const
{
    paintDivider (g, 1050.0f);

    // The switches sit in a shallow tray; the badge fills the corner to their right.
    ArtStyle::recess (g, { 0.0f, 1055.0f, PanelLayout::copy.x + PanelLayout::copy.w + 3.0f, 46.0f }, 6.0f, juce::Colour (0xff1a1b1e));
    paintBadge (g, juce::Rectangle<float> (38.0f, 38.0f).withCentre ({ 538.0f, 1079.0f }));

    // The type selector fades out while oversampling is off; an empty bezel marks its place.
    const auto slot = PanelLayout::oversamplingType.toRectangle();
    // This has to follow the tray, which would otherwise paint over it. The inset and corner
    // radius equal those of the bezel in SwitchArt::paintCap().
    ArtStyle::recess (g, slot.reduced (0.5f), 5.5f, juce::Colour (0xff111214));
}

void PanelArt::paintScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto head = juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (head.expanded (1.2f).translated (0.0f, 0.6f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbfc2c8), head.getX(), head.getY(), juce::Colour (0xff4a4d53), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);

    // A hex socket, turned a little so the four screws do not look pasted.
    juce::Path socket;
    socket.addPolygon (centre, 6, 2.6f, 0.3f);
    g.setColour (juce::Colour (0xff1a1b1e));
    g.fillPath (socket);
}

// Lengths are in units of a 512-wide badge and scaled by the width alone, so the area should be
// square. At 38 px the scale is about 0.074, and the 30-unit ring becomes roughly 2.2 px wide.
void PanelArt::paintBadge (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto scale = area.getWidth() / 512.0f;
    const auto c = area.getCentre();
    const auto disc = [&] (float radius)
    { return juce::Rectangle<float> (radius * 2.0f * scale, radius * 2.0f * scale).withCentre (c); };

    // Turned aluminium ring round a black anodised disc.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9eaee), c.x, area.getY(), juce::Colour (0xff5d6068), c.x, area.getBottom(), false));
    g.fillEllipse (disc (252.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34363b), c.x, area.getY(), juce::Colour (0xff0d0e10), c.x, area.getBottom(), false));
    g.fillEllipse (disc (222.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc (222.0f), 3.0f * scale);

    // An arc of amber like the meter's lamps, over the letter.
    juce::Path arcPath;
    arcPath.addCentredArc (c.x, c.y, 176.0f * scale, 176.0f * scale, 0.0f, -0.9f, 0.9f, true);
    juce::Path arcStroke;
    // Turning the stroke into an outline lets the glow and the fill share one shape.
    juce::PathStrokeType (18.0f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arcStroke, arcPath);

    // Badges narrower than about 102 px get no glow, so the one on the panel goes without and the
    // logo has it.
    if (scale > 0.2f)
        ArtStyle::glow (g, arcStroke, ArtStyle::amber.withAlpha (0.6f), 14.0f * scale);

    g.setColour (ArtStyle::amber);
    g.fillPath (arcStroke);

    // A flat-topped M.
    const float outline[][2] { { -120, 110 }, { -120, -80 }, { -84, -80 }, { 0, 20 }, { 84, -80 }, { 120, -80 }, { 120, 110 }, { 84, 110 }, { 84, -18 }, { 0, 82 }, { -84, -18 }, { -84, 110 } };
    juce::Path letter;

    for (size_t i = 0; i < std::size (outline); ++i)
    {
        // The extra 14 units lower the letter to leave room for the arc. In the logo the first
        // point, (-120, 110), lands on (136, 380).
        const juce::Point<float> p (c.x + outline[i][0] * scale, c.y + (14.0f + outline[i][1]) * scale);

        if (i == 0)
            letter.startNewSubPath (p);
        else
            letter.lineTo (p);
    }

    letter.closeSubPath();
    g.setColour (juce::Colour (0xfff2efe6));
    g.fillPath (letter);
}
