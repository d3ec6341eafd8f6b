#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where two frames of a film strip differ, so that a meter moving from one frame to the next
    repaints only the pixels that change rather than its whole area.
*/
struct FrameDifference
{
    /** The smallest rectangle, in the frames' own pixels, outside which both frames are the
        same. An invalid frame counts as blank: against it, the other frame's bounds.
    */
    static juce::Rectangle<int> changedPixels (const juce::Image& before, const juce::Image& after);

    /** That rectangle in a component's pixels when the frame is drawn stretched into target,
        widened by what the resampling of a scaled frame can smear.
    */
    static juce::Rectangle<int> areaIn (juce::Rectangle<float> target, const juce::Image& frame, juce::Rectangle<int> changed);
};
