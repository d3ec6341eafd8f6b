/*
 * Drives a CustomMeter by hand and checks its lamps, its held number, its repaint areas and its
 * memory use, then the scale and text helpers beside it. A test sets the reduction or the bypass
 * flag, calls the meter's timer callback through poll(), and reads back the lit lamps, the shown
 * value or a rendering. The end of the peak hold is played the same way, by calling the callback
 * with the hold timer's id. Tests that look at lamps call showStrip() first, since a meter with
 * theme 0 draws only the number.
 */
#include <gtest/gtest.h>

#include "editor/EditorTestSupport.h"
#include "editor/MeterTestSupport.h"
#include "editor/controls/Artwork.h"
#include "editor/controls/CustomMeter.h"
#include "editor/controls/MeterScale.h"
#include "editor/controls/MeterText.h"
#include "helpers/AllocationCounter.h"

using MeterTest::Level;

namespace
{
class CustomMeterTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EditorTest::useEmbeddedFont(); }

    CustomMeterTest()
    {
        // With the poll timer stopped, the meter reads its suppliers only when a test calls
        // poll(), so the polls can be counted exactly.
        meter.stopTimer (meters::CustomMeter::pollTimer);
        meter.setBounds (0, 0, 500, 57);
        meter.setVisible (true);
    }

    void showStrip()
    {
        // The theme is chosen before the images are loaded. Calling this again is allowed and must
        // leave the same picture.
        meter.themeFlag = 1;
        meter.loadImages();
    }

    void poll (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            meter.timerCallback (meters::CustomMeter::pollTimer);
    }

    /** The lamp part of the rendering (left of the number) against frame k of the strip. */
    bool lampsShowFrame (int k)
    {
        const auto strip = Artwork::image ("gr_lamps_png");
        // Frames are stacked downwards, 57 rows each, so frame 5 starts at row 285. Both pictures
        // are later cut to their first 420 columns, which leaves out the 80 columns of the number.
        const auto frame = strip.getClippedImage ({ 0, k * 57, 500, 57 });
        const auto expected = EditorTest::drawnInto (500, 57, frame, { 0.0f, 0.0f, 500.0f, 57.0f });
        const auto drawn = EditorTest::render (meter);
        return EditorTest::samePixels (drawn.getClippedImage ({ 0, 0, 420, 57 }).createCopy(),
                                       expected.getClippedImage ({ 0, 0, 420, 57 }).createCopy());
    }

    // These two must stay declared before the meter: members are built in this order, and the
    // meter's initialiser already uses the reduction and a lambda that reads the flag. They also
    // outlive the meter on destruction.
    Level reduction { 0.0f };
    bool bypassed = false;
    meters::CustomMeter meter { reduction.supplier(), 0.9f, [this]
                                { return bypassed; } };
};
} // namespace

TEST_F (CustomMeterTest, LampsFollowThePolledReduction)
{
    showStrip();

    struct Case
    {
        float reduction;
        int lamps;
    };

    // 10 x 0.5^0.9 = 5.36, 10 x 0.1^0.9 = 1.26
    for (const auto& c : { Case { 0.0f, 0 }, Case { -5.0f, 0 }, Case { 2.0f, 1 }, Case { 10.0f, 5 }, Case { 20.0f, 10 }, Case { 35.0f, 10 } })
    {
        SCOPED_TRACE (c.reduction);
        // The cases cover both ends: a negative reading lights no lamp, and 35 dB lights the same
        // ten as 20 dB.
        reduction.value = c.reduction;
        poll();

        EXPECT_EQ (meter.getLitLamps(), c.lamps);
        EXPECT_TRUE (lampsShowFrame (c.lamps));
    }

    MeterTest::saveRendering (EditorTest::render (meter), "gr-meter-35-db");
}

TEST_F (CustomMeterTest, NoReductionShowsZero)
{
    showStrip();
    reduction.value = -50.0f;
    poll (10);

    EXPECT_EQ (meter.getLitLamps(), 0);
    // At rest the number stands at 0.001 and not at exactly 0. Ten polls are more than the six a
    // fall can take.
    EXPECT_NEAR (meter.getShownValue(), 0.001f, 1.0e-6f);
    MeterTest::saveRendering (EditorTest::render (meter), "gr-meter-rest");
}

TEST_F (CustomMeterTest, TheNumberHoldsItsPeakThenFallsWithinSixPolls)
{
    reduction.value = 12.0f;
    poll();
    EXPECT_FLOAT_EQ (meter.getShownValue(), 12.0f);
    EXPECT_TRUE (meter.isTimerRunning (meters::CustomMeter::holdTimer));
    EXPECT_EQ (meter.getTimerInterval (meters::CustomMeter::holdTimer), 700);

    reduction.value = 3.0f;
    // The lower reading does not move the number while the hold lasts, however many polls go by.
    // The hold ends only with the callback below.
    poll (5);
    EXPECT_FLOAT_EQ (meter.getShownValue(), 12.0f);

    // 41 of the 220 ramp steps a poll
    meter.timerCallback (meters::CustomMeter::holdTimer);
    poll();
    EXPECT_NEAR (meter.getShownValue(), 12.0f - 9.0f * 41.0f / 220.0f, 1.0e-4f);
    // Five polls make 205 of 220 steps, which leaves the number at about 3.61. The sixth would
    // make 246, past the end of the ramp, so it has to land on exactly 3.
    poll (4);
    EXPECT_GT (meter.getShownValue(), 3.0f);
    poll();
    EXPECT_FLOAT_EQ (meter.getShownValue(), 3.0f);

    // a new rise shows at once and holds again
    reduction.value = 6.0f;
    poll();
    reduction.value = 1.0f;
    poll (3);
    EXPECT_FLOAT_EQ (meter.getShownValue(), 6.0f);
}

TEST_F (CustomMeterTest, BypassDarkensEveryLampAndDimsTheNumber)
{
    showStrip();
    reduction.value = 15.0f;
    poll();
    const auto active = EditorTest::render (meter);

    bypassed = true;
    poll();
    const auto dimmed = EditorTest::render (meter);
    MeterTest::saveRendering (active, "gr-meter-15-db");
    MeterTest::saveRendering (dimmed, "gr-meter-bypassed");

    EXPECT_EQ (meter.getLitLamps(), 0);
    EXPECT_TRUE (lampsShowFrame (0));

    // the number: white text at full strength, then at 0.4
    const auto brightest = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int most = 0;

        for (int y = 8; y < 49; ++y)
            for (int x = 430; x < 492; ++x)
                most = juce::jmax (most, (int) data.getPixelColour (x, y).getBrightness() * 255);

        return most;
    };

    const auto lit = EditorTest::render (meter);
    juce::ignoreUnused (lit);
    EXPECT_GT (brightest (active), 240);
    EXPECT_LT (brightest (dimmed), 130);
}

TEST_F (CustomMeterTest, EachLegendIsTheReadingFromWhichItsLampLights)
{
    for (int lamp = 1; lamp <= 10; ++lamp)
    {
        SCOPED_TRACE (lamp);
        // A lamp lights a little before the curve reaches its whole number. For lamp 5 the legend
        // is 9: a reading of 8.95 gives 10 x 0.4475^0.9 = 4.85 and must light it, while 8.0 gives
        // 4.38 and must not.
        const auto legend = (float) MeterScale::lampLegend (lamp, 0.9f);

        // a reading shown as the legend (or just below, rounded up to it) lights the lamp; the
        // whole dB below it does not
        EXPECT_GE (MeterScale::lampFrame (legend - 0.05f, 0.9f), lamp);
        EXPECT_LT (MeterScale::lampFrame (legend - 1.0f, 0.9f), lamp);
    }

    // a reading of 10.0 lights five lamps: the fifth is labelled 9, the sixth 11
    EXPECT_EQ (MeterScale::lampFrame (10.0f, 0.9f), 5);
    EXPECT_EQ (MeterScale::lampLegend (5, 0.9f), 9);
    EXPECT_EQ (MeterScale::lampLegend (6, 0.9f), 11);
}

TEST_F (CustomMeterTest, EachPollRepaintsOnlyTheLampsOrTheNumberThatChanged)
{
    for (const auto& [width, height] : { std::pair { 500, 57 }, std::pair { 250, 28 }, std::pair { 1000, 114 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        meter.setBounds (0, 0, width, height);
        showStrip();
        auto& recorder = MeterTest::RepaintRecorder::attachTo (meter);
        // The canvas starts as a full picture, and afterwards only the areas the meter asks to
        // repaint are painted into it. If a poll changes something without asking, the canvas
        // differs from a fresh rendering.
        auto canvas = EditorTest::render (meter);
        juce::Random random (3);

        for (int step = 0; step < 80; ++step)
        {
            // Random readings run for 40 polls, then the last one stays. The hold is ended at step
            // 40, so the number has landed before step 51, and from there until the bypass at step
            // 70 no repaint may be asked for.
            if (step < 40)
                reduction.value = 25.0f * random.nextFloat();

            if (step == 40)
                meter.timerCallback (meters::CustomMeter::holdTimer);

            bypassed = step >= 70;

            // Requests made before this poll are dropped, so they cannot cover for one that the
            // poll itself fails to make.
            recorder.clear();
            poll();
            MeterTest::paintAreas (meter, canvas, recorder.getAreas());

            if (! MeterTest::nearlySamePixels (canvas, EditorTest::render (meter)))
            {
                ADD_FAILURE() << "stale pixels after poll " << step;
                MeterTest::saveRendering (canvas, "gr-meter-stale");
                // The canvas carries its stale pixels on, so later steps would fail for the same
                // reason.
                break;
            }

            if (step > 50 && step < 70)
            {
                EXPECT_TRUE (recorder.getAreas().isEmpty()) << "poll " << step;
            }
        }

        // Brings the meter back to rest, with the hold ended and the number fallen, so the next
        // size does not start from this one's peak.
        bypassed = false;
        reduction.value = 0.0f;
        meter.timerCallback (meters::CustomMeter::holdTimer);
        poll (10);
    }
}

TEST_F (CustomMeterTest, TheNumberAloneRepaintsWhileTheLampsStay)
{
    showStrip();
    reduction.value = 10.0f;
    poll();
    auto& recorder = MeterTest::RepaintRecorder::attachTo (meter);

    // 10 x 0.51^0.9 = 5.46 against 5.36 before. The number rises at once, so its column, x 420 to
    // 499, is the only area asked for.
    reduction.value = 10.2f; // still five lamps
    poll();

    EXPECT_FALSE (recorder.askedForEverything());
    EXPECT_EQ (recorder.getAreas().getBounds(), juce::Rectangle<int> (420, 0, 80, 57));
}

TEST_F (CustomMeterTest, APollAllocatesNothing)
{
    showStrip();
    juce::Random random (5);
    reduction.value = 30.0f;
    // A first poll and a first end of hold run before counting starts, so whatever they set up
    // once is not counted.
    poll();
    meter.timerCallback (meters::CustomMeter::holdTimer);

    AllocationCounter::ScopedCount count;

    for (int i = 0; i < 30; ++i)
    {
        reduction.value = 25.0f * random.nextFloat();
        poll();
    }

    // Ten more polls with an unchanged reading cover the meter as it settles.
    poll (10);
    EXPECT_EQ (count.allocations(), 0u);
}

TEST_F (CustomMeterTest, ThemeReloadsReplaceTheFrames)
{
    showStrip();
    reduction.value = 8.0f;
    poll();
    const auto first = EditorTest::render (meter);

    for (int i = 0; i < 3; ++i)
        showStrip();

    EXPECT_TRUE (EditorTest::samePixels (first, EditorTest::render (meter)));

    // with theme 0 from the start there are no lamps, only the number
    meters::CustomMeter bare { reduction.supplier(), 0.9f, []
                               { return false; } };
    bare.setBounds (0, 0, 500, 57);
    // This meter never gets showStrip(), so one poll has to be enough for its number to appear.
    bare.timerCallback (meters::CustomMeter::pollTimer);
    const auto drawn = EditorTest::render (bare);
    EXPECT_TRUE (EditorTest::isBlank (drawn.getClippedImage ({ 0, 0, 420, 57 }).createCopy()));
    EXPECT_FALSE (EditorTest::isBlank (drawn));
}

TEST (MeterText, WritesNumbersAsTheFrameworkDoes)
{
    // halves that round to even, values just either side of a half, the sign of a value that
    // rounds to zero, the ends of the shared texts and beyond them
    std::vector<float> values { 0.0f, -0.0f, 0.25f, 0.75f, -0.25f, 0.05f, -0.04f, -0.05f, 0.35f, 12.05f, -59.95f, -60.0f, 12.0f, 0.001f, 99.95f, 100.0f, 100.04f, -100.0f, -100.06f, 150.3f, -250.0f };
    // The fixed seed yields the same 5000 values between -120 and 120 on each run, so a mismatch
    // can be repeated.
    juce::Random random (1);

    for (int i = 0; i < 5000; ++i)
        values.push_back (-120.0f + 240.0f * random.nextFloat());

    for (const auto value : values)
        EXPECT_EQ (MeterText::oneDecimal (value), juce::String (value, 1)) << value;
}
