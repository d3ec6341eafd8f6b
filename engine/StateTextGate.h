#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/** The checks that a state block's text passes before the framework's XML parser sees it, and
    that the parsed attributes pass before anything reads a number from them. Together they
    admit only documents that the framework reads, converts and writes back correctly: what
    our own writer produces, and hand-edited files of the same plain form.
*/
class StateTextGate
{
public:
    /** Elements nested deeper than this are refused. */
    static constexpr int maximumDepth = 32;

    /** Documents with more elements than this are refused. */
    static constexpr int maximumElements = 4096;

    /** Elements with more attributes than this are refused. */
    static constexpr int maximumAttributes = 64;

    /** True when the UTF-8 text is a document of the admitted form. */
    static bool admitsText (std::string_view text);

    /** True when no attribute value of the element or of its descendants makes the framework's
        number parsing overflow.
    */
    static bool admitsNumbers (const juce::XmlElement& element);
};
