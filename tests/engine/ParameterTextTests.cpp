/*
 * Exercises the functions that turn parameter values into display texts and typed texts back into
 * values. No processor is involved: the functions are called directly through pointers held in the
 * case tables. A final test joins both directions and expects each ratio and high-pass step to
 * come back unchanged.
 */
#include <gtest/gtest.h>

#include "engine/ParameterText.h"

namespace
{
struct TextCase
{
    // The int is the text length limit that JUCE hands to such a function along with the value.
    juce::String (*rule) (float, int);
    float value;
    const char* expected;
};

struct ValueCase
{
    float (*rule) (const juce::String&);
    const char* text;
    float expected;
};
} // namespace

TEST (ParameterText, ValuesBecomeTheTextsHostsShow)
{
    namespace T = ParameterText;

    // Ratio and high-pass values are step numbers, not ratios or frequencies, so 2 reads as "4:1".
    // The on/off rule needs more than 0.5 to say "ON", so exactly 0.5 is still "OFF".
    const TextCase cases[] = {
        { T::generalNumber, 1.0f, "1" },
        { T::generalNumber, 0.0f, "0" },
        { T::generalNumber, 1.5f, "1.5" },
        { T::generalNumber, 2.0f, "2" },
        { T::oneDecimal, -12.5f, "-12.5" },
        { T::oneDecimal, 0.0f, "0.0" },
        { T::oneDecimal, 100.0f, "100.0" },
        { T::ratio, 0.0f, "1.5:1" },
        { T::ratio, 1.0f, "2.5:1" },
        { T::ratio, 2.0f, "4:1" },
        { T::ratio, 3.0f, "7:1" },
        { T::ratio, 4.0f, "10:1" },
        { T::ratio, 5.0f, "20:1" },
        { T::ratio, 6.0f, "40:1" },
        { T::decibels, 0.0f, "0.00 dB" },
        { T::decibels, -3.4567f, "-3.46 dB" }, // cut to -3.456 first
        { T::decibels, -0.0049f, "-0.00 dB" }, // cut to -0.004, which rounds to -0.00
        { T::decibels, 24.0f, "24.00 dB" },
        { T::decibels, -24.0f, "-24.00 dB" },
        { T::mix, 50.0f, "50.0 %D" },
        { T::mix, 0.0f, "0.0 %D" },
        { T::highPass, 0.0f, "OFF" },
        { T::highPass, 1.0f, "10 Hz" },
        { T::highPass, 9.0f, "350 Hz" },
        { T::onOff, 0.5f, "OFF" },
        { T::onOff, 0.51f, "ON" },
        { T::onOff, 1.0f, "ON" },
        { T::onOff, 0.0f, "OFF" },
    };

    // The longest text expected here, "-24.00 dB", has 9 characters and fits the limit of 10.
    for (const auto& c : cases)
        EXPECT_EQ (c.rule (c.value, 10), juce::String (c.expected)) << "value " << c.value;
}

TEST (ParameterText, TypedTextsBecomeValues)
{
    namespace T = ParameterText;

    // Text after the number is ignored, and text without a number counts as 0. Numbers beyond the
    // listed steps go to the nearest end, so a ratio of 1 gives step 0 and 100 gives step 6.
    const ValueCase cases[] = {
        { T::number, "12.5", 12.5f },
        { T::number, "-3 dB", -3.0f },
        { T::number, "abc", 0.0f },
        { T::nearestRatio, "4:1", 2.0f },
        { T::nearestRatio, "4", 2.0f },
        { T::nearestRatio, "1", 0.0f },
        { T::nearestRatio, "100", 6.0f },
        { T::nearestRatio, "12", 4.0f },
        { T::nearestRatio, "1.5:1", 0.0f },
        { T::nearestRatio, "3.25", 1.0f },         // equally near 2.5 and 4: the lower step wins
        { T::nearestHighPassStep, "25 Hz", 2.0f }, // equally near 20 and 30: the lower step wins
        { T::nearestHighPassStep, "400", 9.0f },
        { T::nearestHighPassStep, "-5", 0.0f },
        { T::nearestHighPassStep, "OFF", 0.0f },
        { T::nearestHighPassStep, "130 Hz", 7.0f },
    };

    // Exact comparison works because the expected values, whole numbers and 12.5, have exact float
    // forms.
    for (const auto& c : cases)
        EXPECT_EQ (c.rule (c.text), c.expected) << c.text;
}

TEST (ParameterText, EveryStepSurvivesTextAndBack)
{
    // A step that came back as its neighbour would change a setting when its own text was typed
    // in. The loop includes "1.5:1", where only the part before the colon counts.
    for (int step = 0; step <= 6; ++step)
        EXPECT_EQ (ParameterText::nearestRatio (ParameterText::ratio ((float) step, 0)), (float) step);

    for (int step = 0; step <= 9; ++step)
        EXPECT_EQ (ParameterText::nearestHighPassStep (ParameterText::highPass ((float) step, 0)), (float) step);
}
