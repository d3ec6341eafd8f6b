#pragma once

#include "ArtStyle.h"

/** The machined rotary knob shared by attack, release, IN, OUT and mix: a knurled black skirt,
    a spun cap and a white pointer, lit from the top left. The light stays put while the knob
    turns, so only the knurling and the pointer move from frame to frame.
*/
class KnobArt
{
public:
    static constexpr int frameSize = 124;
    static constexpr int frames = 121;

    /** Pointer angle of frame 0 and of the last frame, clockwise from twelve o'clock. */
    static constexpr float startAngle = -2.35619449f;
    static constexpr float endAngle = 2.35619449f;

    /** The 121-frame strip, frame 0 at the minimum. */
    static juce::Image strip();

    /** The pointer angle that a frame shows. */
    static float angleOfFrame (int frame);

private:
    static void paintFrame (juce::Graphics& g, float angle);
};
