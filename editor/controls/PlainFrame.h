#pragma once

#include <juce_graphics/juce_graphics.h>

/** One plain ARGB copy of the frame a control draws whole at every paint, rewritten only when
    the frame changes: a compact frame drawn as it is would be rebuilt at each paint.
*/
class PlainFrame
{
public:
    /** The frame as a plain image: a plain frame as it is, a compact one copied into the image
        kept here (allocated once per frame size). Message thread.
    */
    const juce::Image& of (const juce::Image& frame);

private:
    juce::Image plain, source;
};
