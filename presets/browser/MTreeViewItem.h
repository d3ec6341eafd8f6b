#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MTreeView;

/** One folder of the preset hierarchy as a row of the folder tree. Follows the design of
    juce::TreeViewItem (openness, selection, positions, openness state), but is a component
    of its own that is never shown itself: the tree's row components draw it. An item lists
    its sub-folders as sub-items when it opens and owns them.
*/
class MTreeViewItem : public juce::Component
{
public:
    //==============================================================================
    MTreeViewItem (const juce::File& folder, std::function<void (const juce::File&)> onFolderSelected);
    ~MTreeViewItem() override;

    const juce::File& getFolder() const noexcept { return folder; }

    //==============================================================================
    /** Whether the row gets an open/close button: the folder has a visible sub-folder. */
    virtual bool mightContainSubItems();

    /** The identity used in openness states: the folder's full path. */
    virtual juce::String getUniqueName() const;

    /** Opening lists the folder's sub-folders anew; closing keeps the sub-items. */
    virtual void itemOpennessChanged (bool isNowOpen);

    virtual int getItemWidth() const { return itemWidth; }
    virtual bool canBeSelected() const { return true; }
    virtual std::unique_ptr<juce::Component> createItemComponent() { return nullptr; }

    /** Draws the row's content; the origin is at the item's indent. */
    virtual void paintItem (juce::Graphics&, int width, int height);
    virtual void paintOpenCloseButton (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour, bool isMouseOver);
    virtual void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>& line);
    virtual void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>& line);
    virtual bool customComponentUsesTreeViewMouseHandler() const { return false; }
    virtual void itemClicked (const juce::MouseEvent&);
    virtual void itemDoubleClicked (const juce::MouseEvent&);
    virtual void itemSelectionChanged (bool isNowSelected);
    virtual void ownerViewChanged (MTreeView*) {}
    virtual juce::String getTooltip() { return {}; }
    virtual juce::String getAccessibilityName();

    //==============================================================================
    // Drag and drop: the row as drag source ("dir" descriptions) and as drop target.
    virtual juce::var getDragSourceDescription();
    virtual bool isInterestedInFileDrag (const juce::StringArray& files);
    virtual void filesDropped (const juce::StringArray& files, int insertIndex);
    virtual bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&);
    virtual void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex);

    //==============================================================================
    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept;
    void setSelected (bool shouldBeSelected, bool deselectOtherItemsFirst, juce::NotificationType = juce::sendNotification);
    bool isSelected() const noexcept { return selected; }
    void deselectAllRecursively (MTreeViewItem* itemToIgnore);

    void addSubItem (MTreeViewItem* newItem, int insertPosition = -1);
    void removeSubItem (int index, bool deleteItem = true);
    void clearSubItems();
    MTreeViewItem* getSubItem (int index) const noexcept { return subItems[index]; }
    int getNumSubItems() const noexcept { return subItems.size(); }
    MTreeViewItem* getParentItem() const noexcept { return parentItem; }

    /** Puts the sub-items into the given order (a permutation of the current sub-items). */
    void reorderSubItems (const std::vector<MTreeViewItem*>& order);

    MTreeView* getOwnerView() const noexcept { return ownerView; }
    void setOwnerView (MTreeView* newOwner) noexcept;

    juce::Rectangle<int> getItemPosition (bool relativeToTreeViewTopLeft) const noexcept;
    int getIndentX() const noexcept;
    int getRowNumberInTree() const noexcept;
    int getIndexInParent() const noexcept;
    bool isLastOfSiblings() const noexcept;
    bool isFullyOpen() const noexcept;
    bool areAllParentsOpen() const noexcept;
    MTreeViewItem* getSelectedItemWithIndex (int index) noexcept;
    int countSelectedItemsRecursively (int depth) const noexcept;
    int getNumRows() const noexcept;
    MTreeViewItem* getItemOnRow (int index) noexcept;
    MTreeViewItem* getTopLevelItem() noexcept;
    const MTreeViewItem* getDeepestOpenParentItem() const noexcept;

    /** The number of rows above this one's level: -1 for a hidden root, 0 for its children. */
    int getItemDepth() const noexcept;

    void treeHasChanged() const noexcept;
    void repaintItem() const;
    void updatePositions (int newY);

    /** The openness of this item and the items below it, in the framework's format; none
        when nothing differs from the tree's default openness.
    */
    std::unique_ptr<juce::XmlElement> getOpennessState() const;
    void restoreOpennessState (const juce::XmlElement&);

    /** Captures an item's openness state and restores it when it goes out of scope. */
    class OpennessRestorer
    {
    public:
        explicit OpennessRestorer (MTreeViewItem&);
        ~OpennessRestorer();

    private:
        MTreeViewItem& item;
        std::unique_ptr<juce::XmlElement> oldOpenness;

        JUCE_DECLARE_NON_COPYABLE (OpennessRestorer)
    };

    /** Paints the whole row: background, content and open/close button. */
    void draw (juce::Graphics& g, int width, bool isMouseOverButton);

    //==============================================================================
    /** Row height in pixels and row width from the item's indent; the owner sets them. */
    int itemHeight = 20;
    int itemWidth = 50;

protected:
    const juce::File folder;
    std::function<void (const juce::File&)> onFolderSelected;

private:
    friend class MTreeView;

    enum class Openness
    {
        opennessDefault,
        opennessClosed,
        opennessOpen
    };

    void setOpenness (Openness);
    void restoreToDefaultOpenness();
    std::unique_ptr<juce::XmlElement> createOpennessState() const;
    bool removeSubItemFromList (int index, bool deleteItem);

    MTreeView* ownerView = nullptr;
    MTreeViewItem* parentItem = nullptr;
    juce::OwnedArray<MTreeViewItem> subItems;
    Openness openness = Openness::opennessDefault;
    int y = 0;
    int totalHeight = 0;
    int totalWidth = 0;
    int uid;
    bool selected = false;
    bool redrawNeeded = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MTreeViewItem)
};
