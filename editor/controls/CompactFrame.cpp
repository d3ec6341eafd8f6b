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
    // two pixels a step while both are clear, as most of a needle's row is
    const auto bothClear = [row] (int x)
    {
        juce::uint64 two;
        std::memcpy (&two, row + x, sizeof (two));
        return two == 0;
    };

    int start = 0, end = width;

    while (start + 2 <= width && bothClear (start))
        start += 2;

    while (start < width && row[start] == 0)
        ++start;

    while (end - 2 >= start && bothClear (end - 2))
        end -= 2;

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
    const auto rowOf = [&from] (int y)
    {
        // an ARGB image's rows hold whole, aligned pixels
        return reinterpret_cast<const juce::uint32*> (from.getLinePointer (y));
    };

    int top = -1, bottom = -1, left = frame.getWidth(), right = -1;
    size_t kept = 0;

    for (int y = 0; y < frame.getHeight(); ++y)
    {
        const auto [start, end] = visibleRun (rowOf (y), frame.getWidth());
        compact->runs[(size_t) y] = { start, end - start, kept };

        if (end == start)
            continue;

        kept += (size_t) (end - start);
        left = juce::jmin (left, start);
        right = juce::jmax (right, end - 1);
        bottom = y;

        if (top < 0)
            top = y;
    }

    compact->pixels.resize (kept);

    for (int y = 0; y < frame.getHeight(); ++y)
        if (const auto& run = compact->runs[(size_t) y]; run.length > 0)
            std::memcpy (compact->pixels.data() + run.first, rowOf (y) + run.start, (size_t) run.length * 4);

    if (top >= 0)
        compact->visible = { left, top, right - left + 1, bottom - top + 1 };

    return image;
}

const CompactFrame* CompactFrame::of (const juce::Image& image)
{
    return dynamic_cast<const CompactFrame*> (image.getPixelData());
}

juce::uint32 CompactFrame::pixelAt (int x, int y) const
{
    const auto& run = runs[(size_t) y];
    return x >= run.start && x < run.start + run.length ? pixels[run.first + (size_t) (x - run.start)] : 0;
}

juce::Rectangle<int> CompactFrame::changedBetween (const CompactFrame& a, const CompactFrame& b)
{
    jassert (a.width == b.width && a.height == b.height);
    int top = -1, bottom = -1, left = a.width, right = -1;

    for (int y = 0; y < a.height; ++y)
    {
        const auto& runA = a.runs[(size_t) y];
        const auto& runB = b.runs[(size_t) y];

        // only where either row has pixels that are not clear
        const auto from = juce::jmin (runA.length > 0 ? runA.start : a.width, runB.length > 0 ? runB.start : a.width);
        const auto to = juce::jmax (runA.start + runA.length, runB.start + runB.length);
        auto first = from;

        while (first < to && a.pixelAt (first, y) == b.pixelAt (first, y))
            ++first;

        if (first >= to)
            continue;

        auto last = to - 1;

        while (a.pixelAt (last, y) == b.pixelAt (last, y))
            --last;

        left = juce::jmin (left, first);
        right = juce::jmax (right, last);
        bottom = y;

        if (top < 0)
            top = y;
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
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
