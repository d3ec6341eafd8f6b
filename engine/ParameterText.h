#pragma once

#include <juce_core/juce_core.h>

/** The texts a host shows for parameter values, and the values it gets back from typed texts.
    Every function takes the value in the parameter's own range; the maximum text length that
    the framework passes is ignored.
*/
namespace ParameterText
{
using ValueToText = std::function<juce::String (float, int)>;
using TextToValue = std::function<float (const juce::String&)>;

/** "1", "0", "1.5": six significant digits without trailing zeros. */
juce::String generalNumber (float value, int maximumLength = 0);
/** "-12.5", "0.0". */
juce::String oneDecimal (float value, int maximumLength = 0);
/** "4:1" for step 2. */
juce::String ratio (float value, int maximumLength = 0);
/** "-3.46 dB": cut to three decimals toward zero, then written with two. */
juce::String decibels (float value, int maximumLength = 0);
/** "50.0 %D". */
juce::String mix (float value, int maximumLength = 0);
/** "OFF" for step 0, else the step's frequency, "10 Hz". */
juce::String highPass (float value, int maximumLength = 0);
/** "ON" above 0.5, else "OFF". */
juce::String onOff (float value, int maximumLength = 0);

/** The number at the start of the text, 0 when there is none. */
float number (const juce::String& text);
/** The step whose ratio is nearest to the typed number; the lower step wins a tie. */
float nearestRatio (const juce::String& text);
/** The Sc/HPF step whose frequency is nearest to the typed number; the lower step wins a tie. */
float nearestHighPassStep (const juce::String& text);
} // namespace ParameterText
