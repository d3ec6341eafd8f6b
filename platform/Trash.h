#pragma once

#include <juce_core/juce_core.h>

/** The desktop's trash, kept the way the desktops on Linux keep it (the freedesktop.org trash):
    every trashed entry lies in a trash's files/ folder with a NAME.trashinfo in info/ that says
    where it came from and when, so the desktop's trash can put it back. An entry goes to the
    home trash when it lies on the home trash's file system, otherwise to the trash at the top
    of its own file system; only when it lies on another file system than the home trash and no
    trash there can take it, it is copied completely into the home trash and then exactly what
    was copied is removed. A mount point is never emptied. Message thread; blocking file I/O.
*/
class Trash
{
public:
    enum class Outcome
    {
        moved,
        notMoved,   // nothing was deleted
        mountPoint, // the entry is or holds a mount point: nothing was deleted
        notWhole,   // entries added or replaced meanwhile stay; all else is in the trash
        partlyMoved // removing failed and some entries could not be put back
    };

    struct Result
    {
        Outcome outcome = Outcome::notMoved;

        /** notWhole: what stays in the folder; partlyMoved: what is in the trash now and no longer
            in the folder. Paths relative to the entry.
        */
        juce::StringArray entries;

        explicit operator bool() const noexcept { return outcome == Outcome::moved; }
    };

    /** Moves a file, link or folder (with everything in it) to a trash. */
    static Result moveToTrash (const juce::File& entry);

    /** The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is not set. */
    static juce::File homeTrash();
};
