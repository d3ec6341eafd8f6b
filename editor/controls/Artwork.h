#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded artwork and font. Images are decoded through juce::ImageCache, so each is
    decoded once per process and shared by every control that draws it.
*/
class Artwork
{
public:
    /** The embedded image with this resource name (the file name with '.' as '_', for example
        "button_2_png"), or an invalid image when there is none.
    */
    static juce::Image image (const char* resourceName);

    /** The frames of the embedded film strip with this resource name: count frames of equal
        height from its top, each kept as a CompactFrame. The strip is decoded and cut once, the
        frames shared through juce::ImageCache by every control that draws them, and the strip's
        own pixels are not kept. An empty array when there is no such resource.
    */
    static juce::Array<juce::Image> frames (const char* resourceName, int count);

    /** True when a resource with this name is embedded. */
    static bool has (const char* resourceName);

    /** The embedded Inter Medium typeface. */
    static juce::Typeface::Ptr typeface();

private:
    /** The frames cut before and still in the cache; fewer than count when any has gone. */
    static juce::Array<juce::Image> keptFrames (const char* resourceName, int count);
};
