#include "editor/controls/MeterText.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int lowestTenth = -1000;
constexpr int highestTenth = 1000;

const std::vector<juce::String>& texts()
{
    static const auto table = []
    {
        std::vector<juce::String> made;
        made.reserve ((size_t) (highestTenth - lowestTenth + 1));

        for (auto tenth = lowestTenth; tenth <= highestTenth; ++tenth)
            made.emplace_back ((double) tenth / 10.0, 1);

        return made;
    }();

    return table;
}
} // namespace

juce::String MeterText::oneDecimal (float value)
{
    // Ten times a float is exact in double, so this rounds as the text formatting does: to the
    // nearest tenth, halves to even.
    const auto tenths = std::nearbyint (10.0 * (double) value);

    if (! (tenths >= (double) lowestTenth && tenths <= (double) highestTenth))
        return juce::String (value, 1);

    // a value that rounds to zero from below keeps its sign, as the formatting writes it
    if (tenths == 0.0 && std::signbit (value))
    {
        static const juce::String negativeZero (-0.0, 1);
        return negativeZero;
    }

    return texts()[(size_t) ((int) tenths - lowestTenth)];
}
