#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/EditorTestSupport.h"
#include "editor/MeterTestSupport.h"
#include "editor/controls/Artwork.h"
#include "editor/controls/PixelCopy.h"
#include "editor/controls/SizedFrames.h"

#include <vector>

// The editor and its meters copy images stretched once per size: what they draw must stay the
// pixels of the image stretched at paint time, at every size, after a resize and a new image.

namespace
{
juce::Image stretchedDirectly (const juce::Image& source, juce::Rectangle<float> area, int width, int height)
{
    // The image starts out transparent, so whatever the stretched area does not cover stays
    // transparent in the reference.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.drawImage (source, area, juce::RectanglePlacement::stretchToFit);
    return image;
}

juce::Image editorPaintAlone (PluginEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    // Calls paint() directly, which leaves out the child components. The meters and controls would
    // otherwise cover the background under test.
    editor.paint (g);
    return image;
}

juce::Image stripFrame (const char* name, int frames, int index)
{
    const auto strip = Artwork::image (name);
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}
/** Frame index drawn by sized over the meter's face on a canvas of that width, in a context of
    that scale, beside the plain frame drawn stretched at paint time in its place.
*/
std::pair<juce::Image, juce::Image> drawnAndExpected (SizedFrames& sized, int index, const juce::Image& plainFrame, juce::Rectangle<float> area, float opacity, float contextScale, int canvasWidth)
{
    const auto face = Artwork::image ("meter_face_png");
    const auto paint = [&] (auto&& drawFrame)
    {
        juce::Image image (juce::Image::ARGB, canvasWidth, 230, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (contextScale));
        g.drawImage (face, { 0.0f, 0.0f, (float) canvasWidth, 230.0f }, juce::RectanglePlacement::stretchToFit);
        drawFrame (g);
        return image;
    };

    const auto drawn = paint ([&] (juce::Graphics& g)
                              { sized.draw (g, index, opacity); });
    const auto expected = paint ([&] (juce::Graphics& g)
                                 {
        g.setOpacity (opacity);
        g.drawImage (plainFrame, area, juce::RectanglePlacement::stretchToFit); });
    return { drawn, expected };
}
} // namespace

using EditorDrawing = EditorFixture;

TEST_F (EditorDrawing, TheBackgroundIsThePanelImageStretchedToTheWindowAfterEveryResize)
{
    auto editor = openEditor();

    for (const auto& [width, height] : { std::pair { 570, 1104 }, std::pair { 285, 552 }, std::pair { 400, 774 }, std::pair { 571, 1106 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        editor->setSize (width, height);
        const auto& background = editor->mainPanel.backgroundImage;
        ASSERT_TRUE (background.isValid());
        // Multiplies first and then drops the fraction. A 570 x 1104 image at width 571 gives
        // 630384 / 570 = 1105 rows, one short of the 1106 of the window, and that last row must
        // stay empty.
        const auto drawnHeight = (width * background.getHeight()) / background.getWidth();

        EXPECT_TRUE (EditorTest::samePixels (editorPaintAlone (*editor), stretchedDirectly (background, { 0.0f, 0.0f, (float) width, (float) drawnHeight }, width, height)));
    }
}

TEST_F (EditorDrawing, ANewBackgroundImageIsDrawnAtTheNextPaint)
{
    auto editor = openEditor();
    editor->setSize (400, 774);
    // The result is not needed. This paint makes sure the first image has already been drawn at
    // this size before it is replaced.
    editorPaintAlone (*editor);

    // another image, as a theme applied after a preset load can bring, and then none at all
    juce::Image other (juce::Image::ARGB, 570, 1104, true);
    {
        juce::Graphics g (other);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy, 570.0f, 1104.0f, false));
        g.fillAll();
    }

    // Only the field changes, with no resize and no call to the editor, so the next paint has to
    // notice the new image by itself.
    editor->mainPanel.backgroundImage = other;
    EXPECT_TRUE (EditorTest::samePixels (editorPaintAlone (*editor), stretchedDirectly (other, { 0.0f, 0.0f, 400.0f, 774.0f }, 400, 774)));

    editor->mainPanel.backgroundImage = {};
    // Without an image the paint must leave the canvas transparent, with nothing left of the
    // picture drawn before.
    EXPECT_TRUE (EditorTest::samePixels (editorPaintAlone (*editor), juce::Image (juce::Image::ARGB, 400, 774, true)));
}

TEST_F (EditorDrawing, TheOpaqueDialMeterShowsTheWindowASeeThroughOneShows)
{
    auto editor = openEditor();
    auto& meter = editor->mainPanel.ioMeter;

    for (const auto width : { 285, 400, 570 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, (int) (width / 285.0 * 552.0));
        // JUCE skips painting a parent behind an opaque child, so an opaque meter has to supply
        // the background in its own area. That the meter is opaque again in each round shows that
        // resizing the editor renews the backdrop cleared in the round before.
        EXPECT_TRUE (meter.isOpaque());
        const auto withBackdrop = EditorTest::render (*editor);

        // without what lies behind it the meter is see-through and the editor paints behind it
        meter.setBackdrop ({});
        EXPECT_FALSE (meter.isOpaque());
        EXPECT_TRUE (EditorTest::samePixels (withBackdrop, EditorTest::render (*editor)));
    }

    // a backdrop of another size than the meter's is not used
    meter.setBackdrop (juce::Image (juce::Image::RGB, 10, 10, true));
    EXPECT_FALSE (meter.isOpaque());
}

TEST_F (EditorDrawing, AtADisplayScaleTheOpaqueDialMeterShowsTheBackgroundInItsCorners)
{
    auto editor = openEditor();
    auto& meter = editor->mainPanel.ioMeter;

    // as a HiDPI screen or a host's content scale paints the window
    const auto renderAtScale = [&] (float scale)
    {
        // The picture is measured in physical pixels: 285 wide at scale 1.5 is 427.5, rounded to
        // 428. The transform below lets the editor go on painting in its own units.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor->getWidth() * scale), juce::roundToInt ((float) editor->getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, false);
        return image;
    };

    for (const auto width : { 285, 400 })
    {
        for (const auto scale : { 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (width) + " wide at scale " + juce::String (scale));
            editor->setSize (width, (int) (width / 285.0 * 552.0));
            ASSERT_TRUE (meter.isOpaque());
            const auto opaque = renderAtScale (scale);

            // One pixel in from the scaled corner, because a fractional edge covers its pixel only
            // in part. With a left edge at 5 and scale 1.5 the meter starts at 7.5, so pixel 7 is
            // half covered and pixel 8 is the first full one.
            const auto corner = (meter.getBounds().getTopLeft().toFloat() * scale).toInt() + juce::Point<int> (1, 1);
            EXPECT_EQ (opaque.getPixelAt (corner.x, corner.y).getAlpha(), 255);
            MeterTest::saveRendering (opaque.getClippedImage ((meter.getBounds().toFloat() * scale).getSmallestIntegerContainer()),
                                      "dial-meter-" + juce::String (width) + "-at-scale-" + juce::String (scale));

            // a see-through meter, with the window painted behind it, shows the same; the
            // renderer rounds a level or two differently under another clip, all over the window
            meter.setBackdrop ({});
            ASSERT_FALSE (meter.isOpaque());
            EXPECT_TRUE (MeterTest::nearlySamePixels (opaque, renderAtScale (scale), 2));
            // Gives the meter its backdrop back. The next scale uses the same width, and setting
            // an unchanged size does not trigger resized(), so the check for an opaque meter would
            // fail without this call.
            editor->resized();
        }
    }
}

TEST (SizedFramesDrawing, GivesThePixelsOfTheFrameStretchedAtPaintTime)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float opacity;
        float contextScale;
    };

    // own size, fractional positions, smaller and larger, dimmed, and a scaled context
    const Case cases[] = {
        { { 73.0f, 57.0f, 329.0f, 168.0f }, 1.0f, 1.0f },
        { { 73.0f, 57.0f, 329.0f, 168.0f }, 0.4f, 1.0f },
        { { 36.5f, 28.49f, 164.5f, 84.0f }, 1.0f, 1.0f },
        { { 51.2f, 40.3f, 230.7f, 117.9f }, 0.4f, 1.0f },
        { { 10.0f, 5.0f, 400.0f, 200.0f }, 0.9f, 1.0f },
        { { 36.5f, 28.5f, 164.5f, 84.0f }, 1.0f, 2.0f },
    };

    juce::Array<juce::Image> frames;

    for (const auto index : { 0, 46, 139 })
        frames.add (stripFrame ("meter_needle_png", 140, index));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " opacity " + juce::String (c.opacity) + " scale " + juce::String (c.contextScale));
        SizedFrames sized;
        sized.prepare (frames, c.area);

        for (int i = 0; i < frames.size(); ++i)
        {
            const auto [drawn, expected] = drawnAndExpected (sized, i, frames[i], c.area, c.opacity, c.contextScale, 440);
            EXPECT_TRUE (EditorTest::samePixels (drawn, expected)) << "frame " << i;
        }

        // beyond the frames nothing is drawn
        juce::Image blank (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (blank);
        sized.draw (g, frames.size());
        sized.draw (g, -1);
        EXPECT_TRUE (EditorTest::samePixels (blank, juce::Image (juce::Image::ARGB, 40, 40, true)));
    }
}

TEST (SizedFramesDrawing, FramesSwungBackAndForthKeepThePixelsOfEachFrameStretched)
{
    // Up the whole strip, back down, then jumps: frames drawn again after others, frames that
    // had to be let go, and frames rendered from a nearby one drawn before.
    std::vector<int> swing;

    // Goes up through 0, 3, 6 to 138, then down through 139, 134 to 4. Most of the way down meets
    // frames not drawn before, while some, such as 9 and 24, come round again.
    for (int i = 0; i < 140; i += 3)
        swing.push_back (i);

    for (int i = 139; i >= 0; i -= 5)
        swing.push_back (i);

    // Repeats and newcomers are mixed: 90, 12 and 139 were drawn before, while 40, 41 and 43
    // appear for the first time close to frames already drawn.
    for (const auto i : { 40, 44, 41, 90, 43, 12, 88, 139, 0, 42 })
        swing.push_back (i);

    struct Strip
    {
        const char* name;
        juce::Rectangle<float> area;
    };

    // the needles and the arc where the dial meter draws them at 285 and 400 wide, the arc at 570
    const Strip strips[] = {
        { "meter_needle_png", { 36.5f, 28.49f, 164.5f, 84.0f } },
        { "meter_needle_png", { 51.2f, 40.3f, 230.7f, 117.9f } },
        { "meter_arc_png", { 44.5f, 40.0f, 149.0f, 40.0f } },
        { "meter_arc_png", { 62.41f, 55.94f, 208.97f, 55.94f } },
        { "meter_arc_png", { 89.0f, 80.0f, 298.0f, 80.0f } },
    };

    for (const auto& strip : strips)
    {
        SCOPED_TRACE (juce::String (strip.name) + " " + strip.area.toString());
        juce::Array<juce::Image> frames;

        for (int i = 0; i < 140; ++i)
            frames.add (stripFrame (strip.name, 140, i));

        const auto& area = strip.area;
        // One object serves the whole swing, so each draw meets whatever the earlier ones left in
        // it. A new object for each frame would test only the first draw.
        SizedFrames sized;
        sized.prepare (frames, area);

        for (const auto i : swing)
        {
            juce::Image expected (juce::Image::ARGB, 400, 170, true), drawn (juce::Image::ARGB, 400, 170, true);
            {
                // The inner scope ends the graphics context before the pixels are compared.
                juce::Graphics g (expected);
                g.drawImage (frames[i], area, juce::RectanglePlacement::stretchToFit);
            }
            {
                juce::Graphics g (drawn);
                sized.draw (g, i);
            }

            // Stops at the first wrong frame, since each strip has 85 draws and one fault could
            // fail many of them.
            ASSERT_TRUE (EditorTest::samePixels (drawn, expected)) << "frame " << i;
        }
    }
}

TEST (SizedFramesDrawing, CutFramesDrawThePixelsOfTheirStripFrames)
{
    struct Case
    {
        const char* name;
        int frames;
        juce::Rectangle<float> area;
        float opacity;
        float contextScale;
    };

    // each strip at its own size and where the meters draw it smaller, dimmed and at a display
    // scale of 2
    const Case cases[] = {
        { "meter_needle_png", 140, { 73.0f, 57.0f, 329.0f, 168.0f }, 1.0f, 1.0f },
        { "meter_needle_out_png", 140, { 36.5f, 28.49f, 164.5f, 84.0f }, 1.0f, 1.0f },
        { "meter_needle_png", 140, { 36.5f, 28.5f, 164.5f, 84.0f }, 1.0f, 2.0f },
        { "meter_arc_png", 140, { 89.0f, 80.0f, 298.0f, 82.0f }, 1.0f, 1.0f },
        { "meter_arc_png", 140, { 62.41f, 55.94f, 208.97f, 57.3f }, 0.4f, 1.0f },
        { "meter_led_png", 35, { 20.0f, 10.0f, 26.0f, 180.0f }, 1.0f, 1.0f },
        { "meter_led_png", 35, { 10.0f, 5.0f, 13.0f, 90.0f }, 0.4f, 2.0f },
        { "gr_lamps_png", 11, { 0.0f, 0.0f, 500.0f, 57.0f }, 1.0f, 1.0f },
        { "gr_lamps_png", 11, { 2.5f, 3.0f, 250.0f, 28.5f }, 1.0f, 1.0f },
    };

    const auto face = Artwork::image ("meter_face_png");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.area.toString() + " opacity " + juce::String (c.opacity) + " scale " + juce::String (c.contextScale));
        const auto cut = Artwork::frames (c.name, c.frames);
        juce::Array<juce::Image> plain;

        for (int i = 0; i < c.frames; ++i)
            plain.add (stripFrame (c.name, c.frames, i));

        SizedFrames sized, sizedPlain;
        sized.prepare (cut, c.area);
        sizedPlain.prepare (plain, c.area);

        // up, back, and jumps, so that each frame follows others of every kind
        for (const auto i : { 0, 1, 2, c.frames / 3, c.frames / 3 - 1, c.frames - 1, 0, c.frames / 2, c.frames / 2 + 7 })
        {
            const auto [drawn, expected] = drawnAndExpected (sized, i, plain[i], c.area, c.opacity, c.contextScale, 520);
            ASSERT_TRUE (EditorTest::samePixels (drawn, expected)) << "frame " << i;

            if (c.contextScale != 1.0f)
                continue;

            // as the opaque dial meter lays the frames into its picture
            juce::Image blended (juce::Image::RGB, 520, 230, true), blendedPlain (juce::Image::RGB, 520, 230, true);
            {
                juce::Graphics g (blended);
                g.drawImage (face, { 0.0f, 0.0f, 520.0f, 230.0f }, juce::RectanglePlacement::stretchToFit);
            }
            blendedPlain = blended.createCopy();
            {
                juce::Image::BitmapData target (blended, juce::Image::BitmapData::readWrite);
                sized.blendInto (target, i, { 0, 0, 520, 230 });
            }
            {
                juce::Image::BitmapData target (blendedPlain, juce::Image::BitmapData::readWrite);
                sizedPlain.blendInto (target, i, { 0, 0, 520, 230 });
            }
            ASSERT_TRUE (EditorTest::samePixels (blended, blendedPlain)) << "frame " << i;
        }
    }
}

TEST (PixelCopyDrawing, CopiesOnlyInsideTheClipAndDropsAlphaOnlyWhenEveryPixelIsOpaque)
{
    const auto face = Artwork::image ("meter_face_png");
    const auto background = Artwork::image ("panel_background_png");

    // The two images stand for the two outcomes: the background is opaque throughout and loses its
    // alpha channel, while the face has see-through pixels and must keep it.
    EXPECT_EQ (PixelCopy::withoutAlphaIfOpaque (background).getFormat(), juce::Image::RGB);
    EXPECT_EQ (PixelCopy::withoutAlphaIfOpaque (face).getFormat(), juce::Image::ARGB);

    // a window's clip of a few small areas, over the face at an offset
    juce::RectangleList<int> clip;
    clip.add ({ 20, 30, 50, 40 });
    clip.add ({ 200, 10, 30, 200 });
    // This area meets the first one in the square from (60, 60) to (70, 70). A RectangleList keeps
    // its parts from overlapping, so a translucent pixel there is still blended only once.
    clip.add ({ 60, 60, 100, 20 });

    const auto paint = [&] (const juce::Image& image, bool copied)
    {
        juce::Image canvas (juce::Image::ARGB, 520, 300, true);
        juce::Graphics g (canvas);
        g.reduceClipRegion (clip);

        // Both ways run under the same clip and at the same offset, so any difference comes from
        // the copy itself, be it a pixel outside the clip or one blended differently.
        if (copied)
            PixelCopy::draw (g, image, { 7, 9 });
        else
            g.drawImageAt (image, 7, 9);

        return canvas;
    };

    EXPECT_TRUE (EditorTest::samePixels (paint (face, true), paint (face, false)));

    // At the offset (7, 9) this piece ends at (507, 289), inside the 520 x 300 canvas. The copy
    // without alpha is held against the original with it, so dropping the channel must not change
    // a pixel.
    const auto sizedBackground = background.getClippedImage ({ 0, 0, 500, 280 });
    EXPECT_TRUE (EditorTest::samePixels (paint (PixelCopy::withoutAlphaIfOpaque (sizedBackground), true), paint (sizedBackground, false)));
}
