#pragma once

#include <juce_core/juce_core.h>

/** The day a build was made, and its text as the about overlay shows it.

    The build writes the date of every run into a translation unit of its own, so a cached
    object never shows an older build's date and a new day recompiles that file alone.
*/
struct BuildDate
{
    int year = 0;
    int month = 1; // 1 = January
    int day = 1;

    /** The day this build ran. */
    static BuildDate ofThisBuild();

    /** "Mmm d yyyy": the month's English abbreviation, the day without padding and the year,
        for example "Jan 2 2027" or "Dec 31 2026".
    */
    juce::String toText() const;
};
