#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws images whose pixels already have their size on screen. The renderer builds an edge
    table over the whole area an image covers and cuts each hole of the clip out of it row by
    row, which for a window repainting a few small areas costs more than the copy itself; this
    draws only the part of the image inside the clip's bounds.

    Also renders an image stretched into an area once, so that paints can copy the result.
*/
class PixelCopy
{
public:
    /** True while the context draws one of its pixels per component pixel: a copy made at the
        component's size then looks exactly like the stretched image.
    */
    static bool drawsUnscaled (juce::Graphics&);

    /** Draws the image with its top left corner at that pixel, at the opacity given. */
    static void draw (juce::Graphics&, const juce::Image&, juce::Point<int> topLeft, float opacity = 1.0f);

    /** An image without alpha when every pixel of this one is opaque: drawn, it gives the same
        pixels and the renderer sets them instead of blending. Otherwise the image itself.
    */
    static juce::Image withoutAlphaIfOpaque (const juce::Image&);

    /** The source drawn stretched into area on a transparent image that covers the pixels the
        area touches (its top left corner goes into topLeft): the pixels drawImage would give.
        An invalid source or an empty area give an invalid image.
    */
    static juce::Image stretched (const juce::Image& source, juce::Rectangle<float> area, juce::Point<int>& topLeft);
};
