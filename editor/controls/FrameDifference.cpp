#include "editor/controls/FrameDifference.h"

#include <cstring>

juce::Rectangle<int> FrameDifference::changedPixels (const juce::Image& before, const juce::Image& after)
{
    if (! before.isValid() || ! after.isValid())
        return before.isValid() ? before.getBounds() : after.getBounds();

    if (before == after)
        return {};

    if (before.getBounds() != after.getBounds() || before.getFormat() != after.getFormat())
        return before.getBounds().getUnion (after.getBounds());

    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    const auto width = before.getWidth();
    const auto stride = (size_t) a.pixelStride;
    const auto differs = [&] (const juce::uint8* rowA, const juce::uint8* rowB, int x)
    { return std::memcmp (rowA + (size_t) x * stride, rowB + (size_t) x * stride, stride) != 0; };

    int top = -1, bottom = -1, left = width, right = -1;

    for (int y = 0; y < before.getHeight(); ++y)
    {
        const auto* rowA = a.getLinePointer (y);
        const auto* rowB = b.getLinePointer (y);

        if (std::memcmp (rowA, rowB, (size_t) width * stride) == 0)
            continue;

        if (top < 0)
            top = y;

        bottom = y;

        // Only columns outside what is already known can widen the rectangle.
        for (int x = 0; x < left; ++x)
            if (differs (rowA, rowB, x))
            {
                left = x;
                break;
            }

        for (int x = width - 1; x > right; --x)
            if (differs (rowA, rowB, x))
            {
                right = x;
                break;
            }
    }

    if (top < 0)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

juce::Rectangle<int> FrameDifference::areaIn (juce::Rectangle<float> target, const juce::Image& frame, juce::Rectangle<int> changed)
{
    if (! frame.isValid() || changed.isEmpty())
        return {};

    const auto sx = target.getWidth() / (float) frame.getWidth();
    const auto sy = target.getHeight() / (float) frame.getHeight();
    const auto area = juce::Rectangle<float> (target.getX() + (float) changed.getX() * sx,
                                              target.getY() + (float) changed.getY() * sy,
                                              (float) changed.getWidth() * sx,
                                              (float) changed.getHeight() * sy);

    // An enlarged frame blends each source pixel into its neighbours' space.
    return area.expanded (juce::jmax (sx, sy) + 1.0f).getSmallestIntegerContainer();
}
