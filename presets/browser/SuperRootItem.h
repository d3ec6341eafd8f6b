#pragma once

#include "presets/browser/FavoritesTreeItem.h"
#include "presets/browser/MTreeView.h"

/** The folder tree's invisible root: it has no row, and holds the favourites node and the
    preset folder's item, in that order.
*/
class SuperRootItem : public MTreeViewItem
{
public:
    SuperRootItem();

    /** Takes the favourites node and the preset folder's item, becomes the tree's hidden root,
        selects itself and lists the preset folder's sub-folders.
    */
    void showInTree (MTreeView& tree, FavoritesTreeItem* favourites, MTreeViewItem* presetFolder);

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "superRoot"; }
    void itemOpennessChanged (bool) override {}
    void paintItem (juce::Graphics&, int, int) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuperRootItem)
};
