#pragma once

#include "presets/browser/MTreeViewItem.h"

/** The "Favorites" node at the top of the folder tree: selecting it switches the list to the
    favourite presets. Its folder, Presets/FAV, only names the node; the favourites themselves
    live in the user's settings file.
*/
class FavoritesTreeItem : public MTreeViewItem
{
public:
    explicit FavoritesTreeItem (std::function<void (const juce::File&)> onFolderSelected);

    /** Presets/FAV below the documents folder; an empty file when there is no documents folder. */
    static juce::File favouritesFolder();

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return "virtual:FAVORITES"; }
    void paintItem (juce::Graphics&, int width, int height) override;

    /** Folders are never dropped here: the node is a switch, not a place to keep folders. */
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoritesTreeItem)
};
