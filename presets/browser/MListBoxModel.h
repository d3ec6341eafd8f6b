#pragma once

#include "presets/browser/FavouritesStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The rows of the preset list: the presets of one folder (Default first, then by name) or the
    favourite presets. Paints each row with its favourite star and name, turns a click on the
    star into a favourite toggle, reports other clicks to the owner and describes dragged rows.
    Folders are listed, never read: a row's file is only opened when the owner loads it.
    Message thread only.
*/
class MListBoxModel : public juce::ListBoxModel
{
public:
    MListBoxModel() = default;
    ~MListBoxModel() override;

    //==============================================================================
    std::function<void (const juce::File&)> onFileDoubleClicked;
    std::function<void (const juce::File&)> onFileClicked;

    //==============================================================================
    /** Lists the presets of a folder; a missing folder gives an empty list. */
    void rebuildFileList (const juce::File& folderToList);

    /** Switches to the favourites view, or back to the folder last listed. */
    void showFavourites (bool show);

    bool isShowingFavourites() const noexcept { return showingFavourites; }

    /** The folder last listed; kept while the favourites are shown. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** The first row whose file has exactly this full path, or -1. */
    int rowOfFile (const juce::File&) const;

    /** The file of a row; an empty file outside the list. */
    juce::File getFile (int row) const;

    //==============================================================================
    /** Replaces the favourites with the stored list: blank lines and case-only duplicates dropped. */
    void loadFavourites();

    /** True when the file's full path is a favourite (letter case counts). */
    bool isFavourite (const juce::File&) const;

    /** Adds the file's full path unless present, and has the store record the addition. */
    void addFavourite (const juce::File&);

    /** Removes every entry equal to the file's full path ignoring case, and has the store
        record the removal.
    */
    void removeFavourite (const juce::File&);

    //==============================================================================
    /** The row's star square and where its name starts, for a row height. */
    static juce::Rectangle<int> starArea (int rowHeight);
    static int nameX (int rowHeight);

    /** Sorts files ascending by name without extension, ignoring letter case. */
    static void sortByName (juce::Array<juce::File>& files);

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    /** Remembers the selection before each change, so that a star click can give it back. */
    void selectedRowsChanged (int lastRowSelected) override;

    //==============================================================================
    juce::Array<juce::File> rows;
    juce::File folder;
    std::function<void (const juce::File&)> onFavouritesChanged;
    juce::ListBox* listBox = nullptr;
    juce::StringArray favourites;
    bool showingFavourites = false;
    FavouritesStore* favouritesStore = nullptr;

private:
    void toggleFavourite (int row);
    void keepSelectionOnStarClick (const juce::MouseEvent&);

    // The list selects a row on the press, before the click reaches the model: a star click
    // puts the selection back, or "Save" would then write over a preset that was only starred.
    juce::SparseSet<int> selectionBefore, selectionNow;
    juce::Time pressOfLastChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MListBoxModel)
};
