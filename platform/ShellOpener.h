#pragma once

#include <juce_core/juce_core.h>

/** Hands a document or a web address to the desktop's default application. */
class ShellOpener
{
public:
    /** Opens an existing file (a user guide) with its default application. Returns false when
        the file does not exist or no opener could be started.
    */
    static bool openDocument (const juce::File& document);

    /** Opens an http or https address in the default browser. Any other scheme is refused. */
    static bool openAddress (const juce::String& address);

private:
    /** Starts the opener with the target as its single argument; no shell ever sees the target,
        so quotes or other characters in a path cannot change what runs.
    */
    static bool launchDetached (const juce::String& target);
};
