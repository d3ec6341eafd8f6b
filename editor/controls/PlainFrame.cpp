#include "editor/controls/PlainFrame.h"

#include "editor/controls/CompactFrame.h"

#include <cstring>

const juce::Image& PlainFrame::of (const juce::Image& frame)
{
    const auto* cut = CompactFrame::of (frame);

    if (cut == nullptr)
        return frame;

    if (plain.isValid() && source.getPixelData() == frame.getPixelData())
        return plain;

    if (plain.getBounds() != frame.getBounds())
        plain = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), false);

    // cleared row by row: the image's own clear makes a graphics context, which allocates
    const juce::Image::BitmapData pixels (plain, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
        std::memset (pixels.getLinePointer (y), 0, (size_t) pixels.width * (size_t) pixels.pixelStride);

    cut->copyInto (pixels);

    // held, not only compared: a frame freed and another made at its address is a new frame
    source = frame;
    return plain;
}
