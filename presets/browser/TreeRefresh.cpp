/*
 * Lists folders anew, then selects a given folder and scrolls to it. The direct variant rebuilds
 * below one item; the deferred one rebuilds below the preset folder once the current message has
 * been handled. Both replace sub-items, so pointers to items below the rebuilt one must not be
 * kept across a call.
 */
#include "presets/browser/TreeRefresh.h"

#include "presets/browser/MTreeView.h"
#include "presets/browser/MTreeViewItem.h"

// Searches depth first and compares full paths. Sub-items are listed only on opening, so each item
// that doesn't match is opened before its children are tried: with siblings A and B, a search for
// B first opens A and everything below it. Returns null when nothing matches.
MTreeViewItem* findItemForFile (MTreeViewItem& item, const juce::File& folder)
{
    if (item.getFolder().getFullPathName() == folder.getFullPathName())
        return &item;

    if (! item.isOpen())
        item.setOpen (true);

    for (int i = 0; i < item.getNumSubItems(); ++i)
        if (auto* found = findItemForFile (*item.getSubItem (i), folder))
            return found;

    return nullptr;
}

namespace
{
void relist (MTreeViewItem& item)
{
    item.setOpen (true);
    item.clearSubItems();
    // Called explicitly so that the folder is listed again even if the item was already open.
    item.itemOpennessChanged (true);
}

void selectAndReveal (MTreeView& tree, MTreeViewItem& item)
{
    item.setOpen (true);
    item.setSelected (true, true);
    tree.scrollToKeepItemVisible (&item);
}

// the preset folder's item: the root's second sub-item
MTreeViewItem* presetFolderItem (MTreeView& tree)
{
    auto* root = tree.getRootItem();
    // A tree without a root, or with fewer than two sub-items, yields null.
    return root != nullptr && root->getNumSubItems() > 1 ? root->getSubItem (1) : nullptr;
}
} // namespace

void refreshAndSelectFolderAsync (MTreeViewItem& item, const juce::File& folder)
{
    // Only the tree, weakly held, and the path go into the callback; the item itself may be gone
    // by the time it runs.
    auto* tree = item.getOwnerView();

    if (tree == nullptr)
        return;

    // the drop runs inside the tree's drag machinery, which this rebuild would pull away
    juce::MessageManager::callAsync ([safeTree = juce::Component::SafePointer<MTreeView> (tree), path = folder.getFullPathName()]
                                     {
                                         auto* view = safeTree.getComponent();

                                         if (view == nullptr)
                                             return;

                                         const juce::Component::SafePointer<juce::Component> parent (view->getParentComponent());

                                         if (auto* presetFolder = presetFolderItem (*view))
                                         {
                                             // Lives until the end of this block, so the old
                                             // openness is restored after the search and
                                             // selection.
                                             const MTreeViewItem::OpennessRestorer restorer (*presetFolder);
                                             relist (*presetFolder);
                                             view->updateVisibleItems();

                                             if (auto* found = findItemForFile (*presetFolder, juce::File (path)))
                                                 selectAndReveal (*view, *found);
                                         }

                                         if (parent != nullptr)
                                             parent->resized(); });
}

void refreshAndSelectFolder (MTreeViewItem& item, const juce::File& folder)
{
    auto* tree = item.getOwnerView();

    if (tree == nullptr)
        return;

    {
        // This scope ends before the search, so restoring the old openness can't close what the
        // search opens.
        const MTreeViewItem::OpennessRestorer restorer (item);
        relist (item);
    }

    tree->updateVisibleItems();

    auto* selected = &item;

    if (folder.getFullPathName() != item.getFolder().getFullPathName())
    {
        auto* presetFolder = presetFolderItem (*tree);
        // The preset folder may lie above the item, where a search downwards would miss it. For
        // item /P/A and folder /P, the search starts at the preset folder and matches at once.
        auto* start = presetFolder != nullptr && presetFolder->getFolder().getFullPathName() == folder.getFullPathName() ? presetFolder : &item;
        selected = findItemForFile (*start, folder);
    }

    // If the folder isn't found, the selection is left alone and the parent isn't laid out again.
    if (selected != nullptr)
    {
        selectAndReveal (*tree, *selected);

        if (auto* parent = tree->getParentComponent())
            parent->resized();
    }
}
