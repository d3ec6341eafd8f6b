#include "editor/controls/CompactFrame.h"

#include <cstring>
#include <utility>

namespace
{
/** The first and one past the last pixel of a row whose bytes are not all zero; equal when
    the whole row is clear.
*/
std::pair<int, int> visibleRun (const juce::uint32* row, int width)
{
    int start = 0, end = width;

    while (start < width && row[start] == 0)
        ++start;

    while (end > start && row[end - 1] == 0)
        --end;

    return { start, end };
}

/** A read of a compact frame: the rebuilt pixels, freed with the bitmap data. */
struct RebuiltPixels : juce::Image::BitmapData::BitmapDataReleaser
{
    juce::HeapBlock<juce::uint8> data;
};
} // namespace

CompactFrame::CompactFrame (int frameWidth, int frameHeight)
    : juce::ImagePixelData (juce::Image::ARGB, frameWidth, frameHeight)
{
}

juce::Image CompactFrame::cut (const juce::Image& strip, juce::Rectangle<int> frame)
{
    if (! strip.isValid() || frame.isEmpty())
        return {};

    if (strip.getFormat() != juce::Image::ARGB)
        return strip.getClippedImage (frame).createCopy();

    auto* compact = new CompactFrame (frame.getWidth(), frame.getHeight());
    juce::Image image (*compact);
    const juce::Image::BitmapData from (strip, frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight());

    compact->runs.resize ((size_t) frame.getHeight());
    int top = -1, bottom = -1, left = frame.getWidth(), right = -1;
    juce::HeapBlock<juce::uint32> rowCopy ((size_t) frame.getWidth());

    for (int y = 0; y < frame.getHeight(); ++y)
    {
        std::memcpy (rowCopy, from.getLinePointer (y), (size_t) frame.getWidth() * 4);
        const auto [start, end] = visibleRun (rowCopy, frame.getWidth());
        auto& run = compact->runs[(size_t) y];
        run = { start, end - start, compact->pixels.size() };

        if (end == start)
            continue;

        compact->pixels.insert (compact->pixels.end(), rowCopy + start, rowCopy + end);
        left = juce::jmin (left, start);
        right = juce::jmax (right, end - 1);
        bottom = y;

        if (top < 0)
            top = y;
    }

    compact->pixels.shrink_to_fit();

    if (top >= 0)
        compact->visible = { left, top, right - left + 1, bottom - top + 1 };

    return image;
}

const CompactFrame* CompactFrame::of (const juce::Image& image)
{
    return dynamic_cast<const CompactFrame*> (image.getPixelData());
}

void CompactFrame::copyRows (juce::uint8* to, int lineStride, juce::Rectangle<int> area) const
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto& run = runs[(size_t) y];
        const auto start = juce::jmax (run.start, area.getX());
        const auto end = juce::jmin (run.start + run.length, area.getRight());

        if (start < end)
            std::memcpy (to + (size_t) (y - area.getY()) * (size_t) lineStride + (size_t) (start - area.getX()) * 4,
                         pixels.data() + run.first + (size_t) (start - run.start),
                         (size_t) (end - start) * 4);
    }
}

void CompactFrame::copyInto (const juce::Image::BitmapData& target) const
{
    jassert (target.pixelFormat == juce::Image::ARGB && target.width >= width && target.height >= height);
    copyRows (target.data, target.lineStride, { 0, 0, width, height });
}

void CompactFrame::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode)
{
    // the frames are shared by every control that shows them: nothing may write into one
    jassert (mode == juce::Image::BitmapData::readOnly);
    juce::ignoreUnused (mode);

    auto rebuilt = std::make_unique<RebuiltPixels>();
    const auto lineStride = juce::jmax (1, bitmap.width) * 4;
    rebuilt->data.calloc ((size_t) lineStride * (size_t) juce::jmax (1, bitmap.height));
    copyRows (rebuilt->data, lineStride, { x, y, bitmap.width, bitmap.height });

    bitmap.data = rebuilt->data;
    bitmap.size = (size_t) lineStride * (size_t) juce::jmax (1, bitmap.height);
    bitmap.pixelFormat = pixelFormat;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = 4;
    bitmap.dataReleaser = std::move (rebuilt);
}

juce::ImagePixelData::Ptr CompactFrame::clone()
{
    auto* copy = new CompactFrame (width, height);
    copy->runs = runs;
    copy->pixels = pixels;
    copy->visible = visible;
    return *copy;
}

std::unique_ptr<juce::ImageType> CompactFrame::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

std::unique_ptr<juce::LowLevelGraphicsContext> CompactFrame::createLowLevelContext()
{
    // read-only: a drawing lands on a copy and is lost
    jassertfalse;
    juce::Image copy (juce::Image::ARGB, width, height, true);
    {
        const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        copyInto (to);
    }
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (copy);
}
