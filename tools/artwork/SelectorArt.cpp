/*
 * Builds both selector strips through one routine, which differs between them only in labels, step
 * positions, slot height and text size. The quick-value rectangles from PanelLayout set the
 * position of each mark, value and cap, so changing a fraction there moves the artwork along with
 * the button. Labels and buttons are paired by index.
 */
#include "SelectorArt.h"

#include "FilmStrip.h"
#include "PanelLayout.h"

// The style is held by reference and must outlive this object.
SelectorArt::SelectorArt (const ArtStyle& s)
    : style (s)
{
}

juce::Image SelectorArt::ratio() const
{
    juce::Array<juce::Rectangle<float>> buttons;

    // The label count drives the loop, so PanelLayout needs a fraction for each label; an extra
    // label would read past the end of that array.
    for (int i = 0; i < PanelLayout::ratioLabels.size(); ++i)
        buttons.add (PanelLayout::ratioQuickButton (i));

    return build (PanelLayout::ratioLabels, buttons, 24.0f, 17.0f);
}

juce::Image SelectorArt::scHpf() const
{
    juce::Array<juce::Rectangle<float>> buttons;

    for (int i = 0; i < PanelLayout::scHpfLabels.size(); ++i)
        buttons.add (PanelLayout::scHpfQuickButton (i));

    return build (PanelLayout::scHpfLabels, buttons, 22.0f, 15.0f);
}

juce::Image SelectorArt::build (const juce::StringArray& labels, const juce::Array<juce::Rectangle<float>>& buttons, float trackY, float labelHeight) const
{
    return FilmStrip::build (width, frameHeight, labels.size(), [&] (juce::Graphics& g, int frame)
                             {
        const auto first = buttons.getFirst().getCentreX();
        const auto last = buttons.getLast().getCentreX();

        // The slot runs 16 px past the outer step centres, 5 px more than half the cap's width.
        // For ratio the centres are 53 and 373, so it spans 37 to 389.
        ArtStyle::recess (g, { first - 16.0f, trackY - 4.0f, last - first + 32.0f, 8.0f }, 4.0f, juce::Colour (0xff0c0d0f));

        for (int step = 0; step < labels.size(); ++step)
        {
            const auto button = buttons[step];
            const auto x = button.getCentreX();
            const auto active = step == frame;

            // Index mark above the slot.
            g.setColour (active ? ArtStyle::amberHot : ArtStyle::legendDim);
            g.fillRoundedRectangle (x - 1.0f, trackY - 17.0f, 2.0f, 6.0f, 1.0f);

            // Narrow buttons are widened to 40 px about their own centre, such as the 30 px one at
            // side-chain step 1, so the value stays under its mark.
            const auto labelArea = button.withSizeKeepingCentre (juce::jmax (button.getWidth(), 40.0f), button.getHeight());

            if (active)
                style.glowingText (g, labels[step], labelArea, labelHeight, ArtStyle::amberHot, 3.0f, 0.02f);
            else
                style.glowingText (g, labels[step], labelArea, labelHeight, juce::Colour (0xffa9a8a3), 0.0f, 0.02f);
        }

        // The cap comes last because it has to cover the slot.
        paintThumb (g, buttons[frame].getCentreX(), trackY); });
}

void SelectorArt::paintThumb (juce::Graphics& g, float centreX, float centreY) const
{
    const auto thumb = juce::Rectangle<float> (22.0f, 32.0f).withCentre ({ centreX, centreY });

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (thumb.translated (1.0f, 3.0f).expanded (1.0f), 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dade), thumb.getX(), thumb.getY(), juce::Colour (0xff7d8088), thumb.getX(), thumb.getBottom(), false));
    g.fillRoundedRectangle (thumb, 3.5f);

    // Grip lines machined across the cap, with the index line in the middle.
    for (int i = -3; i <= 3; ++i)
    {
        if (i == 0)
            continue;

        // The lines sit 4, 8 and 12 px either side of the centre, inside the cap's 16 px
        // half-height.
        const auto y = centreY + (float) i * 4.0f;
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.drawLine (thumb.getX() + 3.0f, y, thumb.getRight() - 3.0f, y, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (thumb.getX() + 3.0f, y + 1.0f, thumb.getRight() - 3.0f, y + 1.0f, 1.0f);
    }

    g.setColour (juce::Colour (0xff1b1c1f));
    g.fillRect (juce::Rectangle<float> (thumb.getX() + 2.0f, centreY - 1.25f, thumb.getWidth() - 4.0f, 2.5f));

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (thumb, 3.5f, 0.8f);
}
