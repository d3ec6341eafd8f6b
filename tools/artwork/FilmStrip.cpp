/*
 * Allocates a cleared, transparent software image and lets a callback paint it, either once or
 * frame by frame.
 */
#include "FilmStrip.h"

juce::Image FilmStrip::build (int frameWidth, int frameHeight, int frames, const FramePainter& paintFrame)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true, juce::SoftwareImageType());

    for (int frame = 0; frame < frames; ++frame)
    {
        juce::Graphics g (strip);
        // The clip is given in strip coordinates, so it must precede the origin shift. A new
        // Graphics per frame drops both again.
        g.reduceClipRegion (0, frame * frameHeight, frameWidth, frameHeight);
        g.setOrigin (0, frame * frameHeight);
        paintFrame (g, frame);
    }

    return strip;
}

juce::Image FilmStrip::single (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (g);
    return image;
}
