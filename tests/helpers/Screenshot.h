#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes a rendering as a PNG into "screenshots" next to the test binary, inside the build
    tree, for a look by eye; returns the file.
*/
inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}
