#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class MTreeViewItem;

/** The folder tree of the preset browser. Follows the design of juce::TreeView (a viewport
    of row components over an item tree it does not own, mouse selection, drag-and-drop target
    logic with its insert markers, accessibility as a table of rows), but works on
    MTreeViewItem, hands every key press to its owner's keyCallback, paints its own dark
    background and frame, and takes indent and row heights from its own fields.
*/
class MTreeView : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::FileDragAndDropTarget,
                  public juce::DragAndDropTarget
{
public:
    //==============================================================================
    explicit MTreeView (const juce::String& componentName = {});
    ~MTreeView() override;

    /** Receives every key press of the tree; the tree has no keyboard navigation of its own. */
    std::function<bool (const juce::KeyPress&)> keyCallback;

    //==============================================================================
    /** Shows an item tree; the tree stays owned by the caller, which deletes it after detaching it. */
    void setRootItem (MTreeViewItem* newRootItem);
    MTreeViewItem* getRootItem() const noexcept { return rootItem; }

    void setRootItemVisible (bool shouldBeVisible);
    bool isRootItemVisible() const noexcept { return rootItemVisible; }

    void setDefaultOpenness (bool isOpenByDefault);
    bool areItemsOpenByDefault() const noexcept { return defaultOpenness; }

    void setMultiSelectEnabled (bool canMultiSelect) { multiSelectEnabled = canMultiSelect; }
    bool isMultiSelectEnabled() const noexcept { return multiSelectEnabled; }

    void setOpenCloseButtonsVisible (bool shouldBeVisible);
    bool areOpenCloseButtonsVisible() const noexcept { return openCloseButtonsVisible; }

    /** Pixels per tree level; a negative size stands for 8. */
    void setIndentSize (int newIndentSize);
    int getIndentSize() const noexcept { return indentSize >= 0 ? indentSize : 8; }

    //==============================================================================
    void clearSelectedItems();
    int getNumSelectedItems (int maximumDepthToSearchTo = -1) const noexcept;
    MTreeViewItem* getSelectedItem (int index) const noexcept;

    /** The visible rows: the root's rows, less the root's own when it is hidden. */
    int getNumRowsInTree() const;
    MTreeViewItem* getItemOnRow (int index) const;

    /** The item of the row at a y position relative to the tree's top. */
    MTreeViewItem* getItemAt (int yInTree) const noexcept;

    /** The row component that shows an item, or nullptr while the item has no visible row. */
    juce::Component* getItemComponent (const MTreeViewItem* item) const;

    juce::Viewport* getViewport() const noexcept;

    //==============================================================================
    /** Moves the selection by delta rows, clamped to the first and last row. */
    void moveSelectedRow (int delta);

    /** Moves the selection by pages of the tree's height, as the framework's tree does. */
    void moveByPages (int numPages);

    /** Opens or closes the first selected item when it can hold sub-items; false otherwise. */
    bool toggleOpenSelectedItem();

    /** Scrolls so that the item's row is in view. While the parent is about to give the rows
        their sizes, the scroll waits for that: positions taken before would be stale.
    */
    void scrollToKeepItemVisible (const MTreeViewItem* item);

    /** Lays the rows out again on the next message-loop turn. */
    void updateVisibleItems();

    /** Lets the parent lay the tree out again (row sizes) on the next message-loop turn; any
        number of calls before then give one layout.
    */
    void resizeParentSoon();

    //==============================================================================
    enum ColourIds
    {
        backgroundColourId = 0x1000500,
        linesColourId = 0x1000501,
        dragAndDropIndicatorColourId = 0x1000502,
        selectedItemBackgroundColourId = 0x1000503,
        oddItemsColourId = 0x1000504,
        evenItemsColourId = 0x1000505
    };

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void colourChanged() override;
    void enablementChanged() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The drop markers, for a look at where a drop would land; nullptr while none shows. */
    juce::Component* getInsertPointMarker() const noexcept;
    juce::Component* getTargetGroupMarker() const noexcept;

private:
    //==============================================================================
    class ContentComponent;
    class MTreeViewport;
    class ItemComponent;
    class InsertPointHighlight;
    class TargetGroupHighlight;
    struct InsertPoint;

    friend class MTreeViewItem;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    ContentComponent* getContentComponent() const noexcept;
    void showDragHighlight (const InsertPoint&) noexcept;
    void hideDragHighlight() noexcept;
    void handleDrag (const juce::StringArray& files, const SourceDetails&);
    void handleDrop (const juce::StringArray& files, const SourceDetails&);
    void itemBeingDeleted (const MTreeViewItem*);

    std::unique_ptr<MTreeViewport> viewport;
    MTreeViewItem* rootItem = nullptr;
    std::unique_ptr<InsertPointHighlight> dragInsertPointHighlight;
    std::unique_ptr<TargetGroupHighlight> dragTargetGroupHighlight;
    int indentSize = -1;
    bool defaultOpenness = false;
    bool rootItemVisible = true;
    bool multiSelectEnabled = false;
    bool openCloseButtonsVisible = true;
    bool parentResizePending = false;
    juce::Component::SafePointer<MTreeViewItem> itemToKeepVisible;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MTreeView)
};
