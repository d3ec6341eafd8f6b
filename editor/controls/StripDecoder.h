#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes an embedded PNG film strip straight into compact frames (CompactFrame), a frame's
    rows at a time, so that the whole strip is never held: each frame comes out with the pixels
    juce::PNGImageFormat gives for it. Strips that are not plain 8-bit PNGs with an alpha
    channel are decoded whole by the framework and cut afterwards.
*/
class StripDecoder
{
public:
    /** count frames of equal height from the top of the strip; an empty array when the data
        is no image.
    */
    static juce::Array<juce::Image> cutFrames (const void* pngData, size_t size, int count);

private:
    static juce::Array<juce::Image> cutDecodedWhole (const void* pngData, size_t size, int count);
};
