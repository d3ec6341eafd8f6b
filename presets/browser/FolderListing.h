#pragma once

#include <juce_core/juce_core.h>

class MTreeViewItem;

/** The folder tree's small helpers: which folders it shows, which file is the Default preset,
    and the order of names and rows. They touch the disk only to list folders and read
    attributes, and report nothing: an unreadable folder simply has nothing to show.
*/

/** True when the folder holds at least one sub-folder that the tree would list (neither
    dot-named nor hidden); files, presets included, do not count. Stops at the first one found.
*/
bool hasVisibleSubFolders (const juce::File& folder);

/** True for an existing file, not a folder, whose name without extension is "Default" in any
    letter case.
*/
bool isDefaultPresetFile (const juce::File& file);

/** Compares names the way people read them: letters without regard to case, runs of digits
    by their value (x9 before x10, x010 equal to x10), a prefix before the longer name.
    Returns -1, 0 or 1.
*/
int naturalNameCompare (juce::String a, juce::String b);

/** The row order among siblings: existing folders first, then names in natural order. */
bool isItemBefore (const MTreeViewItem& a, const MTreeViewItem& b);

/** Puts the parent's sub-items into the order of isItemBefore. */
void sortChildItems (MTreeViewItem& parent);

/** The last part of a path (the name a row shows and a drop keeps); the whole path when it
    has no separator.
*/
juce::String lastPathPart (const juce::File& file);
