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

    /** True when a resource with this name is embedded. */
    static bool has (const char* resourceName);

    /** The embedded Inter Medium typeface. */
    static juce::Typeface::Ptr typeface();
};
