/*
 * Looks up embedded resources by name and hands out shared images and one shared typeface.
 */
#include "editor/controls/Artwork.h"

#include "MarvoltAssets.h"

juce::Image Artwork::image (const char* resourceName)
{
    int size = 0;

    // The cache is keyed by the data's address, which is fixed for an embedded resource, so
    // repeated calls find the same image.
    if (const auto* data = MarvoltAssets::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

bool Artwork::has (const char* resourceName)
{
    int size = 0;
    return MarvoltAssets::getNamedResource (resourceName, size) != nullptr && size > 0;
}

juce::Typeface::Ptr Artwork::typeface()
{
    // Created on the first call; later calls return the same face.
    static const auto face = juce::Typeface::createSystemTypefaceFor (MarvoltAssets::InterMedium_otf,
                                                                      (size_t) MarvoltAssets::InterMedium_otfSize);
    return face;
}
