#include <gtest/gtest.h>

#include "editor/controls/Artwork.h"
#include "editor/controls/FrameDifference.h"

#include <cstring>
#include <vector>

namespace
{
// Frames are stacked from top to bottom at full width, so a frame is height / frames tall:
// slider_knob_png has 15004 / 121 = 124 pixels.
struct StripLayout
{
    const char* resourceName;
    int width;
    int height;
    int frames;
};

// Every embedded image with the size and frame layout that the controls cut it into.
const std::vector<StripLayout> strips {
    { "button_2_png", 49, 84, 2 },
    { "button_3_png", 45, 76, 2 },
    { "button_4_png", 45, 76, 2 },
    { "button_6_png", 48, 76, 2 },
    { "button_7_png", 80, 76, 2 },
    { "button_8_png", 56, 152, 4 },
    { "button_9_png", 46, 76, 2 },
    { "button_14_png", 22, 76, 2 },
    { "button_15_png", 22, 76, 2 },
    { "button_16_png", 50, 48, 2 },
    { "button_25_png", 65, 76, 2 },
    { "button_27_png", 50, 100, 2 },
    { "button_28_png", 45, 76, 2 },
    { "slider_1_png", 56, 114, 3 },
    { "slider_knob_png", 124, 15004, 121 },
    { "slider_4_png", 423, 609, 7 },
    { "slider_8_png", 423, 870, 10 },
    { "meter_face_png", 494, 271, 1 },
    { "meter_face_bypassed_png", 494, 271, 1 },
    { "meter_needle_png", 329, 23520, 140 },
    { "meter_needle_out_png", 329, 23520, 140 },
    { "meter_arc_png", 298, 11480, 140 },
    { "meter_led_png", 26, 6300, 35 },
    { "gr_lamps_png", 500, 627, 11 },
    { "panel_background_png", 570, 1104, 1 },
    { "logo_png", 512, 512, 1 },
};

juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    // Whole-number division, which fits only if the height is a multiple of the frame count; the
    // layout test checks that. For gr_lamps_png it gives 627 / 11 = 57, so frame 3 starts at row
    // 171.
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different size count as different, and the loops below can then use one set of
    // bounds for both.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** True when both images have the same size and each area of them reads the same bytes. */
bool sameBytes (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (a.getBounds() != b.getBounds() || ! a.getBounds().contains (area) || area.isEmpty())
        return false;

    const juce::Image::BitmapData pixelsA (a, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData pixelsB (b, area.getX(), area.getY(), area.getWidth(), area.getHeight());

    for (int y = 0; y < area.getHeight(); ++y)
        if (std::memcmp (pixelsA.getLinePointer (y), pixelsB.getLinePointer (y), (size_t) area.getWidth() * (size_t) pixelsA.pixelStride) != 0)
            return false;

    return true;
}

// One differing pixel is enough, so this proves that two frames are not identical, not that the
// difference is easy to see.
bool framesDiffer (const char* resourceName, int frames, int first, int second)
{
    const auto strip = Artwork::image (resourceName);
    return ! samePixels (frameOf (strip, frames, first), frameOf (strip, frames, second));
}

// Any pixel that is not fully transparent counts, whatever its colour.
bool hasVisiblePixels (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}
} // namespace

TEST (Artwork, EveryStripIsEmbeddedWithItsSizeAndFrameLayout)
{
    for (const auto& layout : strips)
    {
        SCOPED_TRACE (layout.resourceName);
        // Stops the test here, since the size checks below need an image.
        ASSERT_TRUE (Artwork::has (layout.resourceName));

        const auto image = Artwork::image (layout.resourceName);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), layout.width);
        EXPECT_EQ (image.getHeight(), layout.height);
        EXPECT_EQ (image.getHeight() % layout.frames, 0);
    }
}

TEST (Artwork, FramesDrawSomething)
{
    for (const auto& layout : strips)
    {
        SCOPED_TRACE (layout.resourceName);
        const auto image = Artwork::image (layout.resourceName);

        // The arc's rest frame is the only one left empty: no lamp of it is lit.
        const auto first = juce::String (layout.resourceName) == "meter_arc_png" ? 1 : 0;

        // Samples about a dozen frames of a long strip: 140 frames give steps of 11. For fewer
        // than 12 frames the division gives 0, and without jmax the loop would never advance.
        for (int frame = first; frame < layout.frames; frame += juce::jmax (1, layout.frames / 12))
            EXPECT_TRUE (hasVisiblePixels (frameOf (image, layout.frames, frame))) << "frame " << frame;

        // The stepping can miss the last frame, as with 140 frames, where it ends at 132 or 133
        // instead of 139.
        EXPECT_TRUE (hasVisiblePixels (frameOf (image, layout.frames, layout.frames - 1)));
    }
}

TEST (Artwork, FontStaysEmbedded)
{
    EXPECT_TRUE (Artwork::has ("InterMedium_otf"));
    EXPECT_NE (Artwork::typeface(), nullptr);
}

TEST (Artwork, ImagesAreDecodedOncePerProcess)
{
    const auto first = Artwork::image ("slider_knob_png");
    const auto second = Artwork::image ("slider_knob_png");
    // Equal pointers mean that both images share one block of pixels, so the second call did not
    // decode again.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (Artwork, SwitchesLookDifferentOnAndOff)
{
    for (const auto* name : { "button_2_png", "button_3_png", "button_4_png", "button_6_png", "button_7_png", "button_9_png", "button_14_png", "button_15_png", "button_16_png", "button_25_png", "button_27_png", "button_28_png" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (framesDiffer (name, 2, 0, 1));
    }
}

TEST (Artwork, CopyButtonHasFourDistinctFrames)
{
    // Starting b at a + 1 visits each of the six pairs once.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_TRUE (framesDiffer ("button_8_png", 4, a, b)) << a << " vs " << b;
}

TEST (Artwork, KnobTurnsAcrossItsStrip)
{
    EXPECT_TRUE (framesDiffer ("slider_knob_png", 121, 0, 120));
    EXPECT_TRUE (framesDiffer ("slider_knob_png", 121, 0, 60));
    // Neighbouring frames in the middle must differ too, or a small turn of the knob would not
    // show.
    EXPECT_TRUE (framesDiffer ("slider_knob_png", 121, 60, 61));
}

TEST (Artwork, SteppedSelectorsShowEachStep)
{
    // Compares neighbours only, so seven frames need six comparisons; the bound on step + 1 keeps
    // the second index inside the strip.
    for (int step = 0; step + 1 < 7; ++step)
        EXPECT_TRUE (framesDiffer ("slider_4_png", 7, step, step + 1)) << step;

    for (int step = 0; step + 1 < 10; ++step)
        EXPECT_TRUE (framesDiffer ("slider_8_png", 10, step, step + 1)) << step;

    for (int step = 0; step + 1 < 3; ++step)
        EXPECT_TRUE (framesDiffer ("slider_1_png", 3, step, step + 1)) << step;
}

TEST (Artwork, MeterStripsMoveFromRestToFullScale)
{
    EXPECT_TRUE (framesDiffer ("meter_needle_png", 140, 0, 139));
    EXPECT_TRUE (framesDiffer ("meter_needle_out_png", 140, 0, 139));
    EXPECT_TRUE (framesDiffer ("meter_arc_png", 140, 0, 139));
    EXPECT_TRUE (framesDiffer ("meter_led_png", 35, 0, 34));

    // Eleven frames stand for 0 to 10 lamps, and each step must change the picture.
    for (int lamps = 0; lamps < 10; ++lamps)
        EXPECT_TRUE (framesDiffer ("gr_lamps_png", 11, lamps, lamps + 1)) << lamps;
}

TEST (Artwork, BypassedFaceAndOutputNeedleAreTheirOwnImages)
{
    // Both pairs have equal sizes in the table above, so the difference has to come from the
    // pixels.
    EXPECT_FALSE (samePixels (Artwork::image ("meter_face_png"), Artwork::image ("meter_face_bypassed_png")));
    EXPECT_FALSE (samePixels (Artwork::image ("meter_needle_png"), Artwork::image ("meter_needle_out_png")));
}

TEST (Artwork, UnknownNameGivesNoImage)
{
    // An unknown name is an ordinary result: has says no and image returns an invalid image.
    EXPECT_FALSE (Artwork::has ("no_such_png"));
    EXPECT_FALSE (Artwork::image ("no_such_png").isValid());
}

TEST (Artwork, CutFramesReadAsTheFramesOfTheirStripInEveryPart)
{
    for (const auto& layout : strips)
    {
        if (layout.frames < 2)
            continue;

        SCOPED_TRACE (layout.resourceName);
        const auto strip = Artwork::image (layout.resourceName);
        const auto frames = Artwork::frames (layout.resourceName, layout.frames);
        ASSERT_EQ (frames.size(), layout.frames);

        for (int i = 0; i < layout.frames; ++i)
        {
            const auto expected = frameOf (strip, layout.frames, i);
            const auto whole = expected.getBounds();
            ASSERT_EQ (frames[i].getBounds(), whole) << "frame " << i;

            // the whole frame, its halves, and bands that start and end inside a row's pixels
            for (const auto& part : { whole, whole.withTrimmedRight (whole.getWidth() / 2), whole.withTrimmedLeft (whole.getWidth() / 2), whole.reduced (whole.getWidth() / 3, whole.getHeight() / 4), whole.withTrimmedTop (whole.getHeight() - 1) })
                ASSERT_TRUE (sameBytes (frames[i], expected, part)) << "frame " << i << " in " << part.toString();

            // where two frames differ, as the meters repaint it
            if (i > 0)
            {
                EXPECT_EQ (FrameDifference::changedPixels (frames[i - 1], frames[i]),
                           FrameDifference::changedPixels (frameOf (strip, layout.frames, i - 1), expected))
                    << "frames " << i - 1 << " and " << i;
            }
        }
    }
}

TEST (Artwork, CutFramesAreSharedByEveryControl)
{
    const auto first = Artwork::frames ("meter_needle_png", 140);
    const auto second = Artwork::frames ("meter_needle_png", 140);
    ASSERT_EQ (first.size(), 140);
    EXPECT_EQ (first, second);
    EXPECT_TRUE (Artwork::frames ("no_such_png", 3).isEmpty());
}
