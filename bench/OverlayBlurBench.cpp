#include <benchmark/benchmark.h>

#include "editor/SnapshotBlur.h"

// The blur behind the about overlay, for a snapshot of the editor at 570 x 1104, against the
// framework's direct 7 x 7 convolution with the same weights. It runs once per "About" click
// and must take well under a frame (16.7 ms at 60 Hz).
namespace
{
juce::Image editorSizedSnapshot()
{
    juce::Image image (juce::Image::ARGB, 570, 1104, true);
    juce::Random random (7);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 255));

    return image;
}

void OverlayBlurSeparable (benchmark::State& state)
{
    const auto snapshot = editorSizedSnapshot();

    for (auto _ : state)
        benchmark::DoNotOptimize (SnapshotBlur::blurred (snapshot));

    state.SetLabel ("570x1104");
}

void OverlayBlurFrameworkKernel (benchmark::State& state)
{
    const auto snapshot = editorSizedSnapshot();
    juce::ImageConvolutionKernel kernel (SnapshotBlur::kernelSize);
    kernel.createGaussianBlur (3.0f);

    for (auto _ : state)
    {
        auto blurred = snapshot.createCopy();
        kernel.applyToImage (blurred, snapshot, snapshot.getBounds());
        benchmark::DoNotOptimize (blurred);
    }

    state.SetLabel ("570x1104");
}
} // namespace

BENCHMARK (OverlayBlurSeparable)->Unit (benchmark::kMillisecond);
BENCHMARK (OverlayBlurFrameworkKernel)->Unit (benchmark::kMillisecond);
