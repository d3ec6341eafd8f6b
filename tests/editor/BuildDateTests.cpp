/*
 * Checks the text form of a build date and that the date of the running build is a plausible one.
 */
#include <gtest/gtest.h>

#include "editor/BuildDate.h"

TEST (BuildDate, TextIsTheMonthsAbbreviationTheUnpaddedDayAndTheYear)
{
    struct Month
    {
        int number;
        const char* name;
        int year;
    };

    const Month months[] = { { 1, "Jan", 2027 }, { 2, "Feb", 2028 }, { 9, "Sep", 2026 }, { 12, "Dec", 2026 } };

    for (const auto& month : months)
    {
        // Runs to 31 even for February, as toText only formats the numbers.
        for (int day = 1; day <= 31; ++day)
        {
            const auto expected = juce::String (month.name) + " " + juce::String (day) + " " + juce::String (month.year);
            EXPECT_EQ ((BuildDate { month.year, month.number, day }.toText()), expected);
        }
    }

    EXPECT_EQ ((BuildDate { 2027, 1, 2 }.toText()), "Jan 2 2027");
    EXPECT_EQ ((BuildDate { 2026, 12, 31 }.toText()), "Dec 31 2026");
}

TEST (BuildDate, ThisBuildsDateIsARealDayNotInTheFuture)
{
    const auto date = BuildDate::ofThisBuild();
    ASSERT_GE (date.month, 1);
    ASSERT_LE (date.month, 12);

    // juce::Time counts months from 0, hence the subtraction.
    const juce::Time built (date.year, date.month - 1, date.day, 0, 0);
    // juce::Time carries surplus days into the next month, so an impossible day such as 30
    // February would come back changed.
    EXPECT_EQ (built.getDayOfMonth(), date.day);
    EXPECT_LE (built, juce::Time::getCurrentTime());
    EXPECT_GE (date.year, 2026);
}
