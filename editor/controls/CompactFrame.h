#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A frame of a film strip that keeps only the run of not fully clear pixels of each row; the
    clear rest of a needle's or an arc's frame costs nothing. As a juce::Image it reads like the
    frame it was cut from, pixel for pixel: each read rebuilds the part asked for in a buffer of
    its own, so a frame read often is better copied into an image that stays (copyInto).
    Frames are read-only once cut.
*/
class CompactFrame : public juce::ImagePixelData
{
public:
    /** The part of an ARGB image (a frame of a strip) as a compact frame; any other image is
        copied as it is.
    */
    static juce::Image cut (const juce::Image& strip, juce::Rectangle<int> frame);

    /** The compact frame an image holds, or nullptr for any other image. */
    static const CompactFrame* of (const juce::Image&);

    /** The smallest rectangle outside which every pixel is fully clear. */
    juce::Rectangle<int> getVisibleArea() const { return visible; }

    /** The smallest rectangle outside which two frames of the same size are the same. */
    static juce::Rectangle<int> changedBetween (const CompactFrame&, const CompactFrame&);

    /** Writes the frame's visible pixels into an ARGB bitmap of the frame's size, with the
        frame's top left corner at its origin; the pixels around them are left as they are.
    */
    void copyInto (const juce::Image::BitmapData& target) const;

    //==============================================================================
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    CompactFrame (int frameWidth, int frameHeight);

    /** The visible run of one row: where it starts, how many pixels, and where they are kept. */
    struct Run
    {
        int start = 0, length = 0;
        size_t first = 0;
    };

    std::vector<Run> runs;
    std::vector<juce::uint32> pixels;
    juce::Rectangle<int> visible;

    void copyRows (juce::uint8* to, int lineStride, juce::Rectangle<int> area) const;
    juce::uint32 pixelAt (int x, int y) const;

    JUCE_LEAK_DETECTOR (CompactFrame)
};
