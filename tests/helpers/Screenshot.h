#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes the image as a PNG over whatever the file held. */
inline void writePng (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();

    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Writes a rendering as a PNG into the named folder next to the test binary, inside the build
    tree, for a look by eye; returns the file.
*/
inline juce::File saveScreenshotIn (const juce::String& folderName, const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (folderName);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    writePng (file, image);
    return file;
}

/** The same into "screenshots". */
inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    return saveScreenshotIn ("screenshots", image, name);
}
