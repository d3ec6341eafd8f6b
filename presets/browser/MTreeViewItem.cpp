/*
 * Implements one node of the preset folder tree: it lists sub-folders from the disk when opened,
 * paints its row, and handles selection, drops and saved openness. Opening goes through
 * setOpenness(), which asks the view for a new layout and then lets itemOpennessChanged() rebuild
 * the children, so child pointers do not outlast a reopening. Geometry and row numbers come from
 * recursive walks over subItems and parentItem, and closed nodes cut those walks short. Each node
 * shares the view pointer and the folder callback with the children it lists; the view pointer
 * must be set before openness, indents or painting mean anything.
 */
#include "presets/browser/MTreeViewItem.h"

#include "platform/FileAttributes.h"
#include "plugin/Identifiers.h"
#include "presets/PresetLibrary.h"
#include "presets/browser/BrowserAlert.h"
#include "presets/browser/DragDescriptions.h"
#include "presets/browser/FolderListing.h"
#include "presets/browser/MTreeView.h"
#include "presets/browser/TreeRefresh.h"

#include <climits>
#include <cstdlib>

namespace
{
int nextItemUid()
{
    // Ids count up from 0 for as long as the process runs and are not handed out again when an
    // item is deleted.
    static int counter = 0;
    return counter++;
}

const juce::String favouritesUniqueName ("virtual:FAVORITES");
const juce::String favouritesFolderName ("FAV");

// The folder a path really names, links resolved; empty when it cannot be resolved.
juce::String resolvedPath (const juce::File& folder)
{
    // realpath() writes into the caller's buffer and needs room for PATH_MAX bytes. It also fails
    // for a path that does not exist, which gives the empty result.
    char resolved[PATH_MAX];

    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}

// A linked folder that leads back to this item or one above it would list itself for ever.
bool leadsBackUp (const juce::File& subFolder, const MTreeViewItem& item)
{
    // Only links are tested, as a real folder cannot contain itself. This keeps the path lookups
    // below off the common case.
    if (! subFolder.isSymbolicLink())
        return false;

    const auto target = resolvedPath (subFolder);

    // A link that cannot be resolved is treated as a loop, so the caller leaves it out of the
    // list.
    if (target.isEmpty())
        return true;

    // The walk starts at the item itself and compares resolved paths, so a loop through several
    // links is found too. With /a/l linking to /c and /c/m linking to /a, listing l finds that m
    // resolves to /a, which matches the item two levels up, and m is skipped. Items without a path
    // are passed over, since an empty path has nothing to resolve.
    for (auto* above = &item; above != nullptr; above = above->getParentItem())
        if (above->getFolder().getFullPathName().isNotEmpty() && resolvedPath (above->getFolder()) == target)
            return true;

    return false;
}

// The test for files offered by a drag: an existing file, not a folder, with a preset extension,
// and not the default preset.
bool isDroppablePreset (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty()
           && FileAttributes::exists (file)
           && ! FileAttributes::isDirectory (file)
           && PresetLibrary::hasPresetExtension (file)
           && ! isDefaultPresetFile (file);
}

bool isShiftHeld()
{
    return juce::ModifierKeys::currentModifiers.isShiftDown();
}
} // namespace

//==============================================================================
MTreeViewItem::MTreeViewItem (const juce::File& folderToShow, std::function<void (const juce::File&)> onSelected)
    : folder (folderToShow)
    , onFolderSelected (std::move (onSelected))
    , uid (nextItemUid())
{
}

MTreeViewItem::~MTreeViewItem()
{
    // This runs while the children still exist, because subItems is destroyed after the destructor
    // body. Each child then reports its own deletion in the same way.
    if (ownerView != nullptr)
        ownerView->itemBeingDeleted (this);
}

//==============================================================================
bool MTreeViewItem::mightContainSubItems()
{
    // Asks the disk instead of subItems, which stays empty until the item is first opened. draw()
    // relies on this to show the open/close button on a folder that has not been listed yet.
    return hasVisibleSubFolders (folder);
}

juce::String MTreeViewItem::getUniqueName() const
{
    // The full path also serves as the id in the openness state, so a freshly listed item for the
    // same folder is recognised, while a renamed or moved folder gets the default openness.
    return folder.getFullPathName();
}

void MTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    // Closing leaves the children in place; they are replaced at the next opening, which is when
    // changes on the disk show up.
    if (! isNowOpen)
        return;

    // The favourites node survives every relisting; everything else is listed from the disk.
    auto removedAny = false;

    // Runs backwards because each removal shifts the later children down by one.
    for (int i = subItems.size(); --i >= 0;)
    {
        auto* sub = subItems.getUnchecked (i);

        if (sub->getUniqueName() == favouritesUniqueName || lastPathPart (sub->getFolder()) == favouritesFolderName)
            continue;

        removeSubItemFromList (i, true);
        removedAny = true;
    }

    if (removedAny && ownerView != nullptr)
        treeHasChanged();

    juce::StringArray kept;

    for (auto* sub : subItems)
        kept.add (sub->getFolder().getFullPathName());

    for (const auto& subFolder : PresetLibrary::listSubFolders (folder))
    {
        // a real folder named FAV is kept above, so it is listed once
        if (kept.contains (subFolder.getFullPathName()) || leadsBackUp (subFolder, *this))
            continue;

        // The child shares this item's callback, so a click at any depth reaches the same
        // receiver. A child that is open by default is listed within this call, so one opening can
        // go down the whole hierarchy; leadsBackUp() is what ends it for linked folders.
        addSubItem (new MTreeViewItem (subFolder, onFolderSelected), -1);
    }

    // the owner sizes the new rows; a whole hierarchy opening at once asks for that once
    if (ownerView != nullptr)
        ownerView->resizeParentSoon();

    // New children were appended behind any kept one, so the order is settled only after all of
    // them are in.
    sortChildItems (*this);
}

void MTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto indent = ownerView != nullptr ? ownerView->getIndentSize() : 8;

    g.setFont (juce::Font ((float) height * 0.9f));

    g.setColour (juce::Colour (0x66ffffff));
    // Half the indent, cut to a whole pixel: an indent of 8 puts the guide at x = 4, an indent of
    // 7 at x = 3.
    const auto guideX = (float) (int) ((float) indent * 0.5f);
    g.drawLine (guideX, 0.0f, guideX, (float) height, 1.0f);

    if (selected)
    {
        // Half-transparent and drawn between guide and text, so the guide shines through and the
        // name stays at full strength.
        g.setColour (juce::Colour (0x80d3d3d3));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colours::white);
    g.drawText (lastPathPart (folder),
                juce::Rectangle<float> ((float) indent + 5.0f, 0.0f, (float) juce::jmax (width, 0), (float) height),
                juce::Justification::centredLeft,
                true);
}

void MTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour, bool isMouseOver)
{
    // Needs an owner view; draw() returns early without one, before it gets here.
    ownerView->getLookAndFeel().drawTreeviewPlusMinusBox (g, area, backgroundColour, isOpen(), isMouseOver);
}

void MTreeViewItem::paintHorizontalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    g.setColour (ownerView->findColour (MTreeView::linesColourId));
    g.drawLine (line);
}

void MTreeViewItem::paintVerticalConnectingLine (juce::Graphics& g, const juce::Line<float>& line)
{
    g.setColour (ownerView->findColour (MTreeView::linesColourId));
    g.drawLine (line);
}

void MTreeViewItem::itemClicked (const juce::MouseEvent&)
{
    if (parentItem == nullptr)
    {
        if (ownerView != nullptr)
            if (auto* root = ownerView->getRootItem())
                root->deselectAllRecursively (nullptr);
    }
    else
    {
        for (auto* sibling : parentItem->subItems)
            if (sibling->isSelected())
                sibling->setSelected (false, false);
    }

    // Clears every other selected item in the whole tree through the top-level item, not just the
    // siblings.
    setSelected (true, true);

    // Called here as well because setSelected() returns early when the row is already selected. A
    // second click on the same folder still reports it.
    if (onFolderSelected)
        onFolderSelected (folder);
}

void MTreeViewItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (mightContainSubItems())
        setOpen (! isOpen());
}

void MTreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Covers selections that do not come from a click. Deselecting reports nothing, so the
    // receiver keeps the last folder.
    if (isNowSelected && onFolderSelected)
        onFolderSelected (folder);
}

juce::String MTreeViewItem::getAccessibilityName()
{
    const auto tooltip = getTooltip();

    if (tooltip.isNotEmpty())
        return tooltip;

    // Both numbers count from 0: the first child of a visible root reads as "Level 1 row 0".
    return "Level " + juce::String (getOwnerView() != nullptr ? getItemDepth() : 0) + " row " + juce::String (getIndexInParent());
}

//==============================================================================
juce::var MTreeViewItem::getDragSourceDescription()
{
    // An item whose folder is not a directory on the disk, such as a node without a path, gives a
    // void description.
    return FileAttributes::isDirectory (folder) ? createDirDragDescription (folder) : juce::var();
}

bool MTreeViewItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    juce::File dragged;

    // A folder can be dropped neither on itself nor anywhere below itself: with /p/a dragged, both
    // /p/a and /p/a/b refuse. The comparison with itself ignores case, so two spellings of one
    // path count as the same folder.
    if (isDirDragDescription (details, dragged))
        return FileAttributes::isDirectory (dragged)
               && folder.getFullPathName().isNotEmpty()
               && ! dragged.getFullPathName().equalsIgnoreCase (folder.getFullPathName())
               && ! folder.isAChildOf (dragged);

    juce::Array<juce::File> files;

    if (readFilesDragDescription (details, files))
    {
        if (! FileAttributes::isDirectory (folder))
            return false;

        // One unsuitable file refuses the whole drag, so no drop starts with a mixed selection.
        for (const auto& file : files)
            if (! isDroppablePreset (file))
                return false;

        return true;
    }

    return false;
}

void MTreeViewItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    // Read once at the moment of the drop, so the operation and the alert texts agree even if the
    // key is released meanwhile.
    const auto copying = isShiftHeld();
    juce::File dragged;
    juce::Array<juce::File> files;

    if (isDirDragDescription (details, dragged))
    {
        const auto title = copying ? "Copy Folder" : "Move Folder";
        const PresetLibrary library;
        const auto outcome = copying ? library.copyInto (dragged, folder) : library.moveInto (dragged, folder);

        // A name clash gets its own message, since the user can solve it by renaming. Both failure
        // branches return before the refresh, leaving tree and selection as they were.
        if (outcome == PresetLibrary::Outcome::taken)
        {
            showBrowserAlert (title, "A folder with the same name already exists here.");
            return;
        }

        if (outcome != PresetLibrary::Outcome::done)
        {
            showBrowserAlert (title, juce::String (copying ? "Copy" : "Move") + " failed. Check permissions or disk.");
            return;
        }

        refreshAndSelectFolderAsync (*this, folder);

        if (onFolderSelected)
            onFolderSelected (folder);

        return;
    }

    if (readFilesDragDescription (details, files))
    {
        const PresetLibrary library;
        auto failed = false;

        // nothing is ever overwritten: a name already there counts as a failure
        for (const auto& file : files)
            if ((copying ? library.copyInto (file, folder) : library.moveInto (file, folder)) != PresetLibrary::Outcome::done)
                failed = true;

        // Refreshes even after failures, because the files before or after a failed one may have
        // arrived. The alert comes once, after the loop, not once per file.
        refreshAndSelectFolderAsync (*this, folder);

        if (onFolderSelected)
            onFolderSelected (folder);

        if (failed)
            showBrowserAlert (copying ? "Copy Preset" : "Move Preset",
                              juce::String ("Some files could not be ") + (copying ? "copied." : "moved."));
    }
}

bool MTreeViewItem::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! FileAttributes::isDirectory (folder))
        return false;

    // The absolute-path test comes first because juce::File expects an absolute path in its
    // constructor.
    for (const auto& path : files)
        if (! juce::File::isAbsolutePath (path) || ! isDroppablePreset (juce::File (path)))
            return false;

    return true;
}

void MTreeViewItem::filesDropped (const juce::StringArray& files, int)
{
    if (! FileAttributes::isDirectory (folder))
        return;

    const PresetLibrary library;
    auto failed = false;

    for (const auto& path : files)
    {
        // A relative path becomes an empty File, which the next test counts as a failure without
        // ending the import of the others.
        const auto source = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

        if (source.getFullPathName().isEmpty() || ! FileAttributes::exists (source) || FileAttributes::isDirectory (source)
            || ! PresetLibrary::hasPresetExtension (source))
        {
            failed = true;
            continue;
        }

        // an import never overwrites a preset that is already there
        if (library.copyInto (source, folder) != PresetLibrary::Outcome::done)
            failed = true;
    }

    refreshAndSelectFolder (*this, folder);

    // selecting a row that was already selected shows nothing new: the list must still show
    // what was just imported
    if (onFolderSelected)
        onFolderSelected (folder);

    if (failed)
        showBrowserAlert ("Import Preset", "Some files could not be copied.");
}

//==============================================================================
bool MTreeViewItem::isOpen() const noexcept
{
    // The default is looked up in the view at each call, so changing it there affects all items
    // still set to default. Without a view such an item counts as closed.
    if (openness == Openness::opennessDefault)
        return ownerView != nullptr && ownerView->defaultOpenness;

    return openness == Openness::opennessOpen;
}

void MTreeViewItem::setOpen (bool shouldBeOpen)
{
    // Compares the effective state, so asking for what already holds leaves a default item on
    // default instead of pinning it open or closed.
    if (isOpen() != shouldBeOpen)
        setOpenness (shouldBeOpen ? Openness::opennessOpen : Openness::opennessClosed);
}

void MTreeViewItem::setOpenness (Openness newOpenness)
{
    // Taken before and after the assignment, because going from default to an explicit value may
    // change nothing visible. Only a real change relists the children.
    const auto wasOpen = isOpen();
    openness = newOpenness;
    const auto nowOpen = isOpen();

    if (nowOpen != wasOpen)
    {
        // The view lays its rows out on the next message-loop turn, so the children listed by the
        // following call are already included.
        treeHasChanged();
        itemOpennessChanged (nowOpen);
    }
}

void MTreeViewItem::restoreToDefaultOpenness()
{
    setOpenness (Openness::opennessDefault);
}

bool MTreeViewItem::isFullyOpen() const noexcept
{
    if (! isOpen())
        return false;

    // One closed item anywhere below makes the answer false, even a closed folder that has no
    // children.
    for (auto* sub : subItems)
        if (! sub->isFullyOpen())
            return false;

    return true;
}

void MTreeViewItem::setSelected (bool shouldBeSelected, bool deselectOtherItemsFirst, juce::NotificationType notification)
{
    if (shouldBeSelected && ! canBeSelected())
        return;

    // Done before the check for an unchanged state, so selecting an item that is already selected
    // still clears the others.
    if (deselectOtherItemsFirst)
        getTopLevelItem()->deselectAllRecursively (this);

    // Ends here when nothing changes, so the repaint, the accessibility event and the callback
    // happen only on a real change.
    if (shouldBeSelected == selected)
        return;

    selected = shouldBeSelected;

    if (ownerView != nullptr)
    {
        ownerView->repaint();

        if (selected)
            if (auto* row = ownerView->getItemComponent (this))
                if (auto* handler = row->getAccessibilityHandler())
                    handler->grabFocus();

        if (auto* handler = ownerView->getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::rowSelectionChanged);
    }

    if (notification != juce::dontSendNotification)
        itemSelectionChanged (shouldBeSelected);
}

void MTreeViewItem::deselectAllRecursively (MTreeViewItem* itemToIgnore)
{
    // Passes false for the second argument; true would start this walk again from the top for each
    // item. Children of closed items are visited too, so no hidden selection remains.
    if (this != itemToIgnore)
        setSelected (false, false);

    for (auto* sub : subItems)
        sub->deselectAllRecursively (itemToIgnore);
}

//==============================================================================
void MTreeViewItem::addSubItem (MTreeViewItem* newItem, int insertPosition)
{
    if (newItem == nullptr)
        return;

    newItem->parentItem = nullptr;
    // The owner must be set first, since isOpen() and the indents depend on it. The parent must be
    // set before the itemOpennessChanged() call at the end, because leadsBackUp() climbs the
    // parent chain.
    newItem->setOwnerView (ownerView);
    newItem->y = 0;
    newItem->totalHeight = 0;
    newItem->itemWidth = newItem->getItemWidth();
    newItem->totalWidth = 0;
    newItem->parentItem = this;

    subItems.insert (insertPosition, newItem);

    if (ownerView != nullptr)
        treeHasChanged();

    if (newItem->isOpen())
        newItem->itemOpennessChanged (true);
}

void MTreeViewItem::removeSubItem (int index, bool deleteItem)
{
    if (removeSubItemFromList (index, deleteItem) && ownerView != nullptr)
        treeHasChanged();
}

bool MTreeViewItem::removeSubItemFromList (int index, bool deleteItem)
{
    // An index out of range gives nullptr here, so the function returns false and its caller skips
    // the layout.
    auto* child = subItems[index];

    if (child == nullptr)
        return false;

    // With deleteItem false the child lives on and belongs to the caller, so it must not keep
    // pointing at this parent.
    child->parentItem = nullptr;
    subItems.remove (index, deleteItem);
    return true;
}

void MTreeViewItem::clearSubItems()
{
    // Noted before the loop empties the list, so that the view is asked for one layout after all
    // removals, and for none when there was nothing to remove.
    const auto hadAny = ! subItems.isEmpty();

    for (int i = subItems.size(); --i >= 0;)
        removeSubItemFromList (i, true);

    if (hadAny && ownerView != nullptr)
        treeHasChanged();
}

void MTreeViewItem::reorderSubItems (const std::vector<MTreeViewItem*>& order)
{
    // The list must name exactly the current children; another length leaves the order untouched.
    if ((int) order.size() != subItems.size())
        return;

    for (int i = 0; i < (int) order.size(); ++i)
    {
        const auto from = subItems.indexOf (order[(size_t) i]);

        if (from < 0)
            return;

        // Positions before i are already final, so each item is found at i or later. For A, B, C
        // and the order C, A, B, the first step moves index 2 to 0 and the other two steps find
        // their items in place.
        subItems.move (from, i);
    }

    treeHasChanged();
}

void MTreeViewItem::setOwnerView (MTreeView* newOwner) noexcept
{
    ownerView = newOwner;

    for (auto* sub : subItems)
    {
        // The recursion hands the view to the whole sub-tree. ownerViewChanged() is called for the
        // descendants, each after its own sub-tree is done, but not for the item this starts from.
        sub->setOwnerView (newOwner);
        sub->ownerViewChanged (newOwner);
    }
}

//==============================================================================
juce::Rectangle<int> MTreeViewItem::getItemPosition (bool relativeToTreeViewTopLeft) const noexcept
{
    const auto indentX = getIndentX();
    auto width = itemWidth;

    // A negative itemWidth means the row fills what the viewport leaves to the right of the
    // indent.
    if (ownerView != nullptr && width < 0)
        width = ownerView->getViewport()->getViewWidth() - indentX;

    // The height is totalHeight, so for an open item the rectangle also spans the rows of its
    // descendants.
    juce::Rectangle<int> position (indentX, y, juce::jmax (0, width), totalHeight);

    if (relativeToTreeViewTopLeft && ownerView != nullptr)
        position -= ownerView->getViewport()->getViewPosition();

    return position;
}

int MTreeViewItem::getIndentX() const noexcept
{
    if (ownerView == nullptr)
        return 0;

    // Counts in levels: with a visible root and buttons shown, a grandchild of the root has 1 + 2
    // = 3 levels, or 24 pixels at an indent of 8. Hiding the root or the buttons takes one level
    // off each.
    auto levels = ownerView->rootItemVisible ? 1 : 0;

    if (! ownerView->openCloseButtonsVisible)
        --levels;

    for (auto* above = parentItem; above != nullptr; above = above->parentItem)
        ++levels;

    return levels * ownerView->getIndentSize();
}

int MTreeViewItem::getItemDepth() const noexcept
{
    if (ownerView == nullptr)
        return 0;

    // A hidden root has depth -1, which puts its children at 0. draw() uses the negative depth to
    // skip the root's button.
    auto depth = ownerView->rootItemVisible ? 0 : -1;

    for (auto* above = parentItem; above != nullptr; above = above->parentItem)
        ++depth;

    return depth;
}

bool MTreeViewItem::isLastOfSiblings() const noexcept
{
    return parentItem == nullptr || parentItem->subItems.getLast() == this;
}

int MTreeViewItem::getIndexInParent() const noexcept
{
    return parentItem == nullptr ? 0 : parentItem->subItems.indexOf (this);
}

MTreeViewItem* MTreeViewItem::getTopLevelItem() noexcept
{
    return parentItem == nullptr ? this : parentItem->getTopLevelItem();
}

bool MTreeViewItem::areAllParentsOpen() const noexcept
{
    return parentItem == nullptr || (parentItem->isOpen() && parentItem->areAllParentsOpen());
}

int MTreeViewItem::getNumRows() const noexcept
{
    auto rows = 1;

    if (isOpen())
        for (auto* sub : subItems)
            rows += sub->getNumRows();

    return rows;
}

MTreeViewItem* MTreeViewItem::getItemOnRow (int index) noexcept
{
    if (index == 0)
        return this;

    if (index < 0 || ! isOpen())
        return nullptr;

    // Steps past this item's own row, so index now counts from the first child. With children A (2
    // rows) and B, row 3 becomes 2 here; A's 2 rows do not reach it, 0 is left, and B is returned.
    // Whole sub-trees are skipped by their row count.
    --index;

    for (auto* sub : subItems)
    {
        if (index == 0)
            return sub;

        const auto rows = sub->getNumRows();

        if (rows > index)
            return sub->getItemOnRow (index);

        index -= rows;
    }

    return nullptr;
}

int MTreeViewItem::getRowNumberInTree() const noexcept
{
    if (parentItem == nullptr || ownerView == nullptr)
        return 0;

    // An item inside a closed parent has no row of its own and takes the number of the nearest
    // ancestor that has one.
    if (! parentItem->isOpen())
        return parentItem->getRowNumberInTree();

    auto row = 1 + parentItem->getRowNumberInTree();

    for (auto index = parentItem->subItems.indexOf (this); --index >= 0;)
        row += parentItem->subItems.getUnchecked (index)->getNumRows();

    // The hidden root's row is taken off only at the first level; deeper items inherit it through
    // the recursion. The second child of a hidden root, after a sibling with 3 rows, gets 1 + 0 +
    // 3 - 1 = 3.
    if (parentItem->parentItem == nullptr && ! ownerView->rootItemVisible)
        --row;

    return row;
}

int MTreeViewItem::countSelectedItemsRecursively (int depth) const noexcept
{
    auto total = selected ? 1 : 0;

    // A depth of 0 counts this item alone. A negative depth never reaches 0 on its way down and so
    // searches the whole sub-tree.
    if (depth != 0)
        for (auto* sub : subItems)
            total += sub->countSelectedItemsRecursively (depth - 1);

    return total;
}

MTreeViewItem* MTreeViewItem::getSelectedItemWithIndex (int index) noexcept
{
    if (selected)
    {
        if (index == 0)
            return this;

        --index;
    }

    if (index < 0)
        return nullptr;

    for (auto* sub : subItems)
    {
        if (auto* found = sub->getSelectedItemWithIndex (index))
            return found;

        // Reached only when the sub-tree holds too few selected items, so index cannot fall below
        // 0 here. With 2 selected in the first child, index 3 goes on as 1 into the next. Closed
        // items are searched as well.
        index -= sub->countSelectedItemsRecursively (-1);
    }

    return nullptr;
}

const MTreeViewItem* MTreeViewItem::getDeepestOpenParentItem() const noexcept
{
    const auto* result = this;

    // Does not stop at the first closed ancestor: the highest one wins, as its row is the one that
    // stands in for this item. With all ancestors open, the item itself is returned.
    for (auto* above = parentItem; above != nullptr; above = above->parentItem)
        if (! above->isOpen())
            result = above;

    return result;
}

void MTreeViewItem::treeHasChanged() const noexcept
{
    if (ownerView != nullptr)
        ownerView->updateVisibleItems();
}

void MTreeViewItem::repaintItem() const
{
    if (ownerView != nullptr && areAllParentsOpen())
        if (auto* row = ownerView->getItemComponent (this))
            row->repaint();
}

void MTreeViewItem::updatePositions (int newY)
{
    y = newY;
    totalHeight = itemHeight;
    itemWidth = getItemWidth();
    totalWidth = juce::jmax (itemWidth, 0);

    // A closed item's height is its own row alone. Its descendants keep their former positions
    // until it is opened and laid out again.
    if (! isOpen())
        return;

    auto running = itemHeight;

    for (auto* sub : subItems)
    {
        // Each child starts where the one before ended. With rows of 20, this item at 40 and two
        // closed children, the children land at 60 and 80 and totalHeight becomes 60.
        sub->updatePositions (newY + running);
        running += sub->totalHeight;
        totalHeight += sub->totalHeight;
        totalWidth = juce::jmax (totalWidth, sub->totalWidth);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MTreeViewItem::getOpennessState() const
{
    return createOpennessState();
}

std::unique_ptr<juce::XmlElement> MTreeViewItem::createOpennessState() const
{
    const auto name = getUniqueName();

    if (name.isEmpty())
        return nullptr;

    std::unique_ptr<juce::XmlElement> state;

    if (isOpen())
    {
        // a sub-tree that is open all the way down, as the default says, needs no record
        if (ownerView != nullptr && ownerView->defaultOpenness && isFullyOpen())
            return nullptr;

        // Children that match the default leave no record, so the state lists only what differs,
        // plus the open items on the way there.
        state = std::make_unique<juce::XmlElement> ("OPEN");

        for (auto* sub : subItems)
            if (auto subState = sub->createOpennessState())
                state->addChildElement (subState.release());
    }
    else
    {
        // Closed is the default here, so nothing needs recording; a missing record leads back to
        // the default on restore.
        if (ownerView != nullptr && ! ownerView->defaultOpenness)
            return nullptr;

        state = std::make_unique<juce::XmlElement> ("CLOSED");
    }

    state->setAttribute ("id", name);
    return state;
}

void MTreeViewItem::restoreOpennessState (const juce::XmlElement& state)
{
    if (state.hasTagName ("CLOSED"))
    {
        setOpen (false);
        return;
    }

    if (! state.hasTagName ("OPEN"))
        return;

    // Must come before the children are collected: opening lists them from the disk, and a closed
    // item may have none yet.
    setOpen (true);

    juce::Array<MTreeViewItem*> unmentioned;
    unmentioned.addArray (subItems);

    for (auto* child : state.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");

        for (int i = 0; i < unmentioned.size(); ++i)
        {
            if (unmentioned.getUnchecked (i)->getUniqueName() == id)
            {
                unmentioned.getUnchecked (i)->restoreOpennessState (*child);
                // Each item is matched once, and the loop ends right after the removal, so the
                // shifted indexes are not used.
                unmentioned.remove (i);
                break;
            }
        }
    }

    // Folders without a record had the default openness when the state was saved, or are new since
    // then.
    for (auto* sub : unmentioned)
        sub->restoreToDefaultOpenness();
}

MTreeViewItem::OpennessRestorer::OpennessRestorer (MTreeViewItem& itemToRestore)
    : item (itemToRestore)
    , oldOpenness (itemToRestore.getOpennessState())
{
}

MTreeViewItem::OpennessRestorer::~OpennessRestorer()
{
    // The state is applied when the restorer leaves its scope, so the item must outlive it.
    // Records are matched by path, so children may be deleted and listed anew in between. An item
    // without a record is left as it is.
    if (oldOpenness != nullptr)
        item.restoreOpennessState (*oldOpenness);
}

//==============================================================================
void MTreeViewItem::draw (juce::Graphics& g, int width, bool isMouseOverButton)
{
    if (ownerView == nullptr)
        return;

    const auto indent = getIndentX();

    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The shift and the clip apply to the row's content only; the saved state ends with this
        // block, so the button below is placed from the row's left edge.
        g.setOrigin (indent, 0);

        if (g.reduceClipRegion (0, 0, width, itemHeight))
        {
            if (selected)
                g.fillAll (ownerView->findColour (MTreeView::selectedItemBackgroundColourId, false));
            else
                g.fillAll (ownerView->findColour (getRowNumberInTree() % 2 == 0 ? MTreeView::oddItemsColourId : MTreeView::evenItemsColourId, false));

            paintItem (g, itemWidth < 0 ? width - indent : itemWidth, itemHeight);
        }
    }

    const auto indentWidth = ownerView->getIndentSize();
    const auto depth = getItemDepth();

    // no connecting lines: the rows draw their own guide line instead
    if (depth < 0 || ! ownerView->openCloseButtonsVisible || ! mightContainSubItems())
        return;

    auto background = ownerView->findColour (MTreeView::backgroundColourId, false);

    // A fully transparent background gives the button no colour to contrast with, so white is
    // passed instead.
    if (background.getAlpha() == 0)
        background = juce::Colours::white;

    // The button fills the indent step just left of the content: at depth 2 and an indent of 8 it
    // covers x = 16 to 24, and the content starts at 24.
    paintOpenCloseButton (g, juce::Rectangle<float> ((float) (depth * indentWidth), 0.0f, (float) indentWidth, (float) itemHeight), background, isMouseOverButton);
}
