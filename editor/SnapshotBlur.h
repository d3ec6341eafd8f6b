#pragma once

#include <juce_graphics/juce_graphics.h>

/** The Gaussian blur laid behind the about overlay: the same weights as a 7 x 7
    juce::ImageConvolutionKernel made with createGaussianBlur, with pixels outside the image
    counting as transparent black, as the kernel treats them. The kernel is separable, so it runs
    as a horizontal and a vertical pass of seven taps; the framework's direct 49-tap loop takes
    several frames for a 570 x 1104 window.
*/
class SnapshotBlur
{
public:
    static constexpr int kernelSize = 7;

    /** A blurred ARGB copy of the image; other formats are converted first. */
    static juce::Image blurred (const juce::Image& source, float radius = 3.0f);

    /** The one-dimensional weights whose products are the 7 x 7 kernel's. */
    static std::array<float, kernelSize> weights (float radius);
};
