#pragma once

#include <juce_core/juce_core.h>

/** Removes the hidden temporaries that an instance which died mid-write or mid-copy left in a
    folder: the ".saving" files of AtomicFile and the ".partial" files and folders of copies.
    Only those older than a day go, whichever process made them: a live write or copy never
    takes that long, and no listing shows them, so nobody else would ever remove them.
*/
class StaleTemporaries
{
public:
    /** How old a temporary must be to count as left behind. */
    static constexpr juce::int64 maximumAgeMilliseconds = 24 * 60 * 60 * 1000;

    /** Removes the stale temporaries directly in the folder; links are removed, never followed. */
    static void removeFrom (const juce::File& folder);

    /** True when the name is one of those temporaries' names. */
    static bool isTemporaryName (const juce::String& name);
};
