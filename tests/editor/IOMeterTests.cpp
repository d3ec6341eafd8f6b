#include <gtest/gtest.h>

#include "editor/EditorTestSupport.h"
#include "editor/MeterTestSupport.h"
#include "editor/controls/Artwork.h"
#include "editor/controls/IOMeter.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

using MeterTest::Level;

namespace
{
// The frames lie below one another in the strip: with frames 180 pixels high, index 2 starts at y
// = 360.
juce::Image stripFrame (const char* name, int frames, int index)
{
    const auto strip = Artwork::image (name);
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

class IOMeterTest : public ProcessorTest
{
protected:
    // Runs once, before the first meter is made, so the numbers are drawn in the same typeface in
    // all of these tests.
    static void SetUpTestSuite() { EditorTest::useEmbeddedFont(); }

    IOMeterTest()
    {
        processor = makeProcessor();
        meter = std::make_unique<IOMeter> (*processor, inRms.supplier(), inPeak.supplier(), outRms.supplier(), outPeak.supplier());

        // The tests poll by hand.
        meter->stopTimer (IOMeter::pollTimer);
        // The size at which the face is drawn unscaled, so the pixel areas in the tests below can
        // be given in its own coordinates.
        meter->setBounds (0, 0, 482, 256);
        meter->setVisible (true);
    }

    // A test that leaves this out gets a meter with just the face and the numbers.
    void showStrips()
    {
        meter->themeFlag = 1;
        meter->loadImages();
    }

    /** Every supplier at one level: RMS suppliers give it, peak suppliers 3 dB more. */
    void setAll (float rms)
    {
        inRms.value = outRms.value = rms;
        inPeak.value = outPeak.value = rms + 3.0f;
    }

    // Polls follow each other without time passing: a needle takes one step per call, while a
    // running hold timer stays running.
    void poll (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            meter->timerCallback (IOMeter::pollTimer);
    }

    // Declared before the meter and so destroyed after it, because its suppliers read these values
    // at each poll. The RMS levels start 3 dB lower because the meter adds 3 dB to them: all four
    // then stand for -60 dB, the bottom of the scale.
    Level inRms { -63.0f }, inPeak { -60.0f }, outRms { -63.0f }, outPeak { -60.0f };
    std::unique_ptr<PluginProcessor> processor;
    // Last, so that it goes before the processor it refers to.
    std::unique_ptr<IOMeter> meter;
};
} // namespace

TEST_F (IOMeterTest, SilenceRestsEverythingAtTheBottomOfTheScale)
{
    showStrips();
    poll (40);
    const auto r = meter->getReading();

    EXPECT_EQ (r.arcFrame, 0);
    EXPECT_EQ (r.inputNeedleFrame, 0);
    EXPECT_EQ (r.outputNeedleFrame, 0);
    EXPECT_EQ (r.inputLedFrame, 0);
    EXPECT_EQ (r.outputLedFrame, 0);
    // -63 dB from the supplier plus the meter's 3 dB.
    EXPECT_FLOAT_EQ (r.inputRms, -60.0f);
    EXPECT_FLOAT_EQ (r.outputPeak, -60.0f);

    MeterTest::saveRendering (EditorTest::render (*meter), "io-meter-rest");
}

TEST_F (IOMeterTest, NeedlesArcAndLedsFollowTheScale)
{
    struct Case
    {
        float rms;    ///< what the RMS suppliers give; the meter adds 3 dB
        float gainDb; ///< the IN knob, which moves the arc alone
        int needle, arc, led;
    };

    // -18 dB at the detectors: 139 x 0.7^3.1 = 46.006; the arc shows it 6 dB up (0.8^3.1 x 139
    // = 69.6); the LEDs read the peaks (3 dB above the RMS suppliers here) on 35 frames.
    for (const auto& c : { Case { -21.0f, 0.0f, 46, 46, 11 },
                           Case { -21.0f, 6.0f, 46, 70, 11 },
                           Case { -3.0f, 0.0f, 139, 139, 34 },
                           Case { -63.0f, 0.0f, 0, 0, 0 } })
    {
        // A position on the scale is ((dB + 60) / 60) to the power 3.1. For the LEDs, whose last
        // frame is 34, a peak of -18 dB gives 34 x 0.331 = 11.25, so frame 11. At 0 dB the
        // position is 1 and the last frame shows: 139 for needles and arc, 34 for the LEDs.
        SCOPED_TRACE ("rms " + juce::String (c.rms) + " gain " + juce::String (c.gainDb));
        setValue (*processor, ParamIds::inputGain, c.gainDb);
        setAll (c.rms);
        // The needles swing over many polls, so the reading is taken once they have settled. All
        // rows use the same meter, so the last one also has to come down from full scale to frame
        // 0 in this time.
        poll (60);
        const auto r = meter->getReading();

        EXPECT_EQ (r.inputNeedleFrame, c.needle);
        EXPECT_EQ (r.outputNeedleFrame, c.needle);
        EXPECT_EQ (r.arcFrame, c.arc);
        EXPECT_EQ (r.inputLedFrame, c.led);
        EXPECT_EQ (r.outputLedFrame, c.led);
    }
}

TEST_F (IOMeterTest, TheNeedleIsDrawnFromItsFrameOfTheStrip)
{
    showStrips();
    setAll (-21.0f);
    poll (60);
    // The expected picture below is built from frame 46, so the comparison makes sense only if the
    // needle has arrived there.
    ASSERT_EQ (meter->getReading().inputNeedleFrame, 46);

    // What the meter draws is the face with the frames of the reading over it; the numbers and
    // the LED columns lie outside the dial area compared here, except the RMS readouts.
    const auto drawn = EditorTest::render (*meter);
    juce::Image expected (juce::Image::ARGB, 482, 256, true);
    {
        juce::Graphics g (expected);
        g.drawImage (Artwork::image ("meter_face_png"), { 0.0f, 0.0f, 482.0f, 256.0f }, juce::RectanglePlacement::stretchToFit);
        // The order matters where the parts overlap: the arc lies lowest and the input needle
        // covers the output needle. With no input gain the arc shows the same frame as the
        // needles.
        g.drawImage (stripFrame ("meter_arc_png", 140, 46), { 89.0f, 80.0f, 298.0f, 80.0f }, juce::RectanglePlacement::stretchToFit);
        g.drawImage (stripFrame ("meter_needle_out_png", 140, 46), { 73.0f, 57.0f, 329.0f, 168.0f }, juce::RectanglePlacement::stretchToFit);
        g.drawImage (stripFrame ("meter_needle_png", 140, 46), { 73.0f, 57.0f, 329.0f, 168.0f }, juce::RectanglePlacement::stretchToFit);
    }

    const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
    int differing = 0;

    // The needle frames cover x from 73 to 73 + 329 = 402 and y from 57 to 225; the comparison
    // stops at 191, where the RMS readouts begin.
    for (int y = 57; y < 191; ++y)
        for (int x = 73; x < 402; ++x)
            differing += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    MeterTest::saveRendering (drawn, "io-meter-at-minus-18");
}

TEST_F (IOMeterTest, OnlyThePollMovesTheNeedles)
{
    showStrips();
    setAll (-10.0f);
    // Two polls leave the needles in mid-swing, so an extra step taken by a repaint would show.
    poll (2);
    const auto before = meter->getReading();
    const auto drawn = EditorTest::render (*meter);

    // However often the window repaints, the swing stays the poll's.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (EditorTest::samePixels (drawn, EditorTest::render (*meter)));

    EXPECT_EQ (meter->getReading().inputNeedleFrame, before.inputNeedleFrame);
    poll();
    EXPECT_GT (meter->getReading().inputNeedleFrame, before.inputNeedleFrame);
}

TEST_F (IOMeterTest, NumbersShowTheLevelsClampedWithTheRmsOffset)
{
    struct Case
    {
        float rms, peak;
        float shownRms, shownPeak;
    };

    // The levels rise from row to row, because a new higher peak shows at once while a lower one
    // would stay hidden behind the held peak. The first row gives -20 + 3 = -17; the last would
    // give 43 for RMS and 30 for the peak, and both stop at 12.
    for (const auto& c : { Case { -20.0f, -10.0f, -17.0f, -10.0f },
                           Case { 9.0f, 12.0f, 12.0f, 12.0f },
                           Case { 40.0f, 30.0f, 12.0f, 12.0f } })
    {
        SCOPED_TRACE (c.rms);
        inRms.value = outRms.value = c.rms;
        inPeak.value = outPeak.value = c.peak;
        poll();
        const auto r = meter->getReading();

        EXPECT_FLOAT_EQ (r.inputRms, c.shownRms);
        EXPECT_FLOAT_EQ (r.outputRms, c.shownRms);
        EXPECT_FLOAT_EQ (r.inputPeak, c.shownPeak);
        EXPECT_FLOAT_EQ (r.outputPeak, c.shownPeak);
    }
}

TEST_F (IOMeterTest, APeakHoldsUntilItsHoldTimerEndsThenGlidesDown)
{
    struct Side
    {
        const char* name;
        Level& peak;
        int holdTimer, holdMs;
        // A pointer to the member of the reading, so the same checks can run on the input and on
        // the output.
        float IOMeter::Reading::*shown;
    };

    for (const auto& side : { Side { "input", inPeak, IOMeter::inputPeakHoldTimer, 1000, &IOMeter::Reading::inputPeak },
                              Side { "output", outPeak, IOMeter::outputPeakHoldTimer, 800, &IOMeter::Reading::outputPeak } })
    {
        SCOPED_TRACE (side.name);
        side.peak.value = -10.0f;
        poll();
        EXPECT_TRUE (meter->isTimerRunning (side.holdTimer));
        EXPECT_EQ (meter->getTimerInterval (side.holdTimer), side.holdMs);

        // Held while the timer runs, however low the level goes.
        side.peak.value = -40.0f;
        // No time passes between these polls, so the timer cannot end by itself; the test ends it
        // by calling its callback below.
        poll (10);
        EXPECT_FLOAT_EQ (meter->getReading().*side.shown, -10.0f);

        // Then 20 of the 220 ramp steps a poll: 30 dB in 11 polls.
        meter->timerCallback (side.holdTimer);
        EXPECT_FALSE (meter->isTimerRunning (side.holdTimer));
        poll();
        // One poll takes the number 30 x 20 / 220 = 2.73 dB down, from -10 to -12.73.
        EXPECT_NEAR (meter->getReading().*side.shown, -10.0f - 30.0f * 20.0f / 220.0f, 1.0e-4f);
        // Ten polls make 200 of the 220 steps, which is about -37.3 dB; the eleventh reaches the
        // new level exactly.
        poll (9);
        EXPECT_GT (meter->getReading().*side.shown, -40.0f);
        poll();
        EXPECT_FLOAT_EQ (meter->getReading().*side.shown, -40.0f);

        // A new higher peak shows at once and holds again.
        side.peak.value = -25.0f;
        // -25 dB lies below the first peak but above the -40 now shown, so it counts as a new peak
        // and starts the hold again.
        poll();
        side.peak.value = -50.0f;
        poll (5);
        EXPECT_FLOAT_EQ (meter->getReading().*side.shown, -25.0f);
        EXPECT_TRUE (meter->isTimerRunning (side.holdTimer));
        side.peak.value = -60.0f;
        meter->timerCallback (side.holdTimer);
        // More than the 11 polls a glide takes, so this side ends at rest.
        poll (20);
    }
}

TEST_F (IOMeterTest, RedNumbersFromMinusThreeDecibels)
{
    showStrips();
    // Renders the meter anew at each call and counts clearly red pixels; the limits leave out
    // grey, white and the paler edges of the digits.
    const auto redIn = [this] (juce::Rectangle<int> area)
    {
        const auto image = EditorTest::render (*meter);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int red = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                red += c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90 ? 1 : 0;
            }

        return red;
    };

    // Where the two input numbers are drawn on a meter of 482 x 256.
    const auto inputRmsArea = juce::Rectangle<int> (67, 191, 55, 20);
    const auto inputPeakArea = juce::Rectangle<int> (30, 25, 44, 22);

    // RMS shows -7 + 3 = -4 and the peak is -7 + 3 = -4 as well, both just below the limit.
    setAll (-7.0f);
    poll();
    EXPECT_EQ (redIn (inputRmsArea), 0);
    EXPECT_EQ (redIn (inputPeakArea), 0);

    // a full-scale sine: its RMS reads about -3 dB, shown as 0.0 with the offset
    setAll (-3.0f);
    poll (30);
    // Asks for a number of pixels and not an exact count, since that depends on how the digits are
    // drawn.
    EXPECT_GT (redIn (inputRmsArea), 20);
    EXPECT_GT (redIn (inputPeakArea), 20);
    MeterTest::saveRendering (EditorTest::render (*meter), "io-meter-full-scale");
}

TEST_F (IOMeterTest, BypassDimsTheFaceTheNumbersAndTheLeds)
{
    showStrips();
    setAll (-10.0f);
    poll (30);
    const auto active = EditorTest::render (*meter);

    setValue (*processor, ParamIds::bypass, 1.0f);
    // There is no poll between the two renderings, so the LED frame is the same in both and only
    // the look can differ.
    const auto bypassed = EditorTest::render (*meter);
    MeterTest::saveRendering (active, "io-meter-moving");
    MeterTest::saveRendering (bypassed, "io-meter-bypassed");

    // the LED column: the same frame, drawn at 0.9 and then at 0.4 over the two faces
    const auto led = stripFrame ("meter_led_png", 35, meter->getReading().inputLedFrame);
    const auto opacityAt = [&led] (const juce::Image& drawn, const char* faceName, float opacity)
    {
        juce::Image expected (juce::Image::ARGB, 482, 256, true);
        juce::Graphics g (expected);
        g.drawImage (Artwork::image (faceName), { 0.0f, 0.0f, 482.0f, 256.0f }, juce::RectanglePlacement::stretchToFit);
        // Set after the face is drawn, so it applies to the LEDs alone.
        g.setOpacity (opacity);
        g.drawImage (led, { 27.0f, 45.0f, 26.0f, 180.0f }, juce::RectanglePlacement::stretchToFit);
        // The LED column runs from y = 45 to 225. The compared part, 60 to 220, keeps clear of the
        // peak number above it.
        return EditorTest::samePixels (drawn.getClippedImage ({ 27, 60, 26, 160 }).createCopy(),
                                       expected.getClippedImage ({ 27, 60, 26, 160 }).createCopy());
    };

    EXPECT_TRUE (opacityAt (active, "meter_face_png", 0.9f));
    EXPECT_TRUE (opacityAt (bypassed, "meter_face_bypassed_png", 0.4f));
}

TEST_F (IOMeterTest, WithoutTheStripsOnlyTheFaceAndTheNumbersAreDrawn)
{
    setAll (-10.0f);
    poll (30);
    const auto drawn = EditorTest::render (*meter);

    juce::Image face (juce::Image::ARGB, 482, 256, true);
    juce::Graphics g (face);
    g.drawImage (Artwork::image ("meter_face_png"), { 0.0f, 0.0f, 482.0f, 256.0f }, juce::RectanglePlacement::stretchToFit);

    // the dial between the readouts and the LED columns are the bare face
    EXPECT_TRUE (EditorTest::samePixels (drawn.getClippedImage ({ 73, 57, 329, 130 }).createCopy(), face.getClippedImage ({ 73, 57, 329, 130 }).createCopy()));
    EXPECT_TRUE (EditorTest::samePixels (drawn.getClippedImage ({ 27, 60, 26, 160 }).createCopy(), face.getClippedImage ({ 27, 60, 26, 160 }).createCopy()));
    // The numbers are still drawn, so the picture as a whole is not the bare face.
    EXPECT_FALSE (EditorTest::samePixels (drawn, face));
}

TEST_F (IOMeterTest, EachPollRepaintsOnlyWhatChanged)
{
    // The design size, half and double, because the areas to repaint have to be scaled and rounded
    // with the meter.
    for (const auto& [width, height] : { std::pair { 482, 256 }, std::pair { 241, 128 }, std::pair { 964, 512 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        meter->setBounds (0, 0, width, height);
        showStrips();
        auto& recorder = MeterTest::RepaintRecorder::attachTo (*meter);
        // Starts as a complete picture; from here on only the areas recorded after each poll are
        // painted into it.
        auto canvas = EditorTest::render (*meter);

        // Moving levels, then rest, then bypass: the picture from the repainted areas alone
        // must match a full rendering after every poll.
        juce::Random random (7);

        // Steps 0 to 39 move the levels, 40 to 79 leave them alone, 80 switches the bypass on and
        // 81 to 89 stay there.
        for (int step = 0; step < 90; ++step)
        {
            if (step < 40)
            {
                setAll (-40.0f + 35.0f * random.nextFloat());
                // Sets the input peak apart from the RMS level, so that its LEDs and number move
                // independently of the needle.
                inPeak.value = -30.0f + 30.0f * random.nextFloat();
            }

            if (step == 80)
                setValue (*processor, ParamIds::bypass, 1.0f);

            // Cleared before each poll, so the areas painted below come from that poll and the
            // bypass change alone.
            recorder.clear();
            poll();
            MeterTest::paintAreas (*meter, canvas, recorder.getAreas());

            if (! MeterTest::nearlySamePixels (canvas, EditorTest::render (*meter)))
            {
                ADD_FAILURE() << "stale pixels after poll " << step;
                MeterTest::saveRendering (canvas, "io-meter-stale");
                MeterTest::saveRendering (EditorTest::render (*meter), "io-meter-fresh");
                // The canvas would stay wrong from here on, and each later step would report the
                // same stale pixels again.
                break;
            }

            // Nothing that changes covers the face's corners, and a poll at rest asks for nothing.
            if (step != 80)
            {
                // Step 80 is left out because the bypass changes the face itself, corners
                // included.
                EXPECT_FALSE (recorder.getAreas().containsPoint (juce::Point<int> (2, 2)));
            }

            // By step 71 the levels have stood still for more than 30 polls, so the needles have
            // settled.
            if (step > 70 && step < 80)
            {
                EXPECT_TRUE (recorder.getAreas().isEmpty()) << "poll " << step;
            }
        }

        // Meter and processor serve all three sizes, so the next one has to start without bypass
        // and with the needles down.
        setValue (*processor, ParamIds::bypass, 0.0f);
        setAll (-63.0f);
        poll (80);
    }
}

TEST_F (IOMeterTest, AMovedPeakRepaintsItsLedsAndItsNumberAlone)
{
    showStrips();
    setAll (-63.0f);
    poll (40);
    // Attached after the meter has come to rest, so the repaints of the settling are not in the
    // record.
    auto& recorder = MeterTest::RepaintRecorder::attachTo (*meter);

    outPeak.value = -6.0f;
    poll();
    const auto bounds = recorder.getAreas().getBounds();

    EXPECT_FALSE (recorder.askedForEverything());
    // The area takes in the output LED column and the peak number above it. The bounds enclose
    // everything recorded, so one stray area elsewhere fails the check, and so does an empty
    // record, whose bounds lie at 0, 0.
    EXPECT_TRUE (juce::Rectangle<int> (405, 20, 56, 212).contains (bounds)) << bounds.toString();
}

TEST_F (IOMeterTest, APollAllocatesNothing)
{
    showStrips();
    juce::Random random (5);
    const auto moveLevels = [&]
    {
        setAll (-50.0f + 45.0f * random.nextFloat());
        poll();
    };

    // Every hold timer started once, so that each has its framework timer object.
    for (int i = 0; i < 50; ++i)
        moveLevels();

    // Moving levels at the end of a hold, and at rest.
    for (const auto timer : { IOMeter::inputRmsHoldTimer, IOMeter::outputRmsHoldTimer, IOMeter::inputPeakHoldTimer, IOMeter::outputPeakHoldTimer })
        meter->timerCallback (timer);

    // Counting starts after the warm-up and after the four holds have ended, so the first polls
    // counted include gliding numbers as well as timers that start again.
    AllocationCounter::ScopedCount count;

    for (int i = 0; i < 30; ++i)
        moveLevels();

    // The levels stand still here, which covers the polls that settle the needles.
    poll (10);
    EXPECT_EQ (count.allocations(), 0u);
}

TEST_F (IOMeterTest, ThemeReloadsReplaceTheFrames)
{
    showStrips();
    setAll (-21.0f);
    poll (60);
    const auto first = EditorTest::render (*meter);

    for (int i = 0; i < 3; ++i)
        showStrips();

    EXPECT_TRUE (EditorTest::samePixels (first, EditorTest::render (*meter)));

    // the LED strip the meter shows, cut as often as themes are applied, is still 35 frames
    const auto frames = Artwork::frames ("meter_led_png", 35);
    ASSERT_EQ (frames.size(), 35);
    EXPECT_EQ (frames[34].getBounds(), juce::Rectangle<int> (0, 0, 26, 180));
}

TEST_F (IOMeterTest, WithABackdropItShowsWhatTheSeeThroughMeterShowsOverIt)
{
    // A second meter on the same levels, without a backdrop, drawn over it.
    IOMeter seeThrough (*processor, inRms.supplier(), inPeak.supplier(), outRms.supplier(), outPeak.supplier());
    // Stopped like the fixture's meter, so that both move just by the polls given here and stay in
    // step.
    seeThrough.stopTimer (IOMeter::pollTimer);

    for (auto* m : { meter.get(), &seeThrough })
    {
        m->themeFlag = 1;
        m->loadImages();
    }

    for (const auto width : { 285, 400, 570 })
    {
        SCOPED_TRACE (width);
        // Keeps the shape of the face, rounded down: 285 wide gives 151 high, 570 gives 302.
        const auto height = width * 256 / 482;
        juce::Image backdrop (juce::Image::RGB, width, height, true);
        {
            juce::Graphics g (backdrop);
            // The colour changes along the diagonal, so a piece of backdrop restored from the
            // wrong place does not match.
            g.setGradientFill ({ juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, (float) width, (float) height, false });
            g.fillAll();
        }

        for (auto* m : { meter.get(), &seeThrough })
            m->setBounds (0, 0, width, height);

        // Comes after setBounds, with an image of exactly the meter's new size.
        meter->setBackdrop (backdrop);
        ASSERT_TRUE (meter->isOpaque());

        const auto expectSame = [&] (const char* state)
        {
            SCOPED_TRACE (state);
            // The conversion also makes a separate image. A plain copy of a juce::Image shares its
            // pixels, and drawing into it would change the backdrop for the following comparisons.
            auto expected = backdrop.convertedToFormat (juce::Image::ARGB);
            {
                juce::Graphics g (expected);
                seeThrough.paintEntireComponent (g, false);
            }
            EXPECT_TRUE (EditorTest::samePixels (EditorTest::render (*meter), expected));
        };

        // Each step repaints only what moved, so each render after the first brings the
        // meter's own picture up to date in parts.
        const auto pollBoth = [&] (int times)
        {
            // Each meter gets the same number of polls at the same levels, so needles, holds and
            // glides agree at each comparison.
            for (int i = 0; i < times; ++i)
                for (auto* m : { meter.get(), &seeThrough })
                    m->timerCallback (IOMeter::pollTimer);
        };

        setAll (-60.0f);
        pollBoth (40);
        expectSame ("at rest");

        for (const auto level : { -20.0f, -5.0f, 2.0f, -30.0f })
        {
            setAll (level);
            // Two polls are too few to settle, so the pictures are compared in mid-swing, both
            // rising and falling.
            pollBoth (2);
            expectSame ("moving");
        }

        // Both meters watch the one processor, so this bypasses them together.
        setValue (*processor, ParamIds::bypass, 1.0f);
        pollBoth (1);
        expectSame ("bypassed");
        setValue (*processor, ParamIds::bypass, 0.0f);
        // One poll without bypass, so that the next width starts with both meters active again.
        pollBoth (1);
    }
}
