/*
 * Formats a build date as text, clamping the month into 1 to 12 so that the lookup stays within
 * the table.
 */
#include "editor/BuildDate.h"

juce::String BuildDate::toText() const
{
    static const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const auto* name = monthNames[juce::jlimit (1, 12, month) - 1];

    return juce::String (name) + " " + juce::String (day) + " " + juce::String (year);
}
