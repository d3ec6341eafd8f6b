/*
 * Draws the switches and buttons as strips with one frame per state. Every frame is built in the
 * same order: paintCap() lays down the bezel and cap, capArea() gives the space inside, and lamps,
 * text or icons go on top. In the two-state buttons frame 1 is lit with the cap pressed, while the
 * A/B switch and the oversampling type selector light the position that equals the frame number
 * and keep the cap raised. Code that shows a strip depends on this frame order.
 */
#include "SwitchArt.h"

#include "FilmStrip.h"

namespace
{
const juce::Colour legendOff { 0xffb9b8b2 };

// Moves the lamp's colour 45 percent of the way to white, so lit text keeps the hue but reads
// brighter than the lamp: a channel at 100 comes out near 170.
juce::Colour litLegendFor (juce::Colour lampColour)
{
    return lampColour.interpolatedWith (juce::Colours::white, 0.45f);
}
} // namespace

SwitchArt::SwitchArt (const ArtStyle& s)
    : style (s)
{
}

//==============================================================================
juce::Rectangle<float> SwitchArt::capArea (juce::Rectangle<float> frame)
{
    return frame.reduced (2.5f);
}

// The lamp takes the cap's rows 4 to 7. Legends under a lamp trim 9 px off the top, which leaves a
// 2 px gap, so the two numbers belong together. centreX is separate from the cap so that one cap
// can carry several lamps.
juce::Rectangle<float> SwitchArt::lampArea (juce::Rectangle<float> cap, float centreX, float width)
{
    return { centreX - width * 0.5f, cap.getY() + 4.0f, width, 3.0f };
}

// Paints from the back forward: bezel, shadow, cap, warm tint, edge lines. The pressed look comes
// from darker top colours, a shadow moved down 0.5 px instead of 1.2, and a weaker top lip, while
// the cap itself stays in place, so legends need no offset.
void SwitchArt::paintCap (juce::Graphics& g, juce::Rectangle<float> frame, bool pressed) const
{
    // Bezel: the cut in the plate that the cap sits in.
    ArtStyle::recess (g, frame.reduced (0.5f), 5.5f, ArtStyle::recessDark);

    const auto cap = capArea (frame);
    const auto top = pressed ? juce::Colour (0xff33363b) : juce::Colour (0xff44484e);
    const auto bottom = pressed ? juce::Colour (0xff292b2f) : juce::Colour (0xff2a2d31);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (cap.translated (0.0f, pressed ? 0.5f : 1.2f), 4.5f);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, cap.getY(), bottom, 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 4.5f);

    if (pressed)
    {
        // Light from behind the cap warms its face a little.
        g.setGradientFill (juce::ColourGradient (ArtStyle::amber.withAlpha (0.10f), cap.getCentreX(), cap.getCentreY(), ArtStyle::amber.withAlpha (0.0f), cap.getX(), cap.getY(), true));
        // The tint is radial and fades out exactly at the corners, since the gradient's second
        // point is the cap's top left corner. The same rounded shape keeps it off the bezel.
        g.fillRoundedRectangle (cap, 4.5f);
    }

    // Edge light: bright top lip, dark bottom lip.
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.07f : 0.16f));
    // Stopping 4 px short at both ends keeps the highlight off the rounded corners.
    g.drawLine (cap.getX() + 4.0f, cap.getY() + 0.7f, cap.getRight() - 4.0f, cap.getY() + 0.7f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (cap, 4.5f, 0.8f);
}

// Both states pass the same area and text height, so only the colour and the glow change between
// frames.
void SwitchArt::paintLegend (juce::Graphics& g, const juce::String& legend, juce::Rectangle<float> area, float height, juce::Colour litColour, bool lit) const
{
    if (lit)
        style.glowingText (g, legend, area, height, litLegendFor (litColour), 2.5f, 0.04f);
    else
        style.glowingText (g, legend, area, height, legendOff, 0.0f, 0.04f);
}

// The path is filled, not stroked, so an icon made of lines must be turned into an outline before
// it is passed in. The glow is painted first and lies beneath the fill.
void SwitchArt::paintIcon (juce::Graphics& g, const juce::Path& icon, juce::Colour litColour, bool lit) const
{
    if (lit)
    {
        ArtStyle::glow (g, icon, litColour.withAlpha (0.8f), 3.0f);
        g.setColour (litLegendFor (litColour));
    }
    else
    {
        g.setColour (legendOff);
    }

    g.fillPath (icon);
}

//==============================================================================
juce::Image SwitchArt::legendSwitch (int width, int height, const juce::String& legend, float legendHeight, juce::Colour lampColour) const
{
    return FilmStrip::build (width, height, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = frame == 1;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        paintCap (g, box, on);

        const auto cap = capArea (box);
        // The lamp takes 42 percent of the cap up to a limit of 18 px: a 45 px switch has a 40 px
        // cap and a 16.8 px lamp, while a 65 px switch reaches the limit.
        const auto lampWidth = juce::jmin (18.0f, cap.getWidth() * 0.42f);
        ArtStyle::lamp (g, lampArea (cap, cap.getCentreX(), lampWidth), on ? lampColour : lampColour.darker (2.2f), on);

        const auto textArea = cap.withTrimmedTop (9.0f).withTrimmedBottom (2.0f);
        paintLegend (g, legend, textArea, legendHeight, lampColour, on); });
}

juce::Image SwitchArt::abSwitch() const
{
    return FilmStrip::build (80, 38, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 38.0f);
        // Neither A nor B counts as pressed, so the cap looks the same in both frames and only the
        // lamps and letters tell them apart.
        paintCap (g, box, false);

        const auto cap = capArea (box);
        const auto halves = std::array<juce::Rectangle<float>, 2> { cap.withWidth (cap.getWidth() * 0.5f),
                                                                    cap.withTrimmedLeft (cap.getWidth() * 0.5f) };
        const std::array<const char*, 2> letters { "A", "B" };

        for (int side = 0; side < 2; ++side)
        {
            const auto lit = side == frame;
            const auto half = halves[(size_t) side];
            // The row comes from the whole cap and the centre from the half: with a 75 px cap the
            // lamps are centred at 21.25 and 58.75.
            ArtStyle::lamp (g, lampArea (cap, half.getCentreX(), 12.0f), lit ? ArtStyle::amber : ArtStyle::amberDark, lit);
            paintLegend (g, letters[(size_t) side], half.withTrimmedTop (9.0f).withTrimmedBottom (2.0f), 14.0f,
                         ArtStyle::amber, lit);
        }

        // Divider engraved between the two halves.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine (cap.getCentreX(), cap.getY() + 6.0f, cap.getCentreX(), cap.getBottom() - 6.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawLine (cap.getCentreX() + 1.0f, cap.getY() + 6.0f, cap.getCentreX() + 1.0f, cap.getBottom() - 6.0f, 1.0f); });
}

// The frame number packs two choices: odd frames are lit, and frames 2 and 3 copy from B to A.
// Frame 1 is therefore a lit "A > B" and frame 2 an unlit "B > A".
juce::Image SwitchArt::copyButton() const
{
    return FilmStrip::build (56, 38, 4, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = (frame % 2) == 1;
        const auto fromB = frame >= 2;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 56.0f, 38.0f);
        paintCap (g, box, on);

        const auto cap = capArea (box);
        ArtStyle::lamp (g, lampArea (cap, cap.getCentreX(), 16.0f), on ? ArtStyle::amber : ArtStyle::amberDark, on);

        const auto textArea = cap.withTrimmedTop (9.0f).withTrimmedBottom (1.0f);
        paintLegend (g, "COPY", textArea.withHeight (textArea.getHeight() * 0.5f), 9.0f, ArtStyle::amber, on);

        // "A > B" or "B > A": which slot the current settings are copied into.
        const auto row = textArea.withTrimmedTop (textArea.getHeight() * 0.5f);
        const auto from = fromB ? "B" : "A";
        const auto to = fromB ? "A" : "B";
        // Each letter gets 38 percent of the row, which leaves about 12 px of the 51 px cap in the
        // middle for the 6.5 px arrow.
        paintLegend (g, from, row.withWidth (row.getWidth() * 0.38f), 10.5f, ArtStyle::amber, on);
        paintLegend (g, to, row.withTrimmedLeft (row.getWidth() * 0.62f), 10.5f, ArtStyle::amber, on);

        juce::Path arrow;
        const auto c = row.getCentre();
        arrow.addTriangle (c.x - 3.0f, c.y - 3.5f, c.x - 3.0f, c.y + 3.5f, c.x + 3.5f, c.y);
        paintIcon (g, arrow, ArtStyle::amber, on); });
}

juce::Image SwitchArt::settingsButton() const
{
    return FilmStrip::build (46, 38, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = frame == 1;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 46.0f, 38.0f);
        paintCap (g, box, on);

        // A gear: eight teeth round a ring.
        const auto centre = box.getCentre();
        juce::Path gear;
        const auto teeth = 8;

        // The outline takes 16 steps of 22.5 degrees, with even steps at the outer radius and odd
        // ones at the inner. Each step adds two points at its own radius, and the line to the next
        // step forms the flank of a tooth.
        for (int i = 0; i < teeth * 2; ++i)
        {
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 2);
            const auto next = juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) (teeth * 2);
            const auto radius = (i % 2 == 0) ? 9.5f : 7.2f;
            const auto p0 = centre.getPointOnCircumference (radius, angle);
            const auto p1 = centre.getPointOnCircumference (radius, next);

            if (i == 0)
                gear.startNewSubPath (p0);
            else
                gear.lineTo (p0);

            gear.lineTo (p1);
        }

        gear.closeSubPath();
        gear.addEllipse (centre.x - 3.2f, centre.y - 3.2f, 6.4f, 6.4f);
        // Even-odd filling makes the inner circle a hole whichever way round it was added; with
        // non-zero winding that would depend on its direction.
        gear.setUsingNonZeroWinding (false);
        paintIcon (g, gear, ArtStyle::amber, on); });
}

juce::Image SwitchArt::arrowButton (bool next) const
{
    return FilmStrip::build (22, 38, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = frame == 1;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 22.0f, 38.0f);
        paintCap (g, box, on);

        const auto c = box.getCentre();
        // The sign mirrors the chevron about the centre at x = 11: for next the tail is at 8.5 and
        // the tip at 14, for previous they are at 13.5 and 8.
        const auto dir = next ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath (c.x - 2.5f * dir, c.y - 6.0f);
        chevron.lineTo (c.x + 3.0f * dir, c.y);
        chevron.lineTo (c.x - 2.5f * dir, c.y + 6.0f);

        juce::Path stroked;
        // Filling the open chevron itself would give a solid triangle, so its stroke is made into
        // a shape first.
        juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (stroked, chevron);
        paintIcon (g, stroked, ArtStyle::amber, on); });
}

juce::Image SwitchArt::storeSizeButton() const
{
    return FilmStrip::build (50, 24, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = frame == 1;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 50.0f, 24.0f);
        paintCap (g, box, on);
        // There is no lamp here, so the legend gets the whole cap. At 24 px the cap is only 19 px
        // high, and the usual trimming would leave 8 px for 9.5 px text.
        paintLegend (g, "SIZE", capArea (box), 9.5f, ArtStyle::amber, on); });
}

juce::Image SwitchArt::themeSwitch() const
{
    return FilmStrip::build (50, 50, 2, [&] (juce::Graphics& g, int frame)
                             {
        const auto on = frame == 1;
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 50.0f, 50.0f);
        paintCap (g, box, on);

        const auto cap = capArea (box);
        ArtStyle::lamp (g, lampArea (cap, cap.getCentreX(), 16.0f), on ? ArtStyle::amber : ArtStyle::amberDark, on);

        // Half-filled disc: the usual sign for a light or dark look.
        const auto disc = juce::Rectangle<float> (0.0f, 0.0f, 18.0f, 18.0f).withCentre ({ cap.getCentreX(), cap.getCentreY() + 4.0f });
        juce::Path ring;
        ring.addEllipse (disc);
        juce::Path ringStroke;
        juce::PathStrokeType (1.6f).createStrokedPath (ringStroke, ring);
        juce::Path half;
        // Angles run clockwise from twelve o'clock, so zero to pi fills the right half. It joins
        // the ring in one path, and both parts glow and light as a single icon.
        half.addPieSegment (disc, 0.0f, juce::MathConstants<float>::pi, 0.0f);
        ringStroke.addPath (half);
        paintIcon (g, ringStroke, ArtStyle::amber, on); });
}

juce::Image SwitchArt::oversamplingTypeSelector() const
{
    return FilmStrip::build (56, 38, 3, [&] (juce::Graphics& g, int frame)
                             {
        const auto box = juce::Rectangle<float> (0.0f, 0.0f, 56.0f, 38.0f);
        paintCap (g, box, false);

        const auto cap = capArea (box);
        const auto slot = cap.getWidth() / 3.0f;

        for (int position = 0; position < 3; ++position)
        {
            const auto lit = position == frame;
            // The 51 px cap splits into three 17 px columns starting at 2.5, 19.5 and 36.5, and
            // each 9 px lamp has 4 px free on either side.
            const auto column = cap.withX (cap.getX() + slot * (float) position).withWidth (slot);
            ArtStyle::lamp (g, lampArea (cap, column.getCentreX(), 9.0f), lit ? ArtStyle::amber : ArtStyle::amberDark, lit);
            // Positions count from zero but the printed numbers from one, so frame 0 lights "1".
            paintLegend (g, juce::String (position + 1), column.withTrimmedTop (9.0f).withTrimmedBottom (2.0f), 13.5f,
                         ArtStyle::amber, lit);
        } });
}
