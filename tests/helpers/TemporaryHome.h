#pragma once

#include <juce_core/juce_core.h>

/** Points HOME at a fresh temporary folder for as long as it lives, so that the documents folder
    (~/Documents) and the user settings folder (~/.config) of everything under test are temporary
    ones. The real user's folders are never touched.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    /** The temporary home folder. */
    const juce::File& home() const noexcept { return folder; }

    /** ~/Documents inside it; created, as a desktop session has it. */
    juce::File documents() const;

    /** The preset root below the documents folder; not created. */
    juce::File presetRoot() const;

private:
    juce::File folder;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
