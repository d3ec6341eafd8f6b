#include "editor/controls/SizedFrames.h"

#include "editor/controls/CompactFrame.h"
#include "editor/controls/PixelCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
/** The first byte of a row that is not zero, or -1; eight bytes a step, as most of a needle's
    row is clear.
*/
int firstSetByte (const juce::uint8* row, int bytes)
{
    int i = 0;

    for (; i + 8 <= bytes; i += 8)
    {
        juce::uint64 word;
        std::memcpy (&word, row + i, sizeof (word));

        if (word != 0)
            break;
    }

    for (; i < bytes; ++i)
        if (row[i] != 0)
            return i;

    return -1;
}

/** The last byte of a row that is not zero; the row has one. */
int lastSetByte (const juce::uint8* row, int bytes)
{
    int end = bytes;

    for (; end >= 8; end -= 8)
    {
        juce::uint64 word;
        std::memcpy (&word, row + end - 8, sizeof (word));

        if (word != 0)
            break;
    }

    for (int i = end - 1; i >= 0; --i)
        if (row[i] != 0)
            return i;

    return -1;
}

/** The smallest rectangle outside which every pixel is fully clear: blending those changes
    nothing, so they need not be drawn.
*/
juce::Rectangle<int> visibleArea (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = image.getWidth() * data.pixelStride;
    int top = -1, bottom = -1, left = image.getWidth(), right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* row = data.getLinePointer (y);
        const auto first = firstSetByte (row, rowBytes);

        if (first < 0)
            continue;

        left = juce::jmin (left, first / data.pixelStride);
        right = juce::jmax (right, lastSetByte (row, rowBytes) / data.pixelStride);

        if (top < 0)
            top = y;

        bottom = y;
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** A copy of part of an ARGB image with its own pixels, byte for byte. */
juce::Image copyOf (juce::Image& image, juce::Rectangle<int> part)
{
    juce::Image copy (juce::Image::ARGB, part.getWidth(), part.getHeight(), false);
    const juce::Image::BitmapData from (image, part.getX(), part.getY(), part.getWidth(), part.getHeight(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < part.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (part.getWidth() * from.pixelStride));

    return copy;
}

// What the frames rendered at another size may keep of their visible parts, per strip: a
// needle's swing over the last dozen or more frames at the editor's usual sizes.
constexpr size_t renderedBudgetBytes = 640 * 1024;
} // namespace

void SizedFrames::prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> newArea)
{
    if (piecesFrom != frames || newArea != area)
    {
        shownFrame = -1;
        shownChanges.reset (frames.size());
        forgetRendered();
    }

    source = &frames;
    area = newArea;
    topLeft = area.getSmallestIntegerContainer().getPosition();
    atOwnSize = ! frames.isEmpty() && ! area.isEmpty() && isDrawnAtItsOwnSize (frames.getReference (0));

    if (shown.isValid() && (atOwnSize || shown.getBounds() != area.getSmallestIntegerContainer().withZeroOrigin()))
        shown = {};

    if (piecesFrom != frames)
    {
        pieces.clearQuick();
        piecesFrom = frames;
        compact = ! frames.isEmpty() && CompactFrame::of (frames.getReference (0)) != nullptr;
        rebuilt = {};
        rebuiltIndex = -1;
    }

    if (atOwnSize && pieces.size() != frames.size())
        findVisibleParts();
}

void SizedFrames::findVisibleParts()
{
    pieces.clearQuick();
    pieces.ensureStorageAllocated (source->size());

    if (compact)
        plainFrame (0);

    for (const auto& frame : *source)
    {
        const auto* cut = CompactFrame::of (frame);
        const auto visible = cut != nullptr ? cut->getVisibleArea() : visibleArea (frame);

        // a compact frame's piece lies in the one plain frame kept, brought to it before a draw
        const auto& pixels = cut != nullptr && compact ? rebuilt : frame;
        pieces.add ({ visible.isEmpty() ? juce::Image() : pixels.getClippedImage (visible), visible.getPosition() });
    }
}

const juce::Image& SizedFrames::plainFrame (int index)
{
    const auto& frame = source->getReference (index);
    const auto* cut = CompactFrame::of (frame);

    if (! compact || cut == nullptr)
        return frame;

    if (! rebuilt.isValid() || rebuilt.getBounds() != frame.getBounds())
    {
        rebuilt = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        rebuiltIndex = -1;
    }

    if (rebuiltIndex == index)
        return rebuilt;

    const juce::Image::BitmapData pixels (rebuilt, juce::Image::BitmapData::readWrite);

    // only the previous frame's visible part can hold pixels that are not clear
    if (juce::isPositiveAndBelow (rebuiltIndex, source->size()))
    {
        if (const auto* previous = CompactFrame::of (source->getReference (rebuiltIndex)))
        {
            const auto visible = previous->getVisibleArea();

            for (int y = visible.getY(); y < visible.getBottom(); ++y)
                std::memset (pixels.getPixelPointer (visible.getX(), y), 0, (size_t) (visible.getWidth() * pixels.pixelStride));
        }
    }

    cut->copyInto (pixels);
    rebuiltIndex = index;
    return rebuilt;
}

void SizedFrames::clear()
{
    source = nullptr;
    atOwnSize = false;
    piecesFrom.clearQuick();
    pieces.clearQuick();
    rebuilt = {};
    rebuiltIndex = -1;
    compact = false;
    shown = {};
    shownFrame = -1;
    forgetRendered();
}

bool SizedFrames::isDrawnAtItsOwnSize (const juce::Image& frame) const
{
    return area.getWidth() == (float) frame.getWidth() && area.getHeight() == (float) frame.getHeight()
           && area.getX() == std::floor (area.getX()) && area.getY() == std::floor (area.getY());
}

void SizedFrames::show (int index)
{
    const auto covered = area.getSmallestIntegerContainer();

    if (! shown.isValid())
    {
        shown = juce::Image (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), true);
        shownFrame = -1;
    }

    if (shownFrame == index)
        return;

    startFromNearestRendered (index);

    // Only the rows in which the two frames differ, but each of them whole: the renderer steps
    // through a stretched image from where each run of a row starts, so a shorter run would
    // give other pixels than a render of the whole frame.
    auto rows = shown.getBounds();
    const auto& frame = plainFrame (index);

    if (shownFrame >= 0)
    {
        const auto changed = FrameDifference::areaIn (area, frame, shownChanges.between (*source, shownFrame, index)) - topLeft;
        rows = changed.isEmpty() ? juce::Rectangle<int>() : rows.getIntersection (changed.expanded (0, 1).withLeft (0).withRight (rows.getRight()));
    }

    shownFrame = index;

    if (rows.isEmpty())
        return;

    {
        const juce::Image::BitmapData pixels (shown, rows.getX(), rows.getY(), rows.getWidth(), rows.getHeight(), juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < rows.getHeight(); ++y)
            std::memset (pixels.getLinePointer (y), 0, (size_t) (rows.getWidth() * pixels.pixelStride));
    }

    // at the same fraction of a pixel as on screen, so that a copy gives the pixels a stretched
    // draw gives
    juce::Graphics g (shown);
    g.reduceClipRegion (rows);
    g.drawImage (frame, area - topLeft.toFloat(), juce::RectanglePlacement::stretchToFit);
}

bool SizedFrames::pieceFor (int index, juce::Image& pixels, juce::Rectangle<int>& part)
{
    if (source == nullptr || ! juce::isPositiveAndBelow (index, source->size()) || area.getSmallestIntegerContainer().isEmpty())
        return false;

    if (atOwnSize)
    {
        if (! juce::isPositiveAndBelow (index, pieces.size()))
            return false;

        if (compact)
            plainFrame (index);

        const auto& piece = pieces.getReference (index);
        pixels = piece.pixels;
        part = pixels.getBounds() + topLeft + piece.offset;
        return pixels.isValid();
    }

    const auto* piece = findRendered (index);

    if (piece == nullptr)
    {
        show (index);
        piece = &keepRendered (index);
    }

    pixels = piece->pixels;
    part = pixels.getBounds() + topLeft + piece->offset;
    return pixels.isValid();
}

const SizedFrames::Piece* SizedFrames::findRendered (int index)
{
    for (auto& r : rendered)
    {
        if (r.frame == index)
        {
            r.lastUse = ++uses;
            return &r.piece;
        }
    }

    return nullptr;
}

const SizedFrames::Piece& SizedFrames::keepRendered (int index)
{
    // Cut to its visible part, which is all a draw or a blend changes: copying it gives the
    // pixels of the whole rendered frame.
    const auto visible = visibleArea (shown);
    const auto bytes = (size_t) visible.getWidth() * (size_t) visible.getHeight() * 4;

    while (! rendered.empty() && renderedBytes + bytes > renderedBudgetBytes)
    {
        const auto oldest = std::min_element (rendered.begin(), rendered.end(), [] (const Rendered& a, const Rendered& b)
                                              { return a.lastUse < b.lastUse; });
        renderedBytes -= (size_t) oldest->piece.pixels.getWidth() * (size_t) oldest->piece.pixels.getHeight() * 4;
        *oldest = std::move (rendered.back());
        rendered.pop_back();
    }

    rendered.push_back ({ index, { visible.isEmpty() ? juce::Image() : copyOf (shown, visible), visible.getPosition() }, ++uses });
    renderedBytes += bytes;
    return rendered.back().piece;
}

void SizedFrames::startFromNearestRendered (int index)
{
    // After a swing back over kept frames, the frame last rendered can lie far from this one:
    // a kept frame nearer to it gives fewer rows to render. Its visible part holds every pixel
    // that is not clear, so laid on a clear image it is that frame rendered whole.
    const Rendered* nearest = nullptr;
    auto distance = shownFrame >= 0 ? std::abs (shownFrame - index) : std::numeric_limits<int>::max();

    for (const auto& r : rendered)
    {
        if (std::abs (r.frame - index) < distance)
        {
            distance = std::abs (r.frame - index);
            nearest = &r;
        }
    }

    if (nearest == nullptr)
        return;

    const juce::Image::BitmapData pixels (shown, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < shown.getHeight(); ++y)
        std::memset (pixels.getLinePointer (y), 0, (size_t) (shown.getWidth() * pixels.pixelStride));

    if (const auto& kept = nearest->piece; kept.pixels.isValid())
    {
        const juce::Image::BitmapData from (kept.pixels, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < kept.pixels.getHeight(); ++y)
            std::memcpy (pixels.getPixelPointer (kept.offset.x, kept.offset.y + y), from.getLinePointer (y), (size_t) (kept.pixels.getWidth() * from.pixelStride));
    }

    shownFrame = nearest->frame;
}

void SizedFrames::forgetRendered()
{
    rendered.clear();
    renderedBytes = 0;
}

void SizedFrames::draw (juce::Graphics& g, int index, float opacity)
{
    if (source == nullptr || ! juce::isPositiveAndBelow (index, source->size()))
        return;

    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // Dimmed, the renderer rounds the first pixel of each run a level away from the others, so
    // a frame cut to its visible part or rendered beforehand would not give the same pixels.
    if (opacity >= 1.0f && PixelCopy::drawsUnscaled (g))
    {
        juce::Image pixels;
        juce::Rectangle<int> part;

        if (pieceFor (index, pixels, part))
            PixelCopy::draw (g, pixels, part.getPosition());

        return;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.drawImage (plainFrame (index), area, juce::RectanglePlacement::stretchToFit);
}

void SizedFrames::blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip)
{
    juce::Image image;
    juce::Rectangle<int> whole;

    if (! pieceFor (index, image, whole) || image.getFormat() != juce::Image::ARGB)
        return;

    const auto at = whole.getPosition();
    const auto part = whole.getIntersection (clip).getIntersection ({ target.width, target.height });

    if (part.isEmpty())
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = part.getY(); y < part.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (part.getX() - at.x, y - at.y));
        auto* to = target.getPixelPointer (part.getX(), y);

        blendRow (from, to, target.pixelStride, part.getWidth());
    }
}

void SizedFrames::blendRow (const juce::PixelARGB* from, juce::uint8* to, int stride, int width)
{
    for (int x = 0; x < width;)
    {
        // Most of a needle's row is clear: two clear pixels a step.
        if (x + 2 <= width)
        {
            juce::uint64 two;
            std::memcpy (&two, from + x, sizeof (two));

            if (two == 0)
            {
                x += 2;
                continue;
            }
        }

        const auto& pixel = from[x];
        auto* dest = reinterpret_cast<juce::PixelRGB*> (to + (size_t) x * (size_t) stride);

        // An opaque pixel blends to itself exactly.
        if (pixel.getAlpha() == 255)
            dest->set (pixel);
        else if (pixel.getNativeARGB() != 0)
            dest->blend (pixel);

        ++x;
    }
}
