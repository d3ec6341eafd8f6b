#pragma once

#include <juce_core/juce_core.h>

/** The machine's documents folder, the base of the preset folder and of the user guides.
    Here it is the folder that the desktop's user directories name for documents (on Linux
    XDG_DOCUMENTS_DIR, falling back to ~/Documents); it is looked up, never created.
*/
class CommonDocuments
{
public:
    /** The documents folder; it may not exist yet. */
    static juce::File folder();
};
