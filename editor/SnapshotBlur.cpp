#include "editor/SnapshotBlur.h"

#include <vector>

std::array<float, SnapshotBlur::kernelSize> SnapshotBlur::weights (float radius)
{
    // exp(f (x^2 + y^2)) = exp(f x^2) exp(f y^2), and the kernel's sum is the square of the
    // row's sum, so normalising the row to 1 normalises the kernel to 1.
    const double factor = -1.0 / (radius * radius * 2);
    std::array<double, kernelSize> row {};
    double sum = 0.0;

    for (int i = 0; i < kernelSize; ++i)
    {
        const auto offset = i - kernelSize / 2;
        row[(size_t) i] = std::exp (factor * offset * offset);
        sum += row[(size_t) i];
    }

    std::array<float, kernelSize> result {};

    for (size_t i = 0; i < row.size(); ++i)
        result[i] = (float) (row[i] / sum);

    return result;
}

namespace
{
constexpr int channels = 4;
constexpr int reach = SnapshotBlur::kernelSize / 2;

// One row of interleaved channels, each tap a whole pixel (four values) away.
void blurRow (const juce::uint8* source, float* destination, int width, const std::array<float, SnapshotBlur::kernelSize>& w)
{
    const auto length = width * channels;

    for (int i = 0; i < length; ++i)
        destination[i] = 0.0f;

    for (int tap = 0; tap < SnapshotBlur::kernelSize; ++tap)
    {
        const auto shift = (tap - reach) * channels;
        const auto weight = w[(size_t) tap];
        const auto begin = juce::jmax (0, -shift);
        const auto end = juce::jmin (length, length - shift);

        for (int i = begin; i < end; ++i)
            destination[i] += weight * (float) source[i + shift];
    }
}
} // namespace

juce::Image SnapshotBlur::blurred (const juce::Image& source, float radius)
{
    if (! source.isValid())
        return {};

    const auto input = source.getFormat() == juce::Image::ARGB ? source : source.convertedToFormat (juce::Image::ARGB);
    const auto width = input.getWidth();
    const auto height = input.getHeight();
    const auto length = width * channels;
    const auto w = weights (radius);

    std::vector<float> horizontal ((size_t) (length * height));

    {
        const juce::Image::BitmapData in (input, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
            blurRow (in.getLinePointer (y), horizontal.data() + (size_t) (y * length), width, w);
    }

    juce::Image result (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> sum ((size_t) length);

    for (int y = 0; y < height; ++y)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);

        for (int tap = 0; tap < kernelSize; ++tap)
        {
            const auto row = y + tap - reach;

            if (row < 0 || row >= height)
                continue;

            const auto weight = w[(size_t) tap];
            const auto* line = horizontal.data() + (size_t) (row * length);

            for (int i = 0; i < length; ++i)
                sum[(size_t) i] += weight * line[i];
        }

        auto* destination = out.getLinePointer (y);

        for (int i = 0; i < length; ++i)
            destination[i] = (juce::uint8) juce::jmin (255, (int) (sum[(size_t) i] + 0.5f));
    }

    return result;
}
