#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Where the frames of a film strip differ, so that a meter moving from one frame to another
    repaints only the pixels that change rather than its whole area. The change from each frame
    to the next is found the first time it is needed and kept, so a poll only joins rectangles.
*/
class FrameDifference
{
public:
    /** Forgets what was found; called whenever the frames are cut again. */
    void reset (int frameCount);

    /** The smallest rectangle, in the frames' own pixels, outside which frames `from` and `to`
        are the same. Frames missing from the array count as blank.
    */
    juce::Rectangle<int> between (const juce::Array<juce::Image>& frames, int from, int to);

    /** Where, in a component's pixels, frame `from` drawn stretched into target changes to
        frame `to`, widened by what the resampling of a scaled frame can smear; empty when
        nothing changes.
    */
    juce::Rectangle<int> changedArea (juce::Rectangle<float> target, const juce::Array<juce::Image>& frames, int from, int to);

    /** Asks the component to repaint where frame `from` drawn stretched into target changes to
        frame `to`, widened by what the resampling of a scaled frame can smear.
    */
    void repaint (juce::Component&, juce::Rectangle<float> target, const juce::Array<juce::Image>& frames, int from, int to);

    //==============================================================================
    /** The smallest rectangle outside which two images are the same; against an invalid image,
        the other one's bounds.
    */
    static juce::Rectangle<int> changedPixels (const juce::Image& before, const juce::Image& after);

    /** A rectangle of a frame in a component's pixels when the frame is drawn stretched into
        target.
    */
    static juce::Rectangle<int> areaIn (juce::Rectangle<float> target, const juce::Image& frame, juce::Rectangle<int> changed);

private:
    std::vector<juce::Rectangle<int>> steps;
    std::vector<char> known;
};
