#include "editor/controls/SizedFrames.h"

#include "editor/controls/PixelCopy.h"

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
    source = &frames;
    area = newArea;
    topLeft = area.getSmallestIntegerContainer().getPosition();
    atOwnSize = ! frames.isEmpty() && ! area.isEmpty() && isDrawnAtItsOwnSize (frames.getReference (0));

    if (piecesFrom != frames)
        findVisibleParts();
}

void SizedFrames::findVisibleParts()
{
    pieces.clearQuick();
    pieces.ensureStorageAllocated (source->size());
    stripVisible = {};

    for (const auto& frame : *source)
    {
        const auto visible = visibleArea (frame);
        pieces.add ({ visible.isEmpty() ? juce::Image() : frame.getClippedImage (visible), visible.getPosition() });
        stripVisible = stripVisible.getUnion (visible);
    }

    piecesFrom = *source;
}

void SizedFrames::clear()
{
    source = nullptr;
    atOwnSize = false;
    piecesFrom.clearQuick();
    pieces.clearQuick();
    stripVisible = {};
}

bool SizedFrames::isDrawnAtItsOwnSize (const juce::Image& frame) const
{
    return area.getWidth() == (float) frame.getWidth() && area.getHeight() == (float) frame.getHeight()
           && area.getX() == std::floor (area.getX()) && area.getY() == std::floor (area.getY());
}

void SizedFrames::draw (juce::Graphics& g, int index, float opacity) const
{
    if (source == nullptr || ! juce::isPositiveAndBelow (index, source->size()))
        return;

    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // Dimmed, the renderer rounds the first pixel of each run a level away from the others, so
    // a frame cut to its visible part would not give the same pixels.
    if (opacity >= 1.0f && atOwnSize && PixelCopy::drawsUnscaled (g) && juce::isPositiveAndBelow (index, pieces.size()))
    {
        const auto& piece = pieces.getReference (index);
        return PixelCopy::draw (g, piece.pixels, topLeft + piece.offset, opacity);
    }

    const juce::Graphics::ScopedSaveState state (g);
    const auto& frame = source->getReference (index);

    // Resampled, only the pixels near the visible parts of the strip's frames can take any
    // colour: the rest need not be drawn. One clip for every frame, as the renderer steps
    // through a stretched image from where each run of a row starts: a frame drawn over
    // another's run gives the pixels a paint of the whole area gives. Dimmed, a smaller clip
    // would start the renderer's runs elsewhere.
    if (opacity >= 1.0f && juce::isPositiveAndBelow (index, pieces.size()))
    {
        const auto& piece = pieces.getReference (index);

        if (! piece.pixels.isValid() || ! g.reduceClipRegion (visibleInArea (frame)))
            return;
    }

    g.setOpacity (opacity);
    g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit);
}

juce::Rectangle<int> SizedFrames::visibleInArea (const juce::Image& frame) const
{
    const auto sx = area.getWidth() / (float) frame.getWidth();
    const auto sy = area.getHeight() / (float) frame.getHeight();
    const auto visible = stripVisible.toFloat();

    // a resampled source pixel reaches into its neighbours' space, as far as a pixel of the
    // enlarged frame and one more
    return juce::Rectangle<float> (area.getX() + visible.getX() * sx, area.getY() + visible.getY() * sy, visible.getWidth() * sx, visible.getHeight() * sy)
        .expanded (juce::jmax (sx, sy, 1.0f) + 1.0f)
        .getSmallestIntegerContainer();
}

bool SizedFrames::blends() const
{
    if (source == nullptr || source->isEmpty())
        return true;

    if (! atOwnSize)
        return false;

    for (const auto& piece : pieces)
        if (piece.pixels.isValid() && piece.pixels.getFormat() != juce::Image::ARGB)
            return false;

    return true;
}

void SizedFrames::blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip) const
{
    if (! atOwnSize || ! juce::isPositiveAndBelow (index, pieces.size()))
        return;

    const auto& piece = pieces.getReference (index);

    if (! piece.pixels.isValid())
        return;

    const auto at = topLeft + piece.offset;
    const auto part = (piece.pixels.getBounds() + at).getIntersection (clip).getIntersection ({ target.width, target.height });

    if (part.isEmpty())
        return;

    const juce::Image::BitmapData pixels (piece.pixels, juce::Image::BitmapData::readOnly);

    for (int y = part.getY(); y < part.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (part.getX() - at.x, y - at.y));
        auto* to = target.getPixelPointer (part.getX(), y);

        for (int x = 0; x < part.getWidth(); ++x, ++from, to += target.pixelStride)
            if (from->getNativeARGB() != 0)
                reinterpret_cast<juce::PixelRGB*> (to)->blend (*from);
    }
}
