#include "editor/controls/SizedFrames.h"

#include "editor/controls/PixelCopy.h"

#include <cstring>

namespace
{
/** The smallest rectangle outside which every pixel is fully clear: blending those changes
    nothing, so they need not be drawn.
*/
juce::Rectangle<int> visibleArea (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (image.getWidth() * data.pixelStride);
    int top = -1, bottom = -1, left = image.getWidth(), right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* row = data.getLinePointer (y);

        // most rows of a needle are clear: one pass over the whole row tells
        juce::uint8 any = 0;

        for (size_t i = 0; i < rowBytes; ++i)
            any |= row[i];

        if (any == 0)
            continue;

        size_t first = 0, last = rowBytes - 1;

        while (row[first] == 0)
            ++first;

        while (row[last] == 0)
            --last;

        left = juce::jmin (left, (int) first / data.pixelStride);
        right = juce::jmax (right, (int) last / data.pixelStride);

        if (top < 0)
            top = y;

        bottom = y;
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace

void SizedFrames::prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> newArea)
{
    if (piecesFrom != frames || newArea != area)
    {
        shownFrame = -1;
        shownChanges.reset (frames.size());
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
    }

    if (atOwnSize && pieces.size() != frames.size())
        findVisibleParts();
}

void SizedFrames::findVisibleParts()
{
    pieces.clearQuick();
    pieces.ensureStorageAllocated (source->size());

    for (const auto& frame : *source)
    {
        const auto visible = visibleArea (frame);
        pieces.add ({ visible.isEmpty() ? juce::Image() : frame.getClippedImage (visible), visible.getPosition() });
    }
}

void SizedFrames::clear()
{
    source = nullptr;
    atOwnSize = false;
    piecesFrom.clearQuick();
    pieces.clearQuick();
    shown = {};
    shownFrame = -1;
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

    // Only the rows in which the two frames differ, but each of them whole: the renderer steps
    // through a stretched image from where each run of a row starts, so a shorter run would
    // give other pixels than a render of the whole frame.
    auto rows = shown.getBounds();
    const auto& frame = source->getReference (index);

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

        const auto& piece = pieces.getReference (index);
        pixels = piece.pixels;
        part = pixels.getBounds() + topLeft + piece.offset;
        return pixels.isValid();
    }

    show (index);
    pixels = shown;
    part = shown.getBounds() + topLeft;
    return true;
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
    g.drawImage (source->getReference (index), area, juce::RectanglePlacement::stretchToFit);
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

        for (int x = 0; x < part.getWidth(); ++x, ++from, to += target.pixelStride)
            if (from->getNativeARGB() != 0)
                reinterpret_cast<juce::PixelRGB*> (to)->blend (*from);
    }
}
