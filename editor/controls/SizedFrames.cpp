#include "editor/controls/SizedFrames.h"

#include "editor/controls/PixelCopy.h"

void SizedFrames::prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> newArea)
{
    clear();
    source = &frames;
    area = newArea;

    const auto covered = area.getSmallestIntegerContainer();
    topLeft = covered.getPosition();

    if (frames.isEmpty() || covered.isEmpty() || isDrawnAtItsOwnSize (frames.getReference (0)))
        return;

    const auto bytes = (size_t) covered.getWidth() * (size_t) covered.getHeight() * 4u * (size_t) frames.size();

    if (bytes > budgetBytes)
        return;

    // Each frame is drawn into a slot of its own, at the same fraction of a pixel as on screen,
    // so that a copy of the slot gives the pixels a stretched draw gives.
    rendered = juce::Image (juce::Image::ARGB, covered.getWidth(), covered.getHeight() * frames.size(), true);
    sized.ensureStorageAllocated (frames.size());
    juce::Graphics g (rendered);

    for (int i = 0; i < frames.size(); ++i)
    {
        const auto slot = juce::Rectangle<int> (0, i * covered.getHeight(), covered.getWidth(), covered.getHeight());
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (slot);
        g.drawImage (frames.getReference (i), area - topLeft.toFloat() + slot.getPosition().toFloat(), juce::RectanglePlacement::stretchToFit);
        sized.add (rendered.getClippedImage (slot));
    }
}

void SizedFrames::clear()
{
    source = nullptr;
    rendered = {};
    sized.clearQuick();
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

    const auto& frame = source->getReference (index);

    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    if (PixelCopy::drawsUnscaled (g))
    {
        if (isDrawnAtItsOwnSize (frame))
            return PixelCopy::draw (g, frame, topLeft, opacity);

        if (juce::isPositiveAndBelow (index, sized.size()))
            return PixelCopy::draw (g, sized.getReference (index), topLeft, opacity);
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit);
}
