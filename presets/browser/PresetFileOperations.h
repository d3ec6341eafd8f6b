#pragma once

#include <juce_core/juce_core.h>

/** Moves and copies of presets and folders in the browser. None of them ever replaces what
    stands at the target, and none leaves a half-written file: every file ends up either
    where it was or complete at its target.
*/
class PresetFileOperations
{
public:
    /** Moves a file or a folder. Within one file system this is a single rename; across file
        systems a file is copied completely first and the source removed only then, and only
        while it is still the file that was copied. A folder is never moved into itself, also
        not through a link.
    */
    static bool move (const juce::File& source, const juce::File& target);

    /** Copies a preset file; the copy is written next to the target and then put in place. */
    static bool copyFile (const juce::File& source, const juce::File& target);

    /** Copies a folder with everything in it, links as the same links. The copy is built in a
        hidden folder beside the target and renamed into place when complete; a failed copy
        leaves nothing behind. A target inside the folder itself, also through a link, is refused.
    */
    static bool copyFolder (const juce::File& source, const juce::File& target);
};
