#pragma once

#include <juce_core/juce_core.h>

/** The numbers the meters print, as juce::String (value, 1) writes them. The texts from -100.0
    to 100.0 are made once and shared, so a meter whose number moves on every poll allocates
    nothing for it.
*/
struct MeterText
{
    /** The value with one decimal. */
    static juce::String oneDecimal (float value);
};
