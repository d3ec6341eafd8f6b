// Lays the embedded artwork out as the editor does, straight from the film strips, and writes
// what the panel looks like at full size: at rest, with everything engaged, and a sheet of
// single frames at twice their size. Usage: MarvoltPreview <output folder> <font file>
#include "MarvoltAssets.h"
#include "PanelLayout.h"
#include "editor/controls/MeterScale.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
using PanelLayout::Box;

// Decodes the PNG afresh on each call, with no cache, so frameSheet decodes a strip once for every
// entry that names it. A missing resource is reported on stderr and gives an invalid image of zero
// size; the run carries on without it.
juce::Image embedded (const char* resourceName)
{
    int size = 0;

    if (const auto* data = MarvoltAssets::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    std::cerr << "MarvoltPreview: missing resource " << resourceName << "\n";
    return {};
}

// Frames are stacked top to bottom in equal heights, frame 0 uppermost. The index isn't clamped
// here, so callers must keep it within 0 to frames - 1.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    if (! strip.isValid())
        return {};

    // Integer division: the strip height should be a multiple of the frame count, otherwise the
    // remainder is left unused at the bottom and later frames drift from their true position.
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

// Stretches one frame to fill the area, ignoring its proportions. Like any JUCE image drawing it
// uses the opacity of the context's current colour, so what was set before the call matters.
void drawFrame (juce::Graphics& g, const char* resourceName, int frames, int index, juce::Rectangle<float> area)
{
    const auto frame = frameOf (embedded (resourceName), frames, index);

    if (frame.isValid())
        g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit);
}

/** What the panel shows: the controls' values and the meters' readings. */
struct PanelState
{
    bool bypass = false, phase = false, sideChain = false, sub = false, oversampling = false, hammer = false, b = false;
    bool copyLit = false, settingsLit = false;
    // These go straight to drawFrame as frame indices, so they must stay within their strips:
    // osType 0 to 2, ratioStep 0 to 6, scHpfStep 0 to 9.
    int osType = 0, ratioStep = 2, scHpfStep = 0;
    // Knob positions from 0 to 1, not parameter values; paintKnob turns them into frames.
    float attack = 0.5f, release = 0.5f, mix = 0.0f, input = 0.5f, output = 0.5f;
    // Levels rest at -60, the same value main sets for the bypassed picture.
    float inRms = -60.0f, outRms = -60.0f, inPeak = -60.0f, outPeak = -60.0f, arcLevel = -60.0f, reduction = 0.0f;
    juce::String valueLabel; // shown under the mix knob, as when the mouse is over it
};

int meterFrame (float decibels, int frames)
{
    // levelFrame takes the last frame index, not the count: a strip of 140 frames passes 139.
    return MeterScale::levelFrame (decibels, frames - 1);
}

class Preview
{
public:
    explicit Preview (juce::Typeface::Ptr face)
        : typeface (std::move (face))
    {
    }

    // Paints back to front on a cleared image: the background first, then the parts over it. The
    // order of the paint calls also matters because the current colour's opacity carries over from
    // one to the next.
    juce::Image render (const PanelState& s) const
    {
        // The software image type keeps the pixels in plain memory, so rendering needs no window
        // or native graphics context.
        juce::Image image (juce::Image::ARGB, PanelLayout::panelWidth, PanelLayout::panelHeight, true, juce::SoftwareImageType());
        juce::Graphics g (image);

        g.drawImageAt (embedded ("panel_background_png"), 0, 0);
        paintPresetBar (g, s);
        paintGainReduction (g, s);
        paintIoMeter (g, s);
        paintControls (g, s);
        return image;
    }

private:
    // A horizontal scale below 1 narrows the glyphs without changing their height; the meter
    // numbers use 0.8.
    juce::Font font (float height, float horizontalScale = 1.0f) const
    {
        juce::Font f (typeface);
        f.setHeight (height);
        f.setHorizontalScale (horizontalScale);
        return f;
    }

    void paintPresetBar (juce::Graphics& g, const PanelState& s) const
    {
        drawFrame (g, "button_14_png", 2, 0, { 46, 6, 30, 38 });
        drawFrame (g, "button_15_png", 2, 0, { 490, 6, 30, 38 });
        drawFrame (g, "button_9_png", 2, s.settingsLit ? 1 : 0, PanelLayout::settings.toRectangle());

        // The preset name button draws itself as a light text field.
        const auto name = juce::Rectangle<float> (79, 6, 408, 36);
        // Alpha 0xe6 is 230 of 255, about 0.9, so the background shows through the field slightly.
        g.setColour (juce::Colour (0xe6d3d3d3));
        g.fillRoundedRectangle (name, 0.3f * name.getHeight());
        // Being opaque, this black also restores full opacity for the lamp strip that
        // paintGainReduction draws next.
        g.setColour (juce::Colours::black);
        g.setFont (font (0.8f * name.getHeight()));
        g.drawFittedText ("Default", name.toNearestInt().reduced (10, 0), juce::Justification::centred, 2);
        g.drawRect (name, 1.0f);
    }

    void paintGainReduction (juce::Graphics& g, const PanelState& s) const
    {
        const auto area = PanelLayout::grMeter.toRectangle();
        // Bypass forces frame 0 whatever the reduction is; the number below still prints
        // s.reduction, only dimmed.
        drawFrame (g, "gr_lamps_png", 11, s.bypass ? 0 : MeterScale::lampFrame (s.reduction, 0.9f), area);

        // This alpha outlasts the text: the meter face, arc and needles in paintIoMeter are drawn
        // with it, so under bypass they come out at 0.4 opacity.
        g.setColour (juce::Colours::white.withAlpha (s.bypass ? 0.4f : 1.0f));
        g.setFont (font (0.6f * area.getHeight(), 0.8f));
        // The readout takes the rightmost 16 % of the meter's width, beside the lamps.
        g.drawText (juce::String (s.reduction, 1), area.withTrimmedLeft (0.84f * area.getWidth()), juce::Justification::centred, true);
    }

    void paintIoMeter (juce::Graphics& g, const PanelState& s) const
    {
        const auto m = PanelLayout::ioMeter.toRectangle();
        // Converts positions on a 482 x 256 grid into panel coordinates, so the parts keep their
        // places on the face if the meter box changes size. For example, grid point (241, 128)
        // lands on the centre of the box.
        const auto grid = [&] (float x, float y, float w, float h)
        { return juce::Rectangle<float> (m.getX() + m.getWidth() * x / 482.0f, m.getY() + m.getHeight() * y / 256.0f, m.getWidth() * w / 482.0f, m.getHeight() * h / 256.0f); };

        g.drawImage (embedded (s.bypass ? "meter_face_bypassed_png" : "meter_face_png"), m, juce::RectanglePlacement::stretchToFit);

        drawFrame (g, "meter_arc_png", 140, meterFrame (s.arcLevel, 140), grid (89, 80, 298, 80));
        // The output needle goes first, so the input needle lies on top where they cross.
        drawFrame (g, "meter_needle_out_png", 140, meterFrame (s.outRms, 140), grid (73, 57, 329, 168));
        drawFrame (g, "meter_needle_png", 140, meterFrame (s.inRms, 140), grid (73, 57, 329, 168));

        const auto opacity = s.bypass ? 0.4f : 0.9f;
        g.setFont (font (0.08f * m.getHeight(), 0.8f));

        // A hot value turns red but keeps the shared opacity, so it dims under bypass too. The
        // caller tests the unrounded value: -3.04 prints as -3.0 yet isn't hot.
        const auto number = [&] (float value, juce::Rectangle<float> area, juce::Colour colour, bool hot)
        {
            g.setColour ((hot ? juce::Colours::red : colour).withAlpha (opacity));
            g.drawFittedText (juce::String (value, 1), area.toNearestInt(), juce::Justification::centred, 1);
        };

        number (s.inRms, grid (67, 191, 55, 20), juce::Colours::black, s.inRms >= -3.0f);
        number (s.outRms, grid (361, 191, 55, 20), juce::Colours::black, s.outRms >= -3.0f);
        number (s.inPeak, grid (30, 25, 44, 22), juce::Colours::white, s.inPeak >= -3.0f);
        number (s.outPeak, grid (411, 25, 44, 22), juce::Colours::white, s.outPeak >= -3.0f);

        // The LED strips inherit the opacity of the numbers just drawn, 0.9 or 0.4 under bypass.
        drawFrame (g, "meter_led_png", 35, meterFrame (s.inPeak, 35), grid (27, 45, 26, 180));
        drawFrame (g, "meter_led_png", 35, meterFrame (s.outPeak, 35), grid (429, 45, 26, 180));
        // Without this reset the knobs and switches painted next would be translucent as well.
        g.setOpacity (1.0f);
    }

    void paintKnob (juce::Graphics& g, const Box& box, float position) const
    {
        // The 121 frames are numbered 0 to 120, hence the factor: a position of 0.35 gives frame
        // 42. Only the box's corner is used; the size comes from knobSize. A position outside 0 to
        // 1 would ask for a frame beyond the strip.
        drawFrame (g, "slider_knob_png", 121, juce::roundToInt (120.0f * position), { box.x, box.y, PanelLayout::knobSize, PanelLayout::knobSize });
    }

    void paintControls (juce::Graphics& g, const PanelState& s) const
    {
        drawFrame (g, "slider_4_png", 7, s.ratioStep, PanelLayout::ratio.toRectangle());
        drawFrame (g, "slider_8_png", 10, s.scHpfStep, PanelLayout::scHpf.toRectangle());

        paintKnob (g, PanelLayout::attack, s.attack);
        paintKnob (g, PanelLayout::release, s.release);
        paintKnob (g, PanelLayout::mix, s.mix);
        paintKnob (g, PanelLayout::input, s.input);
        paintKnob (g, PanelLayout::output, s.output);

        if (s.valueLabel.isNotEmpty())
        {
            const auto label = juce::Rectangle<float> (PanelLayout::mix.x + 5.0f, PanelLayout::mix.y + 116.0f, 114.0f, 34.0f);
            g.setColour (juce::Colour (0x33000000));
            g.fillRect (label);
            // Opaque white is needed for more than the text: the switches below would otherwise be
            // drawn at the 0.2 alpha of the label's backing.
            g.setColour (juce::Colours::white);
            g.setFont (font (34.0f * 0.8f));
            g.drawText (s.valueLabel, label, juce::Justification::centred, false);
        }

        const auto toggle = [&] (const char* name, const Box& box, bool on)
        { drawFrame (g, name, 2, on ? 1 : 0, box.toRectangle()); };

        toggle ("button_2_png", PanelLayout::bypass, s.bypass);
        toggle ("button_3_png", PanelLayout::phase, s.phase);
        toggle ("button_6_png", PanelLayout::sideChain, s.sideChain);
        toggle ("button_25_png", PanelLayout::sub, s.sub);
        toggle ("button_4_png", PanelLayout::oversampling, s.oversampling);
        if (s.oversampling) // the panel fades the selector out while oversampling is off
            drawFrame (g, "slider_1_png", 3, s.osType, PanelLayout::oversamplingType.toRectangle());
        toggle ("button_28_png", PanelLayout::hammer, s.hammer);
        toggle ("button_7_png", PanelLayout::abSwitch, s.b);
        // The A/B state picks the pair of frames and copyLit the frame within it: with B active
        // and the button lit, 2 + 1 gives frame 3.
        drawFrame (g, "button_8_png", 4, (s.b ? 2 : 0) + (s.copyLit ? 1 : 0), PanelLayout::copy.toRectangle());
    }

    juce::Typeface::Ptr typeface;
};

/** Single frames at twice their size, for a close look at states and pointer positions. */
juce::Image frameSheet()
{
    struct Entry
    {
        // The frame count must match the one used in Preview for the same strip, since the frame
        // height is derived from it.
        const char* name;
        int frames;
        int index;
    };
    const std::vector<std::vector<Entry>> rows {
        { { "slider_knob_png", 121, 0 }, { "slider_knob_png", 121, 60 }, { "slider_knob_png", 121, 120 } },
        { { "slider_4_png", 7, 0 } },
        { { "slider_4_png", 7, 6 } },
        { { "slider_8_png", 10, 0 } },
        { { "slider_8_png", 10, 9 } },
        { { "button_2_png", 2, 0 }, { "button_2_png", 2, 1 }, { "button_3_png", 2, 0 }, { "button_3_png", 2, 1 }, { "button_28_png", 2, 0 }, { "button_28_png", 2, 1 }, { "button_25_png", 2, 0 }, { "button_25_png", 2, 1 } },
        { { "button_7_png", 2, 0 }, { "button_7_png", 2, 1 }, { "button_8_png", 4, 0 }, { "button_8_png", 4, 1 }, { "button_8_png", 4, 2 }, { "button_8_png", 4, 3 }, { "slider_1_png", 3, 0 }, { "slider_1_png", 3, 2 } },
        { { "button_9_png", 2, 0 }, { "button_9_png", 2, 1 }, { "button_14_png", 2, 0 }, { "button_15_png", 2, 1 }, { "button_16_png", 2, 0 }, { "button_16_png", 2, 1 }, { "button_27_png", 2, 0 }, { "button_27_png", 2, 1 } },
        { { "gr_lamps_png", 11, 0 } },
        { { "gr_lamps_png", 11, 10 } },
    };

    constexpr int scale = 2;
    constexpr int gap = 8;
    // Starting at one gap gives the top margin; each row then adds its height and a gap. Rows of
    // 100 and 60 make 8 + 108 + 68 = 184.
    int width = 0, height = gap;

    for (const auto& row : rows)
    {
        int rowWidth = gap, rowHeight = 0;

        for (const auto& e : row)
        {
            const auto strip = embedded (e.name);
            rowWidth += strip.getWidth() * scale + gap;
            // Divides before scaling, as frameOf does, so the measured height equals the drawn one
            // even when the division leaves a remainder.
            rowHeight = juce::jmax (rowHeight, strip.getHeight() / e.frames * scale);
        }

        width = juce::jmax (width, rowWidth);
        height += rowHeight + gap;
    }

    juce::Image sheet (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2c2e33));
    int y = gap;

    for (const auto& row : rows)
    {
        int x = gap, rowHeight = 0;

        for (const auto& e : row)
        {
            const auto frame = frameOf (embedded (e.name), e.frames, e.index);
            g.drawImage (frame, juce::Rectangle<float> ((float) x, (float) y, (float) (frame.getWidth() * scale), (float) (frame.getHeight() * scale)));
            x += frame.getWidth() * scale + gap;
            rowHeight = juce::jmax (rowHeight, frame.getHeight() * scale);
        }

        y += rowHeight + gap;
    }

    return sheet;
}

/** The panel at the editor's smallest size, 285 x 552, where a new instance opens. */
juce::Image halfSize (const juce::Image& panel)
{
    // Halving rounds down, so an odd panel size would be squeezed slightly to fit.
    juce::Image image (juce::Image::ARGB, panel.getWidth() / 2, panel.getHeight() / 2, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (panel, image.getBounds().toFloat());
    return image;
}

/** Part of a panel image at twice its size. */
juce::Image closeUp (const juce::Image& panel, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, area.getWidth() * 2, area.getHeight() * 2, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (panel.getClippedImage (area), image.getBounds().toFloat());
    return image;
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    // The PNG is encoded in memory first, so a failed encoding leaves an existing file untouched,
    // and a rerun replaces the old contents instead of appending to them.
    juce::MemoryOutputStream data;
    return juce::PNGImageFormat().writeImageToStream (image, data) && file.replaceWithData (data.getData(), data.getDataSize());
}
} // namespace

// Exits with 2 for wrong arguments, 1 when the font, the folder or a write fails, and 0 otherwise.
// A missing resource doesn't change the exit code.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: MarvoltPreview <output folder> <font file>\n";
        return 2;
    }

    // Declared before the typeface and images so that it's destroyed after them; JUCE has to stay
    // initialised while they exist.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // getChildFile returns an absolute path unchanged, so both arguments may be absolute or
    // relative to the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    juce::MemoryBlock fontData;
    juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).loadFileAsData (fontData);
    const auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    // createDirectory also succeeds when the folder already exists, so repeated runs can share one
    // folder.
    if (typeface == nullptr || ! folder.createDirectory())
    {
        std::cerr << "MarvoltPreview: cannot load the font or create the output folder\n";
        return 1;
    }

    const Preview preview (typeface);

    PanelState rest;

    PanelState engaged;
    engaged.phase = engaged.sideChain = engaged.sub = engaged.oversampling = engaged.hammer = engaged.b = true;
    engaged.copyLit = true;
    engaged.osType = 1;
    engaged.ratioStep = 5;
    engaged.scHpfStep = 6;
    engaged.attack = 0.25f;
    engaged.release = 0.8f;
    engaged.mix = 0.35f;
    engaged.input = 0.7f;
    engaged.output = 0.4f;
    engaged.inRms = -8.0f;
    engaged.outRms = -14.0f;
    engaged.arcLevel = -6.0f;
    engaged.inPeak = -2.1f;
    engaged.outPeak = -9.4f;
    engaged.reduction = 10.0f;
    // Fixed text, not derived from engaged.mix; change both together to keep the label in step
    // with the knob at 0.35.
    engaged.valueLabel = "35.0 %D";

    // Bypassed, the suppliers report rest levels: needles, arc and LEDs fall back.
    PanelState bypassed = engaged;
    // The copy keeps the engaged switches and knobs, so the two pictures differ only by what
    // bypass does. The reduction stays at 10 and shows as a dimmed number beside lamps at frame 0.
    bypassed.bypass = true;
    bypassed.inRms = bypassed.outRms = bypassed.inPeak = bypassed.outPeak = bypassed.arcLevel = -60.0f;

    // Rendered once and reused for the full picture, the half-size one and both close-ups.
    const auto engagedPanel = preview.render (engaged);
    // The chain stops at the first failure: files already written remain, later ones aren't
    // attempted. The close-up rectangles are fixed panel pixels, so they need adjusting if the
    // layout moves.
    const auto ok = writePng (folder.getChildFile ("panel_rest.png"), preview.render (rest))
                    && writePng (folder.getChildFile ("panel_engaged.png"), engagedPanel)
                    && writePng (folder.getChildFile ("panel_engaged_small.png"), halfSize (engagedPanel))
                    && writePng (folder.getChildFile ("closeup_meters.png"), closeUp (engagedPanel, { 0, 0, 570, 410 }))
                    && writePng (folder.getChildFile ("closeup_controls.png"), closeUp (engagedPanel, { 0, 940, 570, 164 }))
                    && writePng (folder.getChildFile ("panel_bypassed.png"), preview.render (bypassed))
                    && writePng (folder.getChildFile ("frames.png"), frameSheet());

    if (! ok)
    {
        std::cerr << "MarvoltPreview: cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Preview written to " << folder.getFullPathName() << "\n";
    return 0;
}
