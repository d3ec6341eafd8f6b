/*
 * Draws images pixel for pixel in an unscaled context and leaves scaling to the renderer
 * otherwise. An image rendered once by stretched() goes to draw() together with the corner it
 * reports.
 */
#include "editor/controls/PixelCopy.h"

bool PixelCopy::drawsUnscaled (juce::Graphics& g)
{
    return juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}

void PixelCopy::draw (juce::Graphics& g, const juce::Image& image, juce::Point<int> topLeft, float opacity)
{
    if (! image.isValid())
        return;

    // Restores the caller's opacity on every return below.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);

    if (! drawsUnscaled (g))
    {
        g.drawImageAt (image, topLeft.x, topLeft.y);
        return;
    }

    // Only the part inside the clip: the renderer cuts each hole of the clip out of the whole
    // area it draws, row by row.
    const auto area = (image.getBounds() + topLeft).getIntersection (g.getClipBounds());

    if (area.isEmpty())
        return;

    // Back in image coordinates: with the image at (10, 10) and the area starting at (50, 20),
    // copying starts at (40, 10). Source and target sizes match, so nothing is resampled.
    const auto part = area - topLeft;
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), part.getX(), part.getY(), part.getWidth(), part.getHeight());
}

juce::Image PixelCopy::stretched (const juce::Image& source, juce::Rectangle<float> area, juce::Point<int>& topLeft)
{
    // Rounds outwards: x 10.5 with width 20 covers columns 10 to 30, 21 in all. The corner is set
    // even when the result is invalid.
    const auto covered = area.getSmallestIntegerContainer();
    topLeft = covered.getPosition();

    if (! source.isValid() || covered.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, covered.getWidth(), covered.getHeight(), true);
    juce::Graphics g (image);
    // Taking off the whole-pixel corner keeps the fraction, 0.5 in that case, so edges blend as
    // they would on screen.
    g.drawImage (source, area - topLeft.toFloat(), juce::RectanglePlacement::stretchToFit);
    return image;
}

juce::Image PixelCopy::withoutAlphaIfOpaque (const juce::Image& image)
{
    // The scan below reads PixelARGB, so other formats must leave here.
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return image;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 255)
                return image;

    return image.convertedToFormat (juce::Image::RGB);
}
