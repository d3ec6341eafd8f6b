/*
 * Joins the tree's two top-level branches under one item and installs that item as the hidden
 * root.
 */
#include "presets/browser/SuperRootItem.h"

SuperRootItem::SuperRootItem()
    : MTreeViewItem (juce::File(), {})
{
}

void SuperRootItem::showInTree (MTreeView& tree, FavoritesTreeItem* favourites, MTreeViewItem* presetFolder)
{
    addSubItem (favourites, 0);
    // The tree refresh looks the preset folder up at index 1, so this order must stay.
    addSubItem (presetFolder, 1);

    tree.setRootItem (this);
    tree.setRootItemVisible (false);

    setSelected (true, true);
    presetFolder->itemOpennessChanged (true);
}
