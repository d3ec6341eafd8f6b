#include "editor/controls/Artwork.h"

#include "editor/controls/CompactFrame.h"

#include "MarvoltAssets.h"

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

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

    // decoded here rather than through the cache, so that the whole strip is gone once cut
    juce::Array<juce::Image> cut;
    {
        const auto strip = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        const auto h = strip.getHeight() / count;
        cut.ensureStorageAllocated (count);

        for (int i = 0; i < count; ++i)
        {
            const auto frame = CompactFrame::cut (strip, { 0, i * h, strip.getWidth(), h });
            juce::ImageCache::addImageToCache (frame, cacheKeyOf (resourceName, count, i));
            cut.add (frame);
        }
    }

#if defined(__GLIBC__)
    // The strip and its decoder's rows are many times what is kept of them; freed, they would
    // stay in the heap and count as the host's memory until something else reuses them.
    malloc_trim (0);
#endif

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
    static const auto face = juce::Typeface::createSystemTypefaceFor (MarvoltAssets::InterMedium_otf,
                                                                      (size_t) MarvoltAssets::InterMedium_otfSize);
    return face;
}
