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

    std::array<float, kernelSize> normalised {};

    for (size_t i = 0; i < row.size(); ++i)
        normalised[i] = (float) (row[i] / sum);

    return normalised;
}

namespace
{
constexpr int channels = 4;
constexpr int reach = SnapshotBlur::kernelSize / 2;
constexpr int margin = reach * channels;

// One row of interleaved channels, each tap a whole pixel (four values) away. The row is
// widened to floats once, with transparent black margins, so the tap loop has no edges.
void blurRow (const juce::uint8* source, float* padded, float* destination, int width, const std::array<float, SnapshotBlur::kernelSize>& w)
{
    const auto length = width * channels;

    for (int i = 0; i < length; ++i)
        padded[margin + i] = (float) source[i];

    for (int i = 0; i < length; ++i)
    {
        const auto* centre = padded + margin + i;
        destination[i] = w[0] * centre[-3 * channels] + w[1] * centre[-2 * channels] + w[2] * centre[-channels] + w[3] * centre[0]
                         + w[4] * centre[channels] + w[5] * centre[2 * channels] + w[6] * centre[3 * channels];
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

    const juce::Image::BitmapData in (input, juce::Image::BitmapData::readOnly);
    juce::Image result (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    // The vertical pass needs only the seven horizontally blurred rows around the current one:
    // a ring of them stays in the cache, where a whole blurred copy would not.
    std::vector<float> padded ((size_t) (length + 2 * margin), 0.0f);
    std::vector<float> ring ((size_t) (length * kernelSize), 0.0f);
    std::vector<float> sum ((size_t) length);
    auto ringRow = [&ring, length] (int row)
    { return ring.data() + (size_t) ((row % kernelSize) * length); };

    for (int row = 0; row < juce::jmin (reach, height); ++row)
        blurRow (in.getLinePointer (row), padded.data(), ringRow (row), width, w);

    for (int y = 0; y < height; ++y)
    {
        if (const auto incoming = y + reach; incoming < height)
            blurRow (in.getLinePointer (incoming), padded.data(), ringRow (incoming), width, w);

        // rows outside the image are transparent black: they drop out of the sum
        std::fill (sum.begin(), sum.end(), 0.0f);

        for (int tap = 0; tap < kernelSize; ++tap)
        {
            if (const auto row = y + tap - reach; row >= 0 && row < height)
            {
                const auto weight = w[(size_t) tap];
                const auto* blurredRow = ringRow (row);
                auto* total = sum.data();

                for (int i = 0; i < length; ++i)
                    total[i] += weight * blurredRow[i];
            }
        }

        auto* destination = out.getLinePointer (y);

        for (int i = 0; i < length; ++i)
            destination[i] = (juce::uint8) juce::jmin (255.0f, sum[(size_t) i] + 0.5f);
    }

    return result;
}
