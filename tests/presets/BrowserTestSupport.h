#pragma once

#include "presets/browser/FavoritesTreeItem.h"
#include "presets/browser/MTreeView.h"
#include "presets/browser/SuperRootItem.h"

/** Helpers for the preset browser tests: real folders and preset files in the temporary
    documents folder, the message loop, and the alert windows the browser shows.
*/
namespace BrowserTest
{
/** Runs the message loop until nothing is left to do (bounded). */
void pumpMessages();

/** Runs the message loop until the condition holds or two seconds have passed; the condition's last answer. */
bool runUntil (std::function<bool()> condition);

/** The open alert windows as "title. message", oldest first. */
juce::StringArray alertTexts();

/** Closes every open alert window. */
void closeAlerts();

/** Creates each relative folder path below the base. */
void makeFolders (const juce::File& base, const juce::StringArray& relativePaths);

/** Writes a small preset file (the content is only bytes to compare) and returns it. */
juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& content = "preset");

/** Sub-folder names of an item, in row order. */
juce::StringArray subItemNames (const MTreeViewItem& item);

//==============================================================================
/** The preset browser's tree as the preset manager builds it: an invisible root holding the
    favourites node and the preset folder's item, every folder open by default, inside a panel
    that runs drags. Records every folder passed to onFolderSelected.
*/
class TreeFixture : public juce::Component,
                    public juce::DragAndDropContainer
{
public:
    explicit TreeFixture (const juce::File& presetRoot, int width = 300, int height = 400);
    ~TreeFixture() override;

    /** Throws the items away and builds them again from the disk. */
    void rebuild();

    /** The row component's centre of an item, in the fixture's coordinates. */
    juce::Point<float> rowCentre (const MTreeViewItem& item);

    /** A point on an item's row a given fraction of the row's height from its top, at its label. */
    juce::Point<float> rowPoint (const MTreeViewItem& item, float fractionOfHeight);

    /** The same for a row of any tree, in the coordinates of the tree's top-level component. */
    static juce::Point<float> rowCentreIn (MTreeView& tree, const MTreeViewItem& item);

    /** The item of a folder below the preset folder, or nullptr. */
    MTreeViewItem* itemFor (const juce::File& folder);

    void resized() override;

    juce::File root;
    MTreeView tree;
    std::unique_ptr<SuperRootItem> superRoot;
    FavoritesTreeItem* favourites = nullptr;
    MTreeViewItem* rootFolder = nullptr;
    juce::Array<juce::File> selectedFolders;
    int resizedCalls = 0;
};
} // namespace BrowserTest

namespace BrowserTest
{
/** Drag details as the browser's drags carry them. */
juce::DragAndDropTarget::SourceDetails filesDrag (const juce::Array<juce::File>& files, juce::Component* source);
juce::DragAndDropTarget::SourceDetails dirDrag (const juce::File& folder, juce::Component* source);

/** Holds Shift down, as the framework last saw the keys, for as long as it lives. */
struct ShiftHeld
{
    ShiftHeld();
    ~ShiftHeld();
};
} // namespace BrowserTest
