#include "editor/controls/Artwork.h"

#include "editor/controls/StripDecoder.h"

#include "MarvoltAssets.h"

namespace
{
juce::int64 cacheKeyOf (const char* resourceName, int count, int index)
{
    return (juce::String (resourceName) + "/" + juce::String (count) + "/" + juce::String (index)).hashCode64();
}
} // namespace

juce::Image Artwork::image (const char* resourceName)
{
    int size = 0;

    // The cache is keyed by the data's address, which is fixed for an embedded resource, so
    // repeated calls find the same image.
    if (const auto* data = MarvoltAssets::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::Array<juce::Image> Artwork::frames (const char* resourceName, int count)
{
    int size = 0;
    const auto* data = MarvoltAssets::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0 || count <= 0)
        return {};

    if (auto kept = keptFrames (resourceName, count); kept.size() == count)
        return kept;

    const auto cut = StripDecoder::cutFrames (data, (size_t) size, count);

    for (int i = 0; i < cut.size(); ++i)
        juce::ImageCache::addImageToCache (cut.getReference (i), cacheKeyOf (resourceName, count, i));

    return cut;
}

juce::Array<juce::Image> Artwork::keptFrames (const char* resourceName, int count)
{
    juce::Array<juce::Image> kept;
    kept.ensureStorageAllocated (count);

    for (int i = 0; i < count; ++i)
    {
        const auto frame = juce::ImageCache::getFromHashCode (cacheKeyOf (resourceName, count, i));

        if (! frame.isValid())
            break;

        kept.add (frame);
    }

    return kept;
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
