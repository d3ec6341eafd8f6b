/*
 * Turns parameter values into the text a host displays and typed text back into values. For the
 * stepped parameters the value is cut to an index into a list from ValueTables, clamped to that
 * list, and typed numbers go the other way through one nearest-entry search. The functions keep no
 * state between calls.
 */
#include "engine/ParameterText.h"

#include "plugin/Identifiers.h"

#include <locale>
#include <sstream>

namespace ParameterText
{
namespace
{
    template <typename Candidates, typename ToNumber>
    float nearestIndex (const Candidates& candidates, float x, ToNumber toNumber)
    {
        // An empty list, or a text without a number compared with entries that start at zero, ends
        // at index 0.
        auto best = 0;
        auto bestDistance = std::numeric_limits<float>::max();

        for (int i = 0; i < candidates.size(); ++i)
        {
            const auto distance = std::abs (toNumber (candidates[i]) - x);

            // strictly smaller, so that a tie keeps the lower index
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }

        return (float) best;
    }
} // namespace

juce::String generalNumber (float value, int)
{
    // the standard stream's default format: six significant digits, no trailing zeros
    std::ostringstream stream;
    // The classic locale keeps the decimal point a dot, whatever global locale the host has set.
    stream.imbue (std::locale::classic());
    stream << (double) value;
    return stream.str();
}

juce::String oneDecimal (float value, int) { return juce::String (value, 1); }

juce::String ratio (float value, int)
{
    const auto index = juce::jlimit (0, ValueTables::ratioChoices.size() - 1, (int) value);
    return generalNumber (ValueTables::ratioChoices[index].getFloatValue()) + ":1";
}

juce::String decibels (float value, int)
{
    const auto cut = (float) (int) (value * 1000.0f) / 1000.0f;
    return juce::String (cut, 2) + " dB";
}

juce::String mix (float value, int) { return juce::String (value, 1) + " %D"; }

juce::String highPass (float value, int)
{
    // Tested before the cut to an index: 0.4 would also cut to index 0, but it shows that entry's
    // frequency, not "OFF".
    if (value == 0.0f)
        return "OFF";

    const auto index = juce::jlimit (0, ValueTables::scHpfSteps.size() - 1, (int) value);
    return juce::String (ValueTables::scHpfSteps[index]) + " Hz";
}

juce::String onOff (float value, int) { return value > 0.5f ? "ON" : "OFF"; }

float number (const juce::String& text) { return text.getFloatValue(); }

float nearestRatio (const juce::String& text)
{
    return nearestIndex (ValueTables::ratioChoices, number (text), [] (const juce::String& s)
                         { return s.getFloatValue(); });
}

float nearestHighPassStep (const juce::String& text)
{
    return nearestIndex (ValueTables::scHpfSteps, number (text), [] (int hz)
                         { return (float) hz; });
}
} // namespace ParameterText
