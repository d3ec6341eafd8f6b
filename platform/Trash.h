#pragma once

#include <juce_core/juce_core.h>

/** The desktop's trash, kept the way the desktops on Linux keep it (the freedesktop.org trash):
    every trashed entry lies in a trash's files/ folder with a NAME.trashinfo in info/ that says
    where it came from and when, so the desktop's trash can put it back. An entry goes to the
    home trash when it lies on the home trash's file system, otherwise to the trash at the top
    of its own file system; when neither can take it by a rename, it is copied completely into
    the home trash and only then removed. Message thread; blocking file I/O.
*/
class Trash
{
public:
    /** Moves a file, link or folder (with everything in it) to a trash. False when no trash
        could take it: then nothing was deleted.
    */
    static bool moveToTrash (const juce::File& entry);

    /** The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is not set. */
    static juce::File homeTrash();
};
