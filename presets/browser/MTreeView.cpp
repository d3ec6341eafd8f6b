/*
 * Shows a tree of items as a scrolled column of row components, built just for the rows in or near
 * the visible area. When the structure or size changes, the viewport recalculates, usually on the
 * next message-loop turn: the root hands out positions, the content takes its new size and row
 * components are matched to the items in view. The rows' mouse events go to the content, which
 * turns them into opening, selecting, clicks and drags. Drags over the tree become an insert
 * point, and the item found there decides whether to take them. Rows refer to items they do not
 * own, so an item has to be reported through itemBeingDeleted before it goes; the tree does not
 * delete its root either.
 */
#include "presets/browser/MTreeView.h"

#include "presets/browser/MTreeViewItem.h"

#include <algorithm>
#include <set>
#include <vector>

//==============================================================================
/** One visible row: paints its item and speaks for it to accessibility clients. */
class MTreeView::ItemComponent : public juce::Component,
                                 public juce::TooltipClient
{
public:
    // The item may supply a component of its own, which this row then owns and shows on top of
    // what the item draws. A null result means that the item is only painted.
    explicit ItemComponent (MTreeViewItem& itemToShow)
        : item (itemToShow)
        , customComponent (item.createItemComponent())
    {
        if (customComponent != nullptr)
            addAndMakeVisible (*customComponent);
    }

    void paint (juce::Graphics& g) override
    {
        item.draw (g, getWidth(), mouseIsOverButton);
    }

    void resized() override
    {
        if (customComponent != nullptr)
        {
            // Only the horizontal extent comes from the item, so the custom component starts after
            // the indent and fills the full height of the row.
            const auto position = item.getItemPosition (false);
            customComponent->setBounds (getLocalBounds().withX (position.getX()).withWidth (position.getWidth()));
        }
    }

    // Called by the content when the pointer enters or leaves the open/close button. The flag is
    // handed to the item's draw, hence the repaint.
    void setMouseIsOverButton (bool isOver)
    {
        mouseIsOverButton = isOver;
        repaint();
    }

    MTreeViewItem& getRepresentedItem() const noexcept { return item; }

    juce::String getTooltip() override { return item.getTooltip(); }

    //==============================================================================
    class ItemAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        // The cell interface goes to the base class here, while the actions capture the row by
        // reference. Both stay valid because the row component owns this handler.
        explicit ItemAccessibilityHandler (ItemComponent& row)
            : juce::AccessibilityHandler (row,
                                          juce::AccessibilityRole::treeItem,
                                          makeActions (row),
                                          { std::make_unique<ItemCellInterface> (row) })
            , itemComponent (row)
        {
        }

        juce::String getTitle() const override { return itemComponent.getRepresentedItem().getAccessibilityName(); }
        juce::String getHelp() const override { return itemComponent.getRepresentedItem().getTooltip(); }

        // Rows are also built a little outside the visible area, so each is marked as one that may
        // be offscreen. The selectable state depends on the owning tree and is left out while the
        // item has none.
        juce::AccessibleState getCurrentState() const override
        {
            auto& treeItem = itemComponent.getRepresentedItem();
            auto state = juce::AccessibilityHandler::getCurrentState().withAccessibleOffscreen();

            if (auto* tree = treeItem.getOwnerView())
                state = tree->isMultiSelectEnabled() ? state.withMultiSelectable() : state.withSelectable();

            if (treeItem.mightContainSubItems())
            {
                state = state.withExpandable();
                state = treeItem.isOpen() ? state.withExpanded() : state.withCollapsed();
            }

            return treeItem.isSelected() ? state.withSelected() : state;
        }

        class ItemCellInterface : public juce::AccessibilityCellInterface
        {
        public:
            explicit ItemCellInterface (ItemComponent& row)
                : itemComponent (row)
            {
            }

            int getDisclosureLevel() const override
            {
                auto& treeItem = itemComponent.getRepresentedItem();
                return treeItem.getOwnerView() != nullptr ? treeItem.getItemDepth() : 0;
            }

            // Gives one entry per direct sub-item, in order. A sub-item without a row component,
            // such as one scrolled far away, gets a null entry, so an index here still matches the
            // index among the sub-items. A closed item discloses nothing.
            std::vector<const juce::AccessibilityHandler*> getDisclosedRows() const override
            {
                const auto& treeItem = itemComponent.getRepresentedItem();
                const auto* tree = treeItem.getOwnerView();

                if (tree == nullptr || ! treeItem.isOpen())
                    return {};

                std::vector<const juce::AccessibilityHandler*> rows;

                for (int i = 0; i < treeItem.getNumSubItems(); ++i)
                {
                    auto* row = tree->getItemComponent (treeItem.getSubItem (i));
                    rows.push_back (row != nullptr ? row->getAccessibilityHandler() : nullptr);
                }

                return rows;
            }

            const juce::AccessibilityHandler* getTableHandler() const override
            {
                if (auto* tree = itemComponent.getRepresentedItem().getOwnerView())
                    return tree->getAccessibilityHandler();

                return nullptr;
            }

        private:
            ItemComponent& itemComponent;
        };

    private:
        static juce::AccessibilityActions makeActions (ItemComponent& row)
        {
            // Focus only scrolls the item into view; it leaves the selection alone.
            auto focus = [&row]
            {
                auto& treeItem = row.getRepresentedItem();

                if (auto* tree = treeItem.getOwnerView())
                    tree->scrollToKeepItemVisible (&treeItem);
            };

            // Press and showMenu skip the content's mouse handling and go straight to itemClicked,
            // so neither changes the selection by itself nor toggles the open state; the item
            // decides what a left or right click means.
            auto press = [&row]
            { row.getRepresentedItem().itemClicked (makeClick (row, juce::ModifierKeys::leftButtonModifier)); };
            auto showMenu = [&row]
            { row.getRepresentedItem().itemClicked (makeClick (row, juce::ModifierKeys::rightButtonModifier)); };

            // Captures a copy of focus, not a reference: the original is moved into the actions
            // below and is gone by the time this runs. An item about to be selected is scrolled
            // into view first; one being deselected is not.
            auto toggle = [&row, focus]
            {
                if (auto* handler = row.getAccessibilityHandler())
                {
                    const auto wasSelected = handler->getCurrentState().isSelected();

                    if (! wasSelected)
                        focus();

                    row.getRepresentedItem().setSelected (! wasSelected, true);
                }
            };

            return juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::focus, std::move (focus))
                .addAction (juce::AccessibilityActionType::press, std::move (press))
                .addAction (juce::AccessibilityActionType::showMenu, std::move (showMenu))
                .addAction (juce::AccessibilityActionType::toggle, std::move (toggle));
        }

        // Builds the event of a single click that was not dragged: press time and event time are
        // the same, the press position equals the current one and the click count is 1. The row
        // stands as both the event component and the original component.
        static juce::MouseEvent makeClick (ItemComponent& row, juce::ModifierKeys::Flags button)
        {
            const auto topLeft = row.getRepresentedItem().getItemPosition (false).toFloat().getTopLeft();
            const auto now = juce::Time::getCurrentTime();

            return { juce::Desktop::getInstance().getMainMouseSource(),
                     topLeft,
                     juce::ModifierKeys (button),
                     juce::MouseInputSource::defaultPressure,
                     juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation,
                     juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY,
                     &row,
                     &row,
                     now,
                     topLeft,
                     now,
                     1,
                     false };
        }

        ItemComponent& itemComponent;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemAccessibilityHandler)
    };

    // When the custom component has an accessibility handler of its own, the row steps aside, so
    // that clients do not meet the same item twice.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        if (customComponent != nullptr && customComponent->getAccessibilityHandler() != nullptr)
            return createIgnoredAccessibilityHandler (*this);

        return std::make_unique<ItemAccessibilityHandler> (*this);
    }

private:
    // A reference that cannot be reseated: a row serves one item for its whole life and has to be
    // destroyed before that item is.
    MTreeViewItem& item;
    std::unique_ptr<juce::Component> customComponent;
    bool mouseIsOverButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

//==============================================================================
/** The scrolled content: one row component per visible row, and the tree's mouse handling. */
class MTreeView::ContentComponent : public juce::Component,
                                    public juce::TooltipClient,
                                    public juce::AsyncUpdater
{
public:
    explicit ContentComponent (MTreeView& tree)
        : owner (tree)
    {
    }

    // A new size leads through handleAsyncUpdate to a recalculation, which may set the size again.
    // It settles by itself, because setting an unchanged size does not call resized.
    void resized() override { triggerAsyncUpdate(); }

    juce::String getTooltip() override
    {
        if (auto* row = getItemComponentAt (getMouseXYRelative()))
            return row->getRepresentedItem().getTooltip();

        return owner.getTooltip();
    }

    // Events come from the content itself and from the rows it listens to, each in the sender's
    // coordinates. They are converted here, so the handlers below can compare them directly with
    // row bounds and item positions.
    void mouseDown (const juce::MouseEvent& e) override { handleMouseDown (e.getEventRelativeTo (this)); }
    void mouseUp (const juce::MouseEvent& e) override { handleMouseUp (e.getEventRelativeTo (this)); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { handleDoubleClick (e.getEventRelativeTo (this)); }
    void mouseDrag (const juce::MouseEvent& e) override { handleDrag (e.getEventRelativeTo (this)); }
    void mouseMove (const juce::MouseEvent& e) override { updateItemUnderMouse (e.getEventRelativeTo (this)); }
    void mouseExit (const juce::MouseEvent& e) override { updateItemUnderMouse (e.getEventRelativeTo (this)); }

    //==============================================================================
    ItemComponent* getItemComponentAt (juce::Point<int> position) const
    {
        for (const auto& row : rows)
            if (row->getBounds().contains (position))
                return row.get();

        return nullptr;
    }

    // Compares addresses only and never looks into the item, so it also works for an item that is
    // being torn down, and a null item finds no row.
    ItemComponent* getComponentForItem (const MTreeViewItem* item) const
    {
        for (const auto& row : rows)
            if (&row->getRepresentedItem() == item)
                return row.get();

        return nullptr;
    }

    // Removes the row of an item that is about to go. The hover pointer is cleared and a drag from
    // this row loses its markers before the erase, since the erase destroys the row component that
    // both tests look at.
    void itemBeingDeleted (const MTreeViewItem* item)
    {
        const auto found = std::find_if (rows.begin(), rows.end(), [item] (const auto& row)
                                         { return &row->getRepresentedItem() == item; });

        if (found == rows.end())
            return;

        if (itemUnderMouse == found->get())
            itemUnderMouse = nullptr;

        if (isMouseDraggingIn (**found))
            owner.hideDragHighlight();

        rows.erase (found);
    }

    /** Keeps a row component for every visible row and drops the others. */
    void updateComponents()
    {
        // Holds plain addresses: moving a unique_ptr into the list changes the owner but not the
        // component's address, so the entries stay valid for the clean-up below.
        std::set<ItemComponent*> keep;

        for (auto* item : getAllVisibleItems())
        {
            // Reusing the component keeps its custom component and hover state through scrolling;
            // only rows that newly come near the visible area are built.
            if (auto* existing = getComponentForItem (item))
            {
                keep.insert (existing);
                continue;
            }

            auto row = std::make_unique<ItemComponent> (*item);
            addAndMakeVisible (*row);
            // The flag extends the listening to everything inside the row, so the item chooses
            // whether clicks on its custom component also act as clicks on the tree.
            row->addMouseListener (this, item->customComponentUsesTreeViewMouseHandler());
            keep.insert (row.get());
            rows.push_back (std::move (row));
        }

        // A row that a drag started from stays until the drag ends: the drag needs its source.
        rows.erase (std::remove_if (rows.begin(), rows.end(), [&] (const auto& row)
                                    { return keep.count (row.get()) == 0 && ! isMouseDraggingIn (*row); }),
                    rows.end());

        // Only the address is compared, which is fine even if the row was just destroyed. A row
        // kept merely for its drag is not in the set either, so it also stops being the hovered
        // one.
        if (itemUnderMouse != nullptr && keep.count (itemUnderMouse) == 0)
            itemUnderMouse = nullptr;

        // Positions are applied to old and new rows alike, because opening or closing an item
        // shifts the rows below it. The values come from the root's last updatePositions, which
        // therefore has to run before this.
        for (auto& row : rows)
        {
            auto& item = row->getRepresentedItem();
            row->setBounds (0, item.y, getWidth(), item.itemHeight);
        }
    }

    // Ends the lock that handleDrag took, so that dragging can scroll the viewport again. Calling
    // it without a lock does nothing.
    void releaseDragScrollLock() { viewportDragLock.reset(); }

private:
    /** Keeps the viewport from scrolling by dragging while a row is being dragged away. */
    struct ViewportDragLock
    {
        explicit ViewportDragLock (ItemComponent& row)
            : locked (&row)
        {
            row.setViewportIgnoreDragFlag (true);
        }

        ~ViewportDragLock()
        {
            if (locked != nullptr)
                locked->setViewportIgnoreDragFlag (false);
        }

        // The row can disappear while the lock is held, for instance when its item is deleted
        // during the drag; the pointer then turns null and the destructor leaves it alone.
        juce::Component::SafePointer<ItemComponent> locked;

        JUCE_DECLARE_NON_COPYABLE (ViewportDragLock)
    };

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }

    void handleAsyncUpdate() override { owner.updateVisibleItems(); }

    //==============================================================================
    void handleMouseDown (const juce::MouseEvent& e)
    {
        updateItemUnderMouse (e);

        // Reset before the enabled check, so nothing of the previous gesture survives. Dropping
        // the old lock here also matters for handleDrag: a lock replaced on the same row would
        // clear the flag that the new one had just set.
        dragStarted = false;
        viewportDragLock.reset();
        needSelectionOnMouseUp = false;

        if (! isEnabled())
            return;

        auto* row = getItemComponentAt (e.getPosition());

        if (row == nullptr)
            return;

        auto& item = row->getRepresentedItem();
        const auto position = item.getItemPosition (false);

        // With an indent of 20 and an item starting at x 40, a press from 20 to 39 toggles it and
        // one from 0 to 19 is ignored. With the buttons hidden, a press in this area falls through
        // and selects the row.
        if (e.x < position.getX() && owner.openCloseButtonsVisible)
        {
            // the open/close button is one indent wide; clicks further left do nothing
            if (e.x >= position.getX() - owner.getIndentSize())
                item.setOpen (! item.isOpen());

            return;
        }

        if (! owner.isMultiSelectEnabled())
            item.setSelected (true, true);
        else if (item.isSelected())
            needSelectionOnMouseUp = ! e.mods.isPopupMenu();
        else
            selectBasedOnModifiers (item, e.mods);

        // The item receives the position relative to its own top-left corner, not to the content.
        if (e.x >= position.getX())
            item.itemClicked (e.withNewPosition (e.position - position.getPosition().toFloat()));
    }

    void handleMouseUp (const juce::MouseEvent& e)
    {
        updateItemUnderMouse (e);

        // Finishes what the press put off, but only if the mouse did not drag. A plain click on
        // one of several selected items then narrows the selection to that item.
        if (isEnabled() && needSelectionOnMouseUp && e.mouseWasClicked())
            if (auto* row = getItemComponentAt (e.getPosition()))
                selectBasedOnModifiers (row->getRepresentedItem(), e.mods);
    }

    void handleDoubleClick (const juce::MouseEvent& e)
    {
        // JUCE reports the third click of a run as another double-click. Leaving it out keeps a
        // triple click from running the item's action twice.
        if (! isEnabled() || e.getNumberOfClicks() == 3)
            return;

        if (auto* row = getItemComponentAt (e.getPosition()))
        {
            auto& item = row->getRepresentedItem();
            const auto position = item.getItemPosition (false);

            if (e.x >= position.getX() || ! owner.openCloseButtonsVisible)
                item.itemDoubleClicked (e.withNewPosition (e.position - position.getPosition().toFloat()));
        }
    }

    // Starts at most one drag per press, once the pointer has moved at least 5 pixels. Popup-menu
    // presses never start one.
    void handleDrag (const juce::MouseEvent& e)
    {
        if (! isEnabled() || dragStarted || e.mouseWasClicked() || e.getDistanceFromDragStart() < 5 || e.mods.isPopupMenu())
            return;

        // Set before the checks that may still refuse the drag, so a press on empty space or on an
        // item that cannot be dragged is tried once and not again on every further movement.
        dragStarted = true;

        // Looks where the button went down, not where the pointer is now: after 5 pixels it may
        // already be over the neighbouring row.
        auto* row = getItemComponentAt (e.getMouseDownPosition());

        if (row == nullptr)
            return;

        auto& item = row->getRepresentedItem();
        auto position = item.getItemPosition (false);

        if (e.getMouseDownX() < position.getX())
            return;

        // A void or empty description is the item's way of saying that it cannot be dragged. Any
        // other value goes to the drop target as it is.
        const auto description = item.getDragSourceDescription();

        if (description.isVoid() || (description.isString() && description.toString().isEmpty()))
            return;

        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

        if (container == nullptr)
            return;

        position.setHeight (item.itemHeight);

        constexpr auto snapshotScale = 2.0f;
        // The snapshot has twice the row's scale, and ScaledImage is told the same factor, so it
        // gains detail without growing. At scale 1, a 100 by 20 row gives 200 by 40 pixels that
        // are shown as 100 by 20.
        auto image = createComponentSnapshot (position, true, getApproximateScaleFactorForComponent (row) * snapshotScale);
        image.multiplyAllAlphas (0.6f);

        // The offset runs from the pointer to the image's corner, so the image lies over the row
        // it was taken from. An item at (40, 60) with the pointer at (50, 65) gives (-10, -5).
        const auto imageOffset = position.getPosition() - e.getPosition();
        container->startDragging (description, &owner, juce::ScaledImage (image, snapshotScale), true, &imageOffset, &e.source);

        viewportDragLock = std::make_unique<ViewportDragLock> (*row);
    }

    // Tracks the row whose open/close button is under the pointer, which is not the same as the
    // row under the pointer: elsewhere in a row, or on an item without sub-items, the result is
    // null. Repaints happen only when that row changes.
    void updateItemUnderMouse (const juce::MouseEvent& e)
    {
        if (! owner.openCloseButtonsVisible)
            return;

        ItemComponent* overButton = nullptr;

        if (auto* row = getItemComponentAt (e.getPosition()))
        {
            auto& item = row->getRepresentedItem();

            if (item.mightContainSubItems())
            {
                const auto x = item.getItemPosition (false).getX();

                if (x - owner.getIndentSize() <= e.x && e.x < x)
                    overButton = row;
            }
        }

        if (itemUnderMouse == overButton)
            return;

        if (itemUnderMouse != nullptr)
            itemUnderMouse->setMouseIsOverButton (false);

        if (overButton != nullptr)
            overButton->setMouseIsOverButton (true);

        itemUnderMouse = overButton;
    }

    // Shift extends the selection, command toggles one item and a plain click selects the item
    // alone. Shift without an existing selection falls through to the other two cases.
    void selectBasedOnModifiers (MTreeViewItem& item, juce::ModifierKeys mods)
    {
        auto* firstSelected = owner.getSelectedItem (0);

        if (mods.isShiftDown() && firstSelected != nullptr)
        {
            auto* lastSelected = owner.getSelectedItem (owner.getNumSelectedItems() - 1);

            if (lastSelected == nullptr)
                return;

            auto start = firstSelected->getRowNumberInTree();
            auto end = lastSelected->getRowNumberInTree();

            if (start > end)
                std::swap (start, end);

            auto ours = item.getRowNumberInTree();
            // The range runs from the clicked row to one end of the selection. With rows 3 to 6
            // selected, a click on 9 picks end 6 and covers 6 to 9; a click on 1 picks end 3 and
            // covers 1 to 3. Nothing is deselected, so gaps in the old selection remain.
            auto otherEnd = ours < end ? start : end;

            if (ours > otherEnd)
                std::swap (ours, otherEnd);

            for (int row = ours; row <= otherEnd; ++row)
                if (auto* rowItem = owner.getItemOnRow (row))
                    rowItem->setSelected (true, false);

            return;
        }

        const auto command = mods.isCommandDown();
        // Without command this selects the item and clears the others. With command it flips only
        // this item and passes false, so that the others keep their state.
        item.setSelected (! command || ! item.isSelected(), ! command);
    }

    // True when a dragging mouse source is over the component or one of its children. The first
    // dragging source with a component under it decides; later sources are not asked.
    static bool isMouseDraggingIn (const juce::Component& component)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging())
                if (auto* underMouse = source.getComponentUnderMouse())
                    return &component == underMouse || component.isParentOf (underMouse);

        return false;
    }

    // Steps one row up or down and gives null at either end, or when the item is in no tree.
    MTreeViewItem* nextVisibleItem (MTreeViewItem* item, bool forwards) const
    {
        if (item == nullptr || item->getOwnerView() == nullptr)
            return nullptr;

        auto* next = owner.getItemOnRow (item->getRowNumberInTree() + (forwards ? 1 : -1));
        // With a hidden root, row 0 is its first sub-item, and getItemOnRow turns row -1 into the
        // root itself. Without this check, walking upwards would deliver the root as if it had a
        // row.
        return next == owner.rootItem && ! owner.rootItemVisible ? nullptr : next;
    }

    /** The items whose rows lie in the visible area, with two rows more on either side. */
    std::vector<MTreeViewItem*> getAllVisibleItems() const
    {
        if (owner.rootItem == nullptr)
            return {};

        // Scrolling moves the content up inside its parent, so its negated y is the first visible
        // line. Content at y -300 in a parent 200 high shows 300 to 500.
        const auto visibleTop = -getY();
        const auto visibleBottom = visibleTop + getParentHeight();

        auto* item = owner.rootItemVisible ? owner.rootItem : owner.rootItem->getSubItem (0);

        // Walks down from the first row, so the cost grows with the distance scrolled. A row that
        // ends exactly at the top edge counts as out of view.
        while (item != nullptr && item->y + item->itemHeight <= visibleTop)
            item = nextVisibleItem (item, true);

        std::vector<MTreeViewItem*> visible;

        auto addMargin = [&] (MTreeViewItem* from, bool forwards)
        {
            for (int n = 0; n < 2; ++n)
            {
                from = nextVisibleItem (from, forwards);

                if (from == nullptr)
                    return;

                visible.push_back (from);
            }
        };

        // Adds the rows above from the nearest upwards, so the result is not in tree order. That
        // does no harm, since updateComponents places each row by its item's y.
        addMargin (item, false);

        while (item != nullptr && item->y < visibleBottom)
        {
            visible.push_back (item);
            item = nextVisibleItem (item, true);
        }

        // The walk stopped at the first row wholly below the visible area. It is added here and
        // the margin then continues after it, so up to three rows follow the visible ones, against
        // two before them.
        if (item != nullptr)
            visible.push_back (item);

        addMargin (item, true);
        return visible;
    }

    MTreeView& owner;
    std::vector<std::unique_ptr<ItemComponent>> rows;
    // Points into rows without owning, so it has to be cleared whenever its row is destroyed.
    ItemComponent* itemUnderMouse = nullptr;
    std::unique_ptr<ViewportDragLock> viewportDragLock;
    bool dragStarted = false;
    bool needSelectionOnMouseUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};

//==============================================================================
/** The scrolling area; positions are recalculated in one go on the next message-loop turn. */
class MTreeView::MTreeViewport : public juce::Viewport,
                                 private juce::AsyncUpdater
{
public:
    explicit MTreeViewport (MTreeView& tree)
        : owner (tree)
    {
    }

    // Vertical scrolling matches the rows at once, so that they exist when the new area is
    // painted. A sideways move goes through the content's resized and recalculates later. Since
    // lastX starts at -1, the first call normally counts as sideways.
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override
    {
        const auto scrolledSideways = newVisibleArea.getX() != lastX;
        lastX = newVisibleArea.getX();
        updateComponents (scrolledSideways);

        structureChanged = true;
        triggerAsyncUpdate();
    }

    // The tree sees the key first. MTreeView::keyPressed accepts every key, so the viewport's own
    // key scrolling is reached only when there is no parent to ask.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (auto* tree = getParentComponent())
            if (tree->keyPressed (key))
                return true;

        return juce::Viewport::keyPressed (key);
    }

    // The cast holds because the tree's constructor installs a ContentComponent and nothing in
    // this code replaces it. The result is null until then.
    ContentComponent* getContentComponent() const noexcept
    {
        return static_cast<ContentComponent*> (getViewedComponent());
    }

    // With async false, positions, content size and row components are up to date on return. An
    // update that was already pending still arrives later, but finds the flag cleared and does not
    // recalculate again.
    void recalculatePositions (bool async)
    {
        needsRecalculating = true;

        if (async)
            triggerAsyncUpdate();
        else
            handleAsyncUpdate();
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }

    void handleAsyncUpdate() override
    {
        // Both flags are cleared before the work they stand for, so a request made during that
        // work is kept for the next turn.
        if (std::exchange (structureChanged, false))
            if (auto* handler = owner.getAccessibilityHandler())
                handler->notifyAccessibilityEvent (juce::AccessibilityEvent::structureChanged);

        if (! std::exchange (needsRecalculating, false))
            return;

        if (auto* root = owner.rootItem)
        {
            // A hidden root is placed just above the content, so its first sub-item starts at y 0.
            // With a root row of 24 and a total height of 240, startY is -24 and the content
            // becomes 216 high.
            const auto startY = owner.rootItemVisible ? 0 : -root->itemHeight;
            root->updatePositions (startY);
            getViewedComponent()->setSize (juce::jmax (getMaximumVisibleWidth(), root->totalWidth + 50), root->totalHeight + startY);
        }
        else
        {
            getViewedComponent()->setSize (0, 0);
        }

        // Comes last because the rows take their width from the content and their y from the
        // items, both of which were set just above.
        updateComponents (false);
    }

    void updateComponents (bool triggerResize)
    {
        if (auto* content = getContentComponent())
        {
            if (triggerResize)
                content->resized();
            else
                content->updateComponents();
        }

        repaint();
    }

    MTreeView& owner;
    int lastX = -1;
    bool structureChanged = false;
    bool needsRecalculating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MTreeViewport)
};

//==============================================================================
/** Where a drag would land: the target item, the index among its sub-items, and the point
    (relative to the tree's visible top-left) where the insert marker goes.
*/
struct MTreeView::InsertPoint
{
    // Starts from the pointer's position and the item under it. On return, item is the parent that
    // would receive the drop, or null where there is none, so callers have to check it before use.
    InsertPoint (MTreeView& view, const juce::StringArray& files, const SourceDetails& details)
        : position (details.localPosition)
        , item (view.getItemAt (details.localPosition.y))
    {
        if (item == nullptr)
        {
            // below the last row: the end of the root
            if (auto* root = view.getRootItem())
            {
                item = root;
                insertIndex = root->getNumSubItems();
                position = root->getItemPosition (true).getBottomLeft();
                position.x += view.getIndentSize();
            }

            return;
        }

        auto itemPosition = item->getItemPosition (true);
        // Assumes at first that the drop goes before the item under the pointer. The pointer's y
        // is saved because position.y now becomes the marker's, while position.x stays the
        // pointer's until the end, where the climb below needs it.
        insertIndex = item->getIndexInParent();
        const auto mouseY = position.y;
        position.y = itemPosition.getY();

        const auto height = itemPosition.getHeight();

        if (item->getNumSubItems() == 0 || ! item->isOpen())
        {
            const auto interested = files.size() > 0 ? item->isInterestedInFileDrag (files)
                                                     : item->isInterestedInDragSource (details);

            // the middle half of a closed or empty folder's row drops into that folder
            if (interested && mouseY > itemPosition.getY() + height / 4 && mouseY < itemPosition.getBottom() - height / 4)
            {
                insertIndex = 0;
                position.x = itemPosition.getX() + view.getIndentSize();
                position.y = itemPosition.getBottom();
                return;
            }
        }

        if (mouseY > itemPosition.getY() + height / 2)
        {
            position.y += item->itemHeight;

            // After the last sibling, the pointer's x tells which level is meant. If the last item
            // of a folder starts at 60 and the folder at 40, a pointer at 70 inserts after the
            // item, while one at 30 climbs to the folder and inserts after that. The climb stops
            // at the root's direct sub-items.
            while (item->isLastOfSiblings() && item->getParentItem() != nullptr
                   && item->getParentItem()->getParentItem() != nullptr)
            {
                if (position.x > itemPosition.getX())
                    break;

                item = item->getParentItem();
                itemPosition = item->getItemPosition (true);
                insertIndex = item->getIndexInParent();
            }

            ++insertIndex;
        }

        position.x = itemPosition.getX();
        // The root has no parent, so a pointer on a visible root's row can end with a null item:
        // handleDrag then shows no marker and handleDrop falls back to the root.
        item = item->getParentItem();
    }

    juce::Point<int> position;
    MTreeViewItem* item;
    int insertIndex = 0;
};

//==============================================================================
class MTreeView::InsertPointHighlight : public juce::Component
{
public:
    InsertPointHighlight()
    {
        setSize (100, 12);
        setAlwaysOnTop (true);
        // Lets the mouse through, so that the marker never becomes the component under the pointer
        // and takes the drag away from the tree.
        setInterceptsMouseClicks (false, false);
    }

    // Centres the marker's round end on the insert point and lets its line run to the given width.
    // With a height of 12, a width of 300 and a point at x 60, it starts at 54 and is 246 wide.
    // The stored item and index let handleDrag see whether the target has changed.
    void setTargetPosition (const InsertPoint& insertPoint, int width) noexcept
    {
        lastItem = insertPoint.item;
        lastIndex = insertPoint.insertIndex;
        const auto offset = getHeight() / 2;
        setBounds (insertPoint.position.x - offset, insertPoint.position.y - offset, width - (insertPoint.position.x - offset), getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        const auto h = (float) getHeight();
        juce::Path marker;
        marker.addEllipse (2.0f, 2.0f, h - 4.0f, h - 4.0f);
        marker.startNewSubPath (h - 2.0f, h / 2.0f);
        marker.lineTo ((float) getWidth(), h / 2.0f);

        g.setColour (findColour (MTreeView::dragAndDropIndicatorColourId, true));
        g.strokePath (marker, juce::PathStrokeType (2.0f));
    }

    MTreeViewItem* lastItem = nullptr;
    int lastIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (InsertPointHighlight)
};

// Outlines the row of the item that would receive the drop, while the insert marker shows the
// place among its sub-items. The two are created and removed together.
class MTreeView::TargetGroupHighlight : public juce::Component
{
public:
    TargetGroupHighlight()
    {
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (false, false);
    }

    void setTargetPosition (const MTreeViewItem& item) noexcept
    {
        setBounds (item.getItemPosition (true).withHeight (item.itemHeight));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (findColour (MTreeView::dragAndDropIndicatorColourId, true));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 3.0f, 2.0f);
    }

private:
    JUCE_DECLARE_NON_COPYABLE (TargetGroupHighlight)
};

//==============================================================================
MTreeView::MTreeView (const juce::String& name)
    : juce::Component (name)
{
    viewport = std::make_unique<MTreeViewport> (*this);
    addAndMakeVisible (*viewport);
    // The viewport takes ownership of the content and deletes it, so no pointer to it is kept
    // here.
    viewport->setViewedComponent (new ContentComponent (*this));

    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
}

// Detaches the root before anything is taken down, so its items do not keep pointing to a dead
// tree. The root itself is left to its owner.
MTreeView::~MTreeView()
{
    if (rootItem != nullptr)
        rootItem->setOwnerView (nullptr);

    dragInsertPointHighlight.reset();
    dragTargetGroupHighlight.reset();
    viewport.reset();
}

MTreeView::ContentComponent* MTreeView::getContentComponent() const noexcept
{
    // The viewport pointer is already null while the viewport is being destroyed, so calls that
    // arrive during the destructor get null instead of a half-destroyed content.
    return viewport != nullptr ? viewport->getContentComponent() : nullptr;
}

juce::Viewport* MTreeView::getViewport() const noexcept
{
    return viewport.get();
}

// An item can be the root of one tree at a time: a tree that still has the new root lets go of it
// first. The old root is detached but not deleted.
void MTreeView::setRootItem (MTreeViewItem* newRootItem)
{
    if (rootItem == newRootItem)
        return;

    if (newRootItem != nullptr && newRootItem->ownerView != nullptr)
        newRootItem->ownerView->setRootItem (nullptr);

    if (rootItem != nullptr)
        rootItem->setOwnerView (nullptr);

    rootItem = newRootItem;

    if (newRootItem != nullptr)
        newRootItem->setOwnerView (this);

    // A hidden root is opened whatever the default is, because while it is closed none of its
    // sub-items would have a row.
    if (rootItem != nullptr && (defaultOpenness || ! rootItemVisible))
    {
        // closing first makes the root list its sub-items anew
        rootItem->setOpen (false);
        rootItem->setOpen (true);
    }

    // Recalculates at once, so the rows of the old root are gone on return, apart from one that a
    // drag is still coming from. With a null root the content shrinks to nothing.
    viewport->recalculatePositions (false);
}

void MTreeView::setRootItemVisible (bool shouldBeVisible)
{
    rootItemVisible = shouldBeVisible;

    if (rootItem != nullptr && (defaultOpenness || ! rootItemVisible))
    {
        rootItem->setOpen (false);
        rootItem->setOpen (true);
    }

    updateVisibleItems();
}

void MTreeView::setDefaultOpenness (bool isOpenByDefault)
{
    if (defaultOpenness != isOpenByDefault)
    {
        defaultOpenness = isOpenByDefault;
        updateVisibleItems();
    }
}

void MTreeView::setOpenCloseButtonsVisible (bool shouldBeVisible)
{
    if (openCloseButtonsVisible != shouldBeVisible)
    {
        openCloseButtonsVisible = shouldBeVisible;
        updateVisibleItems();
    }
}

void MTreeView::setIndentSize (int newIndentSize)
{
    if (indentSize != newIndentSize)
    {
        indentSize = newIndentSize;
        resized();
    }
}

//==============================================================================
void MTreeView::clearSelectedItems()
{
    if (rootItem != nullptr)
        rootItem->deselectAllRecursively (nullptr);
}

int MTreeView::getNumSelectedItems (int maximumDepthToSearchTo) const noexcept
{
    return rootItem != nullptr ? rootItem->countSelectedItemsRecursively (maximumDepthToSearchTo) : 0;
}

MTreeViewItem* MTreeView::getSelectedItem (int index) const noexcept
{
    return rootItem != nullptr ? rootItem->getSelectedItemWithIndex (index) : nullptr;
}

// A hidden root still counts as a row within the item's own numbering, so it is taken off here. No
// root gives 0.
int MTreeView::getNumRowsInTree() const
{
    return rootItem != nullptr ? rootItem->getNumRows() - (rootItemVisible ? 0 : 1) : 0;
}

// Rows count from the first one shown. With a hidden root, row 0 is the item that the root numbers
// 1, and -1 reaches the root itself; with a visible root, negative rows give null.
MTreeViewItem* MTreeView::getItemOnRow (int index) const
{
    if (! rootItemVisible)
        ++index;

    return rootItem != nullptr && index >= 0 ? rootItem->getItemOnRow (index) : nullptr;
}

// Takes a y relative to the tree, not to the scrolled content. Only items that have a row
// component are found, which covers the visible area. Rows span the whole content width, so x 0
// serves for any indent.
MTreeViewItem* MTreeView::getItemAt (int yInTree) const noexcept
{
    if (auto* content = getContentComponent())
        if (auto* row = content->getItemComponentAt (content->getLocalPoint (this, juce::Point<int> (0, yInTree))))
            return &row->getRepresentedItem();

    return nullptr;
}

juce::Component* MTreeView::getItemComponent (const MTreeViewItem* item) const
{
    auto* content = getContentComponent();
    return content != nullptr ? content->getComponentForItem (item) : nullptr;
}

void MTreeView::itemBeingDeleted (const MTreeViewItem* item)
{
    if (auto* content = getContentComponent())
        content->itemBeingDeleted (item);
}

//==============================================================================
void MTreeView::moveSelectedRow (int delta)
{
    const auto numRows = getNumRowsInTree();

    if (numRows <= 0)
        return;

    auto row = 0;

    if (auto* firstSelected = getSelectedItem (0))
        row = firstSelected->getRowNumberInTree();

    row = juce::jlimit (0, numRows - 1, row + delta);

    for (;;)
    {
        auto* item = getItemOnRow (row);

        if (item == nullptr)
            return;

        if (! item->canBeSelected())
        {
            // skip rows that cannot be selected, in the direction of the move
            const auto next = juce::jlimit (0, numRows - 1, row + (delta < 0 ? -1 : 1));

            // The end of the list was reached without a selectable row, so the selection stays as
            // it was. This also ends the loop.
            if (next == row)
                return;

            row = next;
            continue;
        }

        item->setSelected (true, true);
        scrollToKeepItemVisible (item);
        return;
    }
}

// A page is the tree's height less one row, so one row of context remains. With a height of 200
// and rows of 20, one page from y 100 aims at y 280. Without a selection nothing happens.
void MTreeView::moveByPages (int numPages)
{
    auto* current = getSelectedItem (0);

    if (current == nullptr)
        return;

    const auto position = current->getItemPosition (false);
    const auto targetY = position.getY() + numPages * (getHeight() - position.getHeight());
    auto currentRow = current->getRowNumberInTree();

    for (;;)
    {
        // Advances by numPages rows at a time until the target is reached or passed, which also
        // copes with rows of different heights. If the row stops changing, the end of the tree was
        // reached and the loop ends.
        moveSelectedRow (numPages);
        current = getSelectedItem (0);

        if (current == nullptr)
            return;

        const auto y = current->getItemPosition (false).getY();

        if ((numPages < 0 && y <= targetY) || (numPages > 0 && y >= targetY))
            return;

        const auto newRow = current->getRowNumberInTree();

        if (newRow == currentRow)
            return;

        currentRow = newRow;
    }
}

bool MTreeView::toggleOpenSelectedItem()
{
    if (auto* firstSelected = getSelectedItem (0))
    {
        if (firstSelected->mightContainSubItems())
        {
            firstSelected->setOpen (! firstSelected->isOpen());
            return true;
        }
    }

    return false;
}

// Scrolls by the least amount that shows the row. Items of another tree, or of none, are ignored.
void MTreeView::scrollToKeepItemVisible (const MTreeViewItem* item)
{
    if (item == nullptr || item->ownerView != this)
        return;

    // The tree's height is about to change, so scrolling now would aim at the wrong view. The item
    // is kept for the callback of resizeParentSoon; if several are asked for meanwhile, the last
    // one wins.
    if (parentResizePending)
    {
        itemToKeepVisible = const_cast<MTreeViewItem*> (item);
        return;
    }

    // the positions now, not on the next turn of the message loop
    viewport->recalculatePositions (false);

    // An item inside a closed parent has no row of its own, so the scroll goes to the ancestor
    // that stands for it.
    item = item->getDeepestOpenParentItem();

    const auto top = item->y;
    const auto viewTop = viewport->getViewPositionY();

    // A row above the view is put at its top, one below at its bottom. With a view 200 high at
    // 100, a row at 290 that is 20 high ends at 310, so the view moves to 110.
    if (top < viewTop)
        viewport->setViewPosition (viewport->getViewPositionX(), top);
    else if (top + item->itemHeight > viewTop + viewport->getViewHeight())
        viewport->setViewPosition (viewport->getViewPositionX(), top + item->itemHeight - viewport->getViewHeight());
}

// The usual request after a change: several calls before the next message-loop turn lead to a
// single recalculation.
void MTreeView::updateVisibleItems()
{
    if (viewport != nullptr)
        viewport->recalculatePositions (true);
}

// Lets the parent lay itself out again on a later message-loop turn. The flag merges repeated
// calls into one; without a parent it is not set, so a later call still works.
void MTreeView::resizeParentSoon()
{
    if (getParentComponent() == nullptr || std::exchange (parentResizePending, true))
        return;

    juce::MessageManager::callAsync ([safeTree = juce::Component::SafePointer<MTreeView> (this)]
                                     {
                                         if (safeTree == nullptr)
                                             return;

                                         // Cleared before the parent's resized, so that a request
                                         // made during the layout is scheduled anew, and so that
                                         // the scroll at the end is carried out instead of being
                                         // put off again.
                                         safeTree->parentResizePending = false;

                                         if (auto* parent = safeTree->getParentComponent())
                                             parent->resized();

                                         // Checked a second time because the parent's resized may
                                         // have deleted the tree.
                                         if (safeTree != nullptr)
                                             safeTree->scrollToKeepItemVisible (std::exchange (safeTree->itemToKeepVisible, nullptr).getComponent()); });
}

//==============================================================================
void MTreeView::paint (juce::Graphics& g)
{
    // opaque very dark grey, whatever the background colour says
    g.setColour (juce::Colour (0xff000000));
    g.fillAll();
    // Half-transparent grey over solid black: 85 times 128/255 gives about 43 for each channel.
    g.setColour (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x80));
    g.fillAll();
}

void MTreeView::paintOverChildren (juce::Graphics& g)
{
    // the right edge falls outside: the list beside the tree closes the frame
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x80));
    // A tree 200 wide gets a frame 220 wide, so the right side is clipped away.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth() * 1.1f, (float) getHeight()), 1.0f);
}

void MTreeView::resized()
{
    viewport->setBounds (getLocalBounds());
    updateVisibleItems();
}

bool MTreeView::keyPressed (const juce::KeyPress& key)
{
    // every key stops here: what a key does is the owner's business
    if (keyCallback)
        keyCallback (key);

    return true;
}

void MTreeView::colourChanged()
{
    // Opacity follows the background colour, although paint covers the whole area either way. With
    // a translucent background, JUCE merely paints what lies behind the tree as well.
    setOpaque (findColour (backgroundColourId).isOpaque());
    repaint();
}

void MTreeView::enablementChanged()
{
    repaint();
}

//==============================================================================
juce::Component* MTreeView::getInsertPointMarker() const noexcept
{
    return dragInsertPointHighlight.get();
}

juce::Component* MTreeView::getTargetGroupMarker() const noexcept
{
    return dragTargetGroupHighlight.get();
}

// Expects an insert point with an item, which handleDrag has checked. One marker being null means
// both are, since they are made and removed as a pair.
void MTreeView::showDragHighlight (const InsertPoint& insertPoint) noexcept
{
    // Repeats the drag messages every 100 ms even while the pointer rests, so that holding it near
    // an edge keeps the tree scrolling.
    beginDragAutoRepeat (100);

    if (dragInsertPointHighlight == nullptr)
    {
        dragInsertPointHighlight = std::make_unique<InsertPointHighlight>();
        dragTargetGroupHighlight = std::make_unique<TargetGroupHighlight>();
        addAndMakeVisible (*dragInsertPointHighlight);
        addAndMakeVisible (*dragTargetGroupHighlight);
    }

    dragInsertPointHighlight->setTargetPosition (insertPoint, viewport->getViewWidth());
    dragTargetGroupHighlight->setTargetPosition (*insertPoint.item);
}

void MTreeView::hideDragHighlight() noexcept
{
    dragInsertPointHighlight.reset();
    dragTargetGroupHighlight.reset();
}

// Serves both kinds of drag: a non-empty file list means files from outside, an empty one an item
// described by details.
void MTreeView::handleDrag (const juce::StringArray& files, const SourceDetails& details)
{
    // Scrolls before the insert point is worked out, because scrolling moves the rows under the
    // pointer.
    const auto scrolled = viewport->autoScroll (details.localPosition.x, details.localPosition.y, 20, 10);
    const InsertPoint insertPoint (*this, files, details);

    if (insertPoint.item == nullptr)
    {
        hideDragHighlight();
        return;
    }

    // The item is asked again only if the target changed, the view scrolled or no marker is
    // showing, and not for every small movement over the same target.
    if (scrolled || dragInsertPointHighlight == nullptr || dragInsertPointHighlight->lastItem != insertPoint.item
        || dragInsertPointHighlight->lastIndex != insertPoint.insertIndex)
    {
        const auto interested = files.size() > 0 ? insertPoint.item->isInterestedInFileDrag (files)
                                                 : insertPoint.item->isInterestedInDragSource (details);

        if (interested)
            showDragHighlight (insertPoint);
        else
            hideDragHighlight();
    }
}

void MTreeView::handleDrop (const juce::StringArray& files, const SourceDetails& details)
{
    hideDragHighlight();

    // Worked out afresh from the drop position instead of reusing the last marker. Interest is
    // asked again too, so a drop reaches only an item that accepts it at this moment.
    InsertPoint insertPoint (*this, files, details);

    if (insertPoint.item == nullptr)
        insertPoint.item = rootItem;

    if (insertPoint.item == nullptr)
        return;

    if (files.size() > 0)
    {
        if (insertPoint.item->isInterestedInFileDrag (files))
            insertPoint.item->filesDropped (files, insertPoint.insertIndex);
    }
    else if (insertPoint.item->isInterestedInDragSource (details))
    {
        insertPoint.item->itemDropped (details, insertPoint.insertIndex);
    }
}

// The tree accepts every drag, because which item is meant is known only once there is a position;
// the items then accept or refuse in handleDrag and handleDrop.
bool MTreeView::isInterestedInFileDrag (const juce::StringArray&) { return true; }
void MTreeView::fileDragEnter (const juce::StringArray& files, int x, int y) { fileDragMove (files, x, y); }
// Wraps the file position in details with an empty description, so that files and items share the
// same path.
void MTreeView::fileDragMove (const juce::StringArray& files, int x, int y) { handleDrag (files, SourceDetails ({}, this, { x, y })); }
void MTreeView::fileDragExit (const juce::StringArray&) { hideDragHighlight(); }
void MTreeView::filesDropped (const juce::StringArray& files, int x, int y) { handleDrop (files, SourceDetails ({}, this, { x, y })); }

bool MTreeView::isInterestedInDragSource (const SourceDetails&) { return true; }
void MTreeView::itemDragEnter (const SourceDetails& details) { itemDragMove (details); }
void MTreeView::itemDragMove (const SourceDetails& details) { handleDrag ({}, details); }
void MTreeView::itemDragExit (const SourceDetails&) { hideDragHighlight(); }
void MTreeView::itemDropped (const SourceDetails& details) { handleDrop ({}, details); }

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> MTreeView::createAccessibilityHandler()
{
    class TableInterface : public juce::AccessibilityTableInterface
    {
    public:
        explicit TableInterface (MTreeView& treeToDescribe)
            : tree (treeToDescribe)
        {
        }

        int getNumRows() const override { return tree.getNumRowsInTree(); }
        int getNumColumns() const override { return 1; }
        const juce::AccessibilityHandler* getHeaderHandler() const override { return nullptr; }
        const juce::AccessibilityHandler* getCellHandler (int, int) const override { return nullptr; }

        // A row scrolled far out of view has no component and so gives null, although getNumRows
        // counts it.
        const juce::AccessibilityHandler* getRowHandler (int row) const override
        {
            if (auto* component = tree.getItemComponent (tree.getItemOnRow (row)))
                return component->getAccessibilityHandler();

            return nullptr;
        }

        // Gives no span when the handler belongs to no row of this tree or the item reports row
        // -1.
        juce::Optional<Span> getRowSpan (const juce::AccessibilityHandler& handler) const override
        {
            const auto* item = itemOf (handler);

            if (item == nullptr)
                return juce::nullopt;

            const auto row = item->getRowNumberInTree();
            return row != -1 ? juce::makeOptional (Span { row, 1 }) : juce::nullopt;
        }

        juce::Optional<Span> getColumnSpan (const juce::AccessibilityHandler&) const override
        {
            return Span { 0, 1 };
        }

        void showCell (const juce::AccessibilityHandler& handler) const override
        {
            tree.scrollToKeepItemVisible (itemOf (handler));
        }

    private:
        // Climbs from the handler's component to the row that contains it, so a handler of a
        // custom component inside a row also finds its item. The climb ends at the tree, which
        // itself stands for no item.
        const MTreeViewItem* itemOf (const juce::AccessibilityHandler& handler) const
        {
            for (auto* component = &handler.getComponent(); component != nullptr && component != &tree;
                 component = component->getParentComponent())
                if (auto* row = dynamic_cast<const ItemComponent*> (component))
                    return &row->getRepresentedItem();

            return nullptr;
        }

        MTreeView& tree;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableInterface)
    };

    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         juce::AccessibilityRole::tree,
                                                         juce::AccessibilityActions {},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<TableInterface> (*this) });
}
