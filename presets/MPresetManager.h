#pragma once

#include "editor/controls/ButtonLAF.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetLibrary.h"
#include "presets/browser/FavoritesTreeItem.h"
#include "presets/browser/LookAndFeel_MTree.h"
#include "presets/browser/MListBox.h"
#include "presets/browser/MListBoxModel.h"
#include "presets/browser/MTreeView.h"
#include "presets/browser/SaveAsInlinePanel.h"
#include "presets/browser/SuperRootItem.h"
#include "presets/browser/TreeEditorLAF.h"
#include "presets/browser/WarningInlinePanel.h"

/** The preset bar and the preset browser of the editor. Closed, it is a name button between a
    previous and a next arrow, with a red dot while the preset has been changed since it was
    loaded or saved. Open, it shows the folders on the left, the presets of a folder (or the
    favourites) on the right, six buttons below and inline panels for questions and names.
    The main panel owns it; message thread only.
*/
class MPresetManager : public juce::Component,
                       public juce::DragAndDropContainer,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::KeyListener,
                       public juce::MultiTimer
{
public:
    using SaveAsInlinePanel = ::SaveAsInlinePanel;
    using WarningInlinePanel = ::WarningInlinePanel;

    //==============================================================================
    explicit MPresetManager (PluginProcessor* processor);
    ~MPresetManager() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    void timerCallback (int timerId) override;

    //==============================================================================
    /** True while the browser is shown. */
    bool isBrowserOpen() const;

    /** Shows or hides the browser (and with it every inline panel). */
    void setBrowserOpen (bool open);

    /** The name button: opens the browser at the current preset, or closes it. */
    void showCurrentPresetInBrowser();

    /** Shows a folder, or a preset's folder with the preset selected; files outside the preset
        folder and missing files change nothing.
    */
    void selectFileInBrowser (const juce::File& file);

    /** Shows the preset named by the state again, after the state was replaced (A/B switch). */
    void reloadBrowserAtCurrentPreset();

    /** The tree's keys: arrows move through the folders, right goes into the list. */
    bool handleTreeKey (const juce::KeyPress& key);

    /** The list's keys: arrows load the presets they reach, left goes back, Return closes. */
    bool handleListKey (const juce::KeyPress& key);

    //==============================================================================
    /** "New Folder": a new folder in the listed folder, offered for renaming at once. */
    void createNewFolder();

    /** "Rename": the selected preset, or the listed folder when no preset is selected. */
    void beginRename();

    /** Opens the rename panel with the selection's name, or closes it when it is open. */
    void showRenamePanelForSelection();
    void showRenamePanel (const juce::String& text);

    /** Renames the selected preset, or the listed folder, to the cleaned name. */
    void renameSelected (juce::String newName);

    /** The rename panel's answer: renames what the panel was opened for, if it is still there. */
    void renameTarget (const juce::String& newName);

    /** "Delete": asks about the selected preset, or the listed folder. */
    void confirmDelete();

    /** Moves the selected preset, or the listed folder, to the desktop's trash; deletes it
        where there is no trash.
    */
    void deleteSelected();

    /** The delete question's answer: deletes what the question named, if it is still there. */
    void deleteTarget();

    /** Builds the folder tree anew from the disk and selects the folder, when it has a path. */
    void rebuildTree (const juce::File& folderToSelect);

    /** Opens the folder's row and the rows above it, and selects it. */
    void selectFolderInTree (const juce::File& folder);

    /** Depth-first search for a folder's row, opening every row it passes. */
    MTreeViewItem* findItemForFile (MTreeViewItem& item, const juce::File& file);

    /** True when the state holds any non-parameter entry. */
    bool stateHasExtraChildren (juce::AudioProcessorValueTreeState& state);

    //==============================================================================
    /** Restores a preset file and makes it current. A file that is not a state block restores
        nothing.
    */
    void loadPresetFile (const juce::File& file);

    /** Loads the row delta rows from the selected one; nothing at either end. */
    void stepPreset (int delta);

    /** Makes the file the current preset: stored name, name button, modified dot cleared. */
    void setCurrentPreset (const juce::File& file);

    /** Shows the preset that the state names; a name that leads nowhere changes nothing and
        gives false.
    */
    bool updatePresetNameDisplay();

    /** Puts the red dot out and starts its cycle again. */
    void clearModifiedFlag();

    /** "Save": asks before overwriting the selected preset. */
    void confirmOverwrite();

    /** Writes the state over the selected preset (also Ctrl+S). */
    void overwriteSelectedPreset();

    /** "Save as": opens the name panel, or hides it when it is open. */
    void toggleSaveAsPanel();

    /** Writes the state as a new preset into the listed folder under a cleaned, free name. */
    void savePresetAs (juce::String name);

    //==============================================================================
    /** What a typed preset or folder name becomes (PresetLibrary::cleanName). */
    static juce::String cleanPresetName (const juce::String& typedName);

    /** Where the favourites are kept for this user. */
    static juce::File favouritesSettingsFile();

    //==============================================================================
    int pendingEditorRefresh = 0;
    juce::File currentPresetFile;
    std::unique_ptr<FavouritesStore> favouritesStore;
    std::function<void (const juce::File&)> onFolderSelected;
    LookAndFeel_MTree treeLookAndFeel;
    juce::File presetRoot;
    juce::File favouritesFolder;
    PresetLibrary library;
    MTreeView tree;
    MTreeViewItem* rootFolderItem = nullptr;
    FavoritesTreeItem* favouritesItem = nullptr;
    std::unique_ptr<SuperRootItem> superRootItem;
    MListBoxModel listModel;
    MListBox fileList { "File List" };
    LAFs::ButtonLAF newFolderButtonLAF { 29, false, false };
    juce::ToggleButton newFolderButton;
    LAFs::ButtonLAF deleteButtonLAF { 29, false, false };
    juce::ToggleButton deleteButton;
    LAFs::ButtonLAF renameButtonLAF { 29, false, false };
    juce::ToggleButton renameButton;
    LAFs::ButtonLAF closeButtonLAF { 29, false, false };
    juce::ToggleButton closeButton;
    LAFs::ButtonLAF previousButtonLAF { 14, false, false };
    juce::ToggleButton previousButton;
    LAFs::ButtonLAF nextButtonLAF { 15, false, false };
    juce::ToggleButton nextButton;
    PluginProcessor* processor;
    LAFs::ButtonLAF presetNameButtonLAF { 29, false, false };
    juce::ToggleButton presetNameButton;
    float dimLevel = 0.0f;
    LAFs::ButtonLAF saveButtonLAF { 29, false, false };
    juce::ToggleButton saveButton;
    WarningInlinePanel overwritePanel, deletePanel, renameWarningPanel;
    LAFs::ButtonLAF saveAsButtonLAF { 29, false, false };
    juce::ToggleButton saveAsButton;
    TreeEditorLAF editorLookAndFeel;
    SaveAsInlinePanel saveAsPanel, renamePanel;

    /** The panel's timer: the dot's repaint. */
    enum TimerIds
    {
        dotRepaintTimer = 0
    };

private:
    //==============================================================================
    void setupButton (juce::ToggleButton& button, LAFs::ButtonLAF& laf);
    void placeBarButton (int x, int y, int w, int h, juce::ToggleButton& button, LAFs::ButtonLAF& laf);

    /** Sizes every row of the tree for the panel's size. */
    void applyToItemTree (MTreeViewItem& item, const std::function<void (MTreeViewItem&, int depth)>& function, int depth = 0);

    /** What Delete or Rename acts on, taken when the button is pressed: a click elsewhere while
        the question or the name panel shows must not change it.
    */
    struct Target
    {
        juce::File file;
        bool isFolder = false;
    };

    /** The selected preset, or the listed folder when no row is selected. */
    Target selectedTarget() const;
    void deleteTargetOf (const Target& target);
    void renameTargetOf (const Target& target, const juce::String& newName);

    Target pendingDelete, pendingRename;

    /** The preset selected in the list: an existing file, not a folder; empty when none. */
    juce::File selectedPresetFile() const;

    /** The listed folder when it may be renamed or deleted: an existing folder other than the root. */
    juce::File selectedFolderForChange() const;

    void renamePreset (const juce::File& file, const juce::String& newName);
    void renameFolder (const juce::File& folder, const juce::String& newName);

    /** True when the rename happened; otherwise tells the user why, unless the name was the same. */
    bool reportRename (const PresetLibrary::Result& result,
                       const juce::String& title,
                       const juce::String& takenMessage,
                       const juce::String& failedMessage);

    /** The preset that a stored name points at, below the preset folder; empty when none. */
    juce::File presetFileNamed (const juce::String& storedName) const;

    /** Restores the state from a file's bytes; the version stamp is reset first. */
    void restoreFrom (const juce::File& file);

    /** Writes the state into a file with the dot stored as out. The dot itself goes out only
        when the write succeeded: a failed save must not look like a saved one.
    */
    bool writeStateTo (const juce::File& file);

    /** The same with the block handed to a writer of its own (a new preset's placing). */
    bool writeState (const std::function<bool (const juce::MemoryBlock&)>& write);

    /** Lists the folder again and selects the file's row when it is there. */
    void relistAndSelect (const juce::File& folder, const juce::File& file);

    void showAlert (const juce::String& title, const juce::String& message);
    void listFolder (const juce::File& folder);
    int nameButtonHeight() const;

    // the dot's state at the last repaint the dot timer asked for
    bool dotRepaintedAs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPresetManager)
};
