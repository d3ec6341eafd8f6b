#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Builds a vertical film strip: equal frames stacked top to bottom, frame 0 at the top. */
class FilmStrip
{
public:
    using FramePainter = std::function<void (juce::Graphics&, int frame)>;

    /** A strip of `frames` frames; each frame is painted in its own coordinates (0, 0, w, h)
        and clipped to them. */
    static juce::Image build (int frameWidth, int frameHeight, int frames, const FramePainter& paintFrame);

    /** A single image of the given size. */
    static juce::Image single (int width, int height, const std::function<void (juce::Graphics&)>& paint);
};
