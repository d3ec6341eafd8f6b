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

        for (size_t i = 0; i < rowBytes; ++i)
        {
            if (row[i] == 0)
                continue;

            const auto x = (int) i / data.pixelStride;
            left = juce::jmin (left, x);
            right = juce::jmax (right, x);

            if (top < 0)
                top = y;

            bottom = y;
        }
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace

void SizedFrames::prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> newArea)
{
    clear();
    source = &frames;
    area = newArea;

    const auto covered = area.getSmallestIntegerContainer();
    topLeft = covered.getPosition();

    if (frames.isEmpty() || covered.isEmpty())
        return;

    pieces.ensureStorageAllocated (frames.size());

    const auto addVisiblePart = [this] (const juce::Image& frame, juce::Point<int> at)
    {
        const auto visible = visibleArea (frame);
        pieces.add ({ visible.isEmpty() ? juce::Image() : frame.getClippedImage (visible), at + visible.getPosition() });
    };

    if (isDrawnAtItsOwnSize (frames.getReference (0)))
    {
        for (const auto& frame : frames)
            addVisiblePart (frame, topLeft);

        return;
    }

    const auto bytes = (size_t) covered.getWidth() * (size_t) covered.getHeight() * 4u * (size_t) frames.size();

    if (bytes > budgetBytes)
        return;

    // Each frame is drawn into a slot of its own, at the same fraction of a pixel as on screen,
    // so that a copy of the slot gives the pixels a stretched draw gives.
    rendered = juce::Image (juce::Image::ARGB, covered.getWidth(), covered.getHeight() * frames.size(), true);
    juce::Graphics g (rendered);

    for (int i = 0; i < frames.size(); ++i)
    {
        const auto slot = juce::Rectangle<int> (0, i * covered.getHeight(), covered.getWidth(), covered.getHeight());
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (slot);
        g.drawImage (frames.getReference (i), area - topLeft.toFloat() + slot.getPosition().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    for (int i = 0; i < frames.size(); ++i)
        addVisiblePart (rendered.getClippedImage ({ 0, i * covered.getHeight(), covered.getWidth(), covered.getHeight() }), topLeft);
}

void SizedFrames::clear()
{
    source = nullptr;
    rendered = {};
    pieces.clearQuick();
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
    // a frame cut to its visible part or rendered beforehand would not give the same pixels.
    const auto copies = opacity >= 1.0f;

    if (copies && PixelCopy::drawsUnscaled (g) && juce::isPositiveAndBelow (index, pieces.size()))
    {
        const auto& piece = pieces.getReference (index);
        return PixelCopy::draw (g, piece.pixels, piece.topLeft, opacity);
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.drawImage (source->getReference (index), area, juce::RectanglePlacement::stretchToFit);
}

bool SizedFrames::blends() const
{
    if (source == nullptr || source->isEmpty())
        return true;

    if (pieces.size() != source->size())
        return false;

    for (const auto& piece : pieces)
        if (piece.pixels.isValid() && piece.pixels.getFormat() != juce::Image::ARGB)
            return false;

    return true;
}

void SizedFrames::blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip) const
{
    if (! juce::isPositiveAndBelow (index, pieces.size()))
        return;

    const auto& piece = pieces.getReference (index);

    if (! piece.pixels.isValid())
        return;

    const auto part = (piece.pixels.getBounds() + piece.topLeft).getIntersection (clip).getIntersection ({ target.width, target.height });

    if (part.isEmpty())
        return;

    const juce::Image::BitmapData pixels (piece.pixels, juce::Image::BitmapData::readOnly);

    for (int y = part.getY(); y < part.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (part.getX() - piece.topLeft.x, y - piece.topLeft.y));
        auto* to = target.getPixelPointer (part.getX(), y);

        for (int x = 0; x < part.getWidth(); ++x, ++from, to += target.pixelStride)
            if (from->getNativeARGB() != 0)
                reinterpret_cast<juce::PixelRGB*> (to)->blend (*from);
    }
}
