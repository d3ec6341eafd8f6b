// Generates every image the editor embeds: switch and knob film strips, meter faces and
// strips, the panel background and the logo. Usage: MarvoltArtwork <output folder> <font file>
#include "ArtStyle.h"
#include "KnobArt.h"
#include "MeterArt.h"
#include "PanelArt.h"
#include "SelectorArt.h"
#include "SwitchArt.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Encodes the whole image in memory before touching the disk, so a failed encoding leaves an
// existing file of that name as it was. Returns false if either the encoding or the writing fails.
bool writePng (const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    juce::MemoryOutputStream data;

    if (! juce::PNGImageFormat().writeImageToStream (image, data))
        return false;

    return folder.getChildFile (name).replaceWithData (data.getData(), data.getDataSize());
}
} // namespace

// Checks its inputs, then renders and writes the images one after another. The exit code is 2 for
// a wrong argument count, 1 when the font, the folder or an image fails, and 0 once every image
// has been written.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: MarvoltArtwork <output folder> <font file>\n";
        return 2;
    }

    // Declared before the other JUCE objects so that it is destroyed after them.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Relative arguments are resolved against the working directory, and getChildFile accepts an
    // absolute path as it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const ArtStyle style (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    // Stops here because ArtStyle would otherwise carry on with the default font and produce
    // images with the wrong lettering.
    if (! style.hasTypeface())
    {
        std::cerr << "MarvoltArtwork: cannot load the font " << argv[2] << "\n";
        return 1;
    }

    // A folder that already exists counts as success, so the tool can be run again over its
    // earlier output.
    if (! folder.createDirectory())
    {
        std::cerr << "MarvoltArtwork: cannot create " << argv[1] << "\n";
        return 1;
    }

    const SwitchArt switches (style);
    const SelectorArt selectors (style);
    const MeterArt meters (style);
    const PanelArt panel (style);

    // Pairs each file name with a function that makes its image, so nothing is drawn until the
    // loop below calls it. The functions capture the painters above by reference and must not
    // outlive them.
    const std::vector<std::pair<const char*, std::function<juce::Image()>>> images {
        { "button_2.png", [&]
          { return switches.legendSwitch (49, 42, "BYPASS", 10.5f, ArtStyle::red); } },
        { "button_3.png", [&]
          { return switches.legendSwitch (45, 38, juce::String (juce::CharPointer_UTF8 ("\xc3\x98")), 16.0f, ArtStyle::amber); } },
        { "button_4.png", [&]
          { return switches.legendSwitch (45, 38, "OS", 12.5f, ArtStyle::amber); } },
        { "button_6.png", [&]
          { return switches.legendSwitch (48, 38, "SC", 12.5f, ArtStyle::amber); } },
        { "button_7.png", [&]
          { return switches.abSwitch(); } },
        { "button_8.png", [&]
          { return switches.copyButton(); } },
        { "button_9.png", [&]
          { return switches.settingsButton(); } },
        { "button_14.png", [&]
          { return switches.arrowButton (false); } },
        { "button_15.png", [&]
          { return switches.arrowButton (true); } },
        { "button_16.png", [&]
          { return switches.storeSizeButton(); } },
        { "button_25.png", [&]
          { return switches.legendSwitch (65, 38, "SUB", 12.5f, ArtStyle::amber); } },
        { "button_27.png", [&]
          { return switches.themeSwitch(); } },
        { "button_28.png", [&]
          { return switches.legendSwitch (45, 38, "HAMMER", 9.0f, ArtStyle::amber); } },
        { "slider_1.png", [&]
          { return switches.oversamplingTypeSelector(); } },
        { "slider_knob.png", [&]
          { return KnobArt::strip(); } },
        { "slider_4.png", [&]
          { return selectors.ratio(); } },
        { "slider_8.png", [&]
          { return selectors.scHpf(); } },
        { "meter_face.png", [&]
          { return meters.face (false); } },
        { "meter_face_bypassed.png", [&]
          { return meters.face (true); } },
        { "meter_needle.png", [&]
          { return meters.needle (false); } },
        { "meter_needle_out.png", [&]
          { return meters.needle (true); } },
        { "meter_arc.png", [&]
          { return meters.arc(); } },
        { "meter_led.png", [&]
          { return meters.led(); } },
        { "gr_lamps.png", [&]
          { return meters.gainReductionLamps(); } },
        { "panel_background.png", [&]
          { return panel.background(); } },
        { "logo.png", [&]
          { return panel.logo(); } },
    };

    // Files are written in table order. The first failure ends the run, and files written before
    // it stay in the folder.
    for (const auto& [name, make] : images)
    {
        // The image is a temporary that lives for this call, so the finished images do not pile up
        // in memory.
        if (! writePng (folder, name, make()))
        {
            std::cerr << "MarvoltArtwork: cannot write " << name << "\n";
            return 1;
        }
    }

    return 0;
}
