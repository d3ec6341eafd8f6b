#pragma once

#include <juce_core/juce_core.h>

class MTreeViewItem;

/** Searches and refreshes of the folder tree after its folders changed on the disk. */

/** Depth-first search, in sub-item order, for the item of a folder (full paths compared
    exactly). Every item passed on the way is opened, so that it lists its sub-folders.
*/
MTreeViewItem* findItemForFile (MTreeViewItem& item, const juce::File& folder);

/** After a drop: on the next message-loop turn, lists the preset folder's item anew (keeping
    which folders were open) and selects the folder. Does nothing when the tree has gone by then.
*/
void refreshAndSelectFolderAsync (MTreeViewItem& item, const juce::File& folder);

/** After an import: lists the item's folder anew at once and selects the folder. */
void refreshAndSelectFolder (MTreeViewItem& item, const juce::File& folder);
