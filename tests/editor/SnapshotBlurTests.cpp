/*
 * Compares SnapshotBlur with the framework's own convolution kernel, which serves as the
 * reference. Noise images go through both, and the largest difference between any two channel
 * bytes decides. A further test checks the one-dimensional weights against the two-dimensional
 * kernel.
 */
#include <gtest/gtest.h>

#include "editor/SnapshotBlur.h"

namespace
{
juce::Image noise (int width, int height, juce::Image::PixelFormat format)
{
    juce::Image image (format, width, height, true);
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    juce::Random random (42);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

    return image;
}

juce::Image frameworkBlur (const juce::Image& source)
{
    // The kernel reads from the source while it writes the result, so the two must not share
    // pixels.
    auto result = source.createCopy();
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (3.0f);
    kernel.applyToImage (result, source, source.getBounds());
    return result;
}

// Compares four bytes per pixel over the size of the first image. Both images must therefore be
// ARGB and the second at least as large, which is why callers check the format first.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * 4; ++i)
            largest = juce::jmax (largest, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));

    return largest;
}
} // namespace

TEST (SnapshotBlur, MatchesTheFrameworksSevenBySevenGaussianKernel)
{
    // The sides differ, so mixing up width and height would show.
    const auto source = noise (57, 40, juce::Image::ARGB);
    const auto blurred = SnapshotBlur::blurred (source);

    ASSERT_EQ (blurred.getBounds(), source.getBounds());
    ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);

    // the same weights, summed in another order: at most one step of rounding apart,
    // edges included (pixels outside count as transparent black in both)
    EXPECT_LE (largestChannelDifference (blurred, frameworkBlur (source)), 1);
}

TEST (SnapshotBlur, WeightsAreTheKernelsRowsAndSumToOne)
{
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (3.0f);
    const auto w = SnapshotBlur::weights (3.0f);

    float sum = 0.0f;
    for (int y = 0; y < 7; ++y)
    {
        // The blur is separable: the product of a row weight and a column weight must equal the
        // kernel's value at that place. If the weights sum to 1, an evenly coloured area keeps its
        // colour.
        sum += w[(size_t) y];
        for (int x = 0; x < 7; ++x)
            EXPECT_NEAR (w[(size_t) x] * w[(size_t) y], kernel.getKernelValue (x, y), 1.0e-6f);
    }

    EXPECT_NEAR (sum, 1.0f, 1.0e-6f);
}

TEST (SnapshotBlur, OtherFormatsAreBlurredAsARGBAndAnEmptyImageStaysEmpty)
{
    const auto rgb = noise (20, 12, juce::Image::RGB);
    const auto blurred = SnapshotBlur::blurred (rgb);

    ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);
    EXPECT_LE (largestChannelDifference (blurred, frameworkBlur (rgb.convertedToFormat (juce::Image::ARGB))), 1);
    // A null image must come back as a null image, without a crash on its missing pixels.
    EXPECT_FALSE (SnapshotBlur::blurred (juce::Image()).isValid());
}
