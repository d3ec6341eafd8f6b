#pragma once

#include <juce_core/juce_core.h>

/** How preset and folder names compare and which characters a name cannot consist of, the same
    under every locale a host runs in. Names are compared in Unicode's normal form C (an "é"
    typed as one character or as "e" and an accent is one name) with Unicode's simple case
    folding (letter case never counts); both come from ICU, so they follow one Unicode version
    and never the C library's locale tables.
*/
class UnicodeNames
{
public:
    /** The form in which two names compare: normal form C, letter case folded. */
    static juce::String comparisonKey (const juce::String& name);

    /** True when the two names are one name for the preset folder. */
    static bool areSameName (const juce::String& a, const juce::String& b);

    /** The text without invisible characters at its start and end: blanks of any width
        (no-break space, ideographic space), zero-width and other default-ignorable characters,
        fillers.
    */
    static juce::String trimInvisible (const juce::String& text);
};
