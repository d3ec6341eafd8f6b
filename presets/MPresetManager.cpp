#include "presets/MPresetManager.h"

#include "platform/CommonDocuments.h"
#include "platform/PresetPath.h"
#include "platform/RegularFileReader.h"
#include "platform/Trash.h"
#include "plugin/Identifiers.h"
#include "presets/browser/TreeRefresh.h"

#include <cmath>

namespace
{
// Group that holds the name, version and modified entries of the state, and the child type that
// stateHasExtraChildren looks for.
const juce::String extra { "EXTRA" };

// A delete that went wrong says what is where now: a name of at most a few entries.
juce::String entryList (const juce::StringArray& entries)
{
    constexpr int shown = 8;
    juce::StringArray names;

    for (int i = 0; i < juce::jmin (shown, entries.size()); ++i)
        names.add ("'" + entries[i] + "'");

    if (entries.size() > shown)
        names.add ("and " + juce::String (entries.size() - shown) + " more");

    return names.joinIntoString (", ");
}

juce::String trashFailureMessage (const juce::String& what, const Trash::Result& result)
{
    switch (result.outcome)
    {
        case Trash::Outcome::mountPoint:
            return "The " + what + " is or holds a mount point, which is never moved to the trash. Nothing was deleted.";

        case Trash::Outcome::notWhole:
            return "The " + what + " could not be moved to the trash whole: what was added to it or changed meanwhile stays in it ("
                   + entryList (result.entries) + "). Everything else is in the trash.";

        case Trash::Outcome::partlyMoved:
            return "The " + what + " could not be moved to the trash, and not all of it could be put back. In the trash now: "
                   + entryList (result.entries) + ". The rest stays where it was.";

        case Trash::Outcome::moved:
        case Trash::Outcome::notMoved:
            break;
    }

    return "The " + what + " could not be moved to the trash. Nothing was deleted.";
}

// Stored preset names are relative to this folder. setCurrentPreset and presetFileNamed both start
// from it; if one of them used another base, a stored name would no longer lead back to its file.
juce::File presetsBelow (const juce::File& documents)
{
    return documents.getChildFile ("Veltrona/" + StateIds::productName + "/Presets");
}

// the leading integer of a text: optional blanks and a sign, then digits; 0 otherwise
int leadingInteger (const juce::String& text)
{
    // For " -12x" the blank goes, the sign is noted and cut off, the digits give 1 and then 12,
    // the x ends the loop, and -12 comes back. Text with no digit after the sign gives 0.
    auto t = text.trimStart();
    auto negative = false;

    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
    {
        negative = t[0] == '-';
        t = t.substring (1);
    }

    juce::int64 value = 0;

    for (auto p = t.getCharPointer(); p.isDigit() && value < 0x7fffffff; ++p)
        value = value * 10 + (*p - '0');

    return (int) (negative ? -value : value);
}
} // namespace

//==============================================================================
MPresetManager::MPresetManager (PluginProcessor* processorToUse)
    : processor (processorToUse)
{
    presetRoot = library.getRoot();
    favouritesFolder = presetRoot.getChildFile ("FAV");

    if (presetRoot.getFullPathName().isEmpty() || ! presetRoot.exists())
        presetRoot.createDirectory();

    tree.setRootItemVisible (true);
    tree.setDefaultOpenness (true);
    tree.setLookAndFeel (&treeLookAndFeel);

    onFolderSelected = [this] (const juce::File& folder)
    {
        // exactly the favourites' path: a folder "Fav" that a user made is a folder like any other
        const auto favouritesShown = folder.getFullPathName() == favouritesFolder.getFullPathName();

        if (favouritesShown)
        {
            listModel.showFavourites (true);
        }
        else
        {
            listModel.showFavourites (false);
            listModel.rebuildFileList (folder);
        }

        fileList.updateContent();
        fileList.deselectAllRows();
        newFolderButton.setEnabled (! favouritesShown);
        deleteButton.setEnabled (! favouritesShown);
        resized();
        repaint();
    };

    rebuildTree ({});
    listModel.rebuildFileList (presetRoot);
    fileList.updateContent();

    listModel.onFileClicked = [this] (const juce::File& file)
    {
        loadPresetFile (file);

        if (listModel.isShowingFavourites())
            deleteButton.setEnabled (true);
    };

    listModel.onFileDoubleClicked = [this] (const juce::File& file)
    {
        loadPresetFile (file);
        setBrowserOpen (false);
    };

    listModel.onFavouritesChanged = [this] (const juce::File&)
    {
        if (! listModel.isShowingFavourites())
            return;

        fileList.selectRow (fileList.getSelectedRow (0));
        fileList.repaint();
        listModel.rebuildFileList (listModel.getFolder());
        rebuildTree ({});

        // selecting the node shows the favourites again, refreshed
        if (favouritesItem != nullptr)
            favouritesItem->setSelected (true, true);
    };

    listModel.listBox = &fileList;

    // The settings file reads itself at once, and would wait for ever on a pipe: anything but
    // a regular file there leaves the favourites without a store.
    if (RegularFileReader::isAbsentOrReadable (favouritesSettingsFile()))
        favouritesStore = std::make_unique<FavouritesStore> (favouritesSettingsFile());

    listModel.favouritesStore = favouritesStore.get();
    listModel.loadFavourites();

    addAndMakeVisible (tree);
    fileList.setModel (&listModel);
    addAndMakeVisible (fileList);

    const auto background = juce::Colours::black.withAlpha ((juce::uint8) 230);
    tree.setColour (juce::TreeView::backgroundColourId, background);
    fileList.setColour (juce::ListBox::backgroundColourId, background);

    // the list and the tree swallow every key, and one of them has the focus whenever the
    // browser is open: the panel's own shortcut must reach the panel from there too
    fileList.keyCallback = [this] (const juce::KeyPress& key)
    { return keyPressed (key) || handleListKey (key); };
    tree.keyCallback = [this] (const juce::KeyPress& key)
    { return keyPressed (key) || handleTreeKey (key); };

    setupButton (saveButton, saveButtonLAF);
    saveButton.onClick = [this]
    { confirmOverwrite(); };
    saveButton.setButtonText ("Save");
    overwritePanel.onConfirm = [this]
    { overwriteSelectedPreset(); };
    overwritePanel.onCancel = [this]
    {
        overwritePanel.setVisible (false);
        resized();
    };
    addChildComponent (overwritePanel);

    newFolderButton.setButtonText ("New Folder");
    newFolderButton.onClick = [this]
    { createNewFolder(); };
    setupButton (newFolderButton, newFolderButtonLAF);
    deleteButton.setButtonText ("Delete");
    deleteButton.onClick = [this]
    { confirmDelete(); };
    setupButton (deleteButton, deleteButtonLAF);
    deletePanel.onConfirm = [this]
    {
        deleteTarget();
        deletePanel.setVisible (false);
    };
    deletePanel.onCancel = [this]
    {
        deletePanel.setVisible (false);
        resized();
    };
    addChildComponent (deletePanel);

    setWantsKeyboardFocus (true);
    fileList.setMultipleSelectionEnabled (false);
    fileList.setMouseMoveSelectsRows (false);
    fileList.setRowSelectedOnMouseDown (true);

    renameButton.setButtonText ("Rename");
    renameButton.onClick = [this]
    { beginRename(); };
    renameWarningPanel.onConfirm = renameWarningPanel.onCancel = [this]
    {
        renamePanel.setVisible (false);
        renameWarningPanel.setVisible (false);
    };
    addChildComponent (renameWarningPanel);
    setupButton (renameButton, renameButtonLAF);

    closeButton.setButtonText ("Close");
    closeButton.onClick = [this]
    { setBrowserOpen (false); };
    setupButton (closeButton, closeButtonLAF);

    renamePanel.onConfirm = [this] (const juce::String& text)
    {
        renameTarget (text);
        renamePanel.setVisible (false);
    };
    renamePanel.onCancel = [this]
    {
        renamePanel.setVisible (false);
        resized();
    };
    renamePanel.nameEditor.setLookAndFeel (&editorLookAndFeel);
    addChildComponent (renamePanel);

    saveAsButton.setButtonText ("Save as");
    saveAsButton.onClick = [this]
    { toggleSaveAsPanel(); };
    setupButton (saveAsButton, saveAsButtonLAF);
    saveAsPanel.onConfirm = [this] (const juce::String& text)
    { savePresetAs (text); };
    saveAsPanel.onCancel = [this]
    {
        saveAsPanel.setVisible (false);
        repaint();
    };
    saveAsPanel.nameEditor.setLookAndFeel (&editorLookAndFeel);
    addChildComponent (saveAsPanel);

    setupButton (presetNameButton, presetNameButtonLAF);
    presetNameButton.onClick = [this]
    { showCurrentPresetInBrowser(); };
    setupButton (previousButton, previousButtonLAF);
    setupButton (nextButton, nextButtonLAF);

    setOpaque (false);
    setInterceptsMouseClicks (false, true);

    startTimer (dotRepaintTimer, 500);
    processor->startModifiedWatchSoon();

    setBrowserOpen (false);

    processor->presetModified = leadingInteger (processor->getStateProperty (StateIds::modified, extra).toString()) != 0;
    dotRepaintedAs = processor->presetModified;

    updatePresetNameDisplay();
}

MPresetManager::~MPresetManager()
{
    fileList.setModel (nullptr);
    tree.setLookAndFeel (nullptr);
    tree.setRootItem (nullptr);
    superRootItem.reset();
    rootFolderItem = nullptr;
    favouritesItem = nullptr;
    renamePanel.nameEditor.setLookAndFeel (nullptr);
    saveAsPanel.nameEditor.setLookAndFeel (nullptr);

    for (auto* button : { &newFolderButton, &deleteButton, &renameButton, &closeButton, &previousButton, &nextButton, &presetNameButton, &saveButton, &saveAsButton })
        button->setLookAndFeel (nullptr);

    listModel.favouritesStore = nullptr;
    favouritesStore.reset();
}

//==============================================================================
juce::File MPresetManager::favouritesSettingsFile()
{
    // the per-user application data folder: ~/.config here
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Veltrona")
        .getChildFile (StateIds::productName + "_Presets.settings");
}

//==============================================================================
void MPresetManager::setupButton (juce::ToggleButton& button, LAFs::ButtonLAF& laf)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&laf);
    addAndMakeVisible (button);
    // Every button set up here reports to buttonClicked, which acts on next and previous and
    // ignores the rest; those do their work in onClick.
    button.addListener (this);
}

// The numbers are in units of a 1104 by 570 layout, twice the base size of 552 by 285. At the base
// size x 152, w 800 and h 38 give 76, 400 and 19 pixels; at double size they are used as they
// stand. The second argument is ignored, since the bar sits at the top edge.
void MPresetManager::placeBarButton (int x, int, int w, int h, juce::ToggleButton& button, LAFs::ButtonLAF& laf)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    button.setBounds ((int) ((float) x * 0.5f * width / 552.0f), 0, (int) ((float) w * 0.5f * width / 552.0f), (int) ((float) h * 0.5f * height / 285.0f));
    laf.setImageSize ((float) button.getWidth(), (float) button.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
}

int MPresetManager::nameButtonHeight() const
{
    return presetNameButton.getHeight();
}

void MPresetManager::resized()
{
    // The name button has to be placed before n is read below: n is its height, and the tree, the
    // list and the bottom row are all placed from it.
    placeBarButton (152, 0, 800, 38, presetNameButton, presetNameButtonLAF);
    placeBarButton (88, 0, 60, 40, previousButton, previousButtonLAF);
    placeBarButton (956, 0, 60, 40, nextButton, nextButtonLAF);

    const auto w = getWidth();
    const auto h = getHeight();
    const auto fw = (float) w;
    const auto fh = (float) h;
    const auto n = nameButtonHeight();

    // The five panels share one central area. At 552 by 285 it starts at 55, 85 and is 441 wide
    // and 114 high, since the casts drop the fractions.
    const juce::Rectangle<int> panelArea ((int) (fw * 0.1f), (int) ((double) h * 0.3), (int) (fw * 0.8f), (int) (fh * 0.4f));

    for (auto* panel : std::initializer_list<juce::Component*> { &overwritePanel, &deletePanel, &renameWarningPanel, &saveAsPanel, &renamePanel })
        panel->setBounds (panelArea);

    // One bar height stays free above for the name button and one below for the bottom row: with a
    // height of 285 and n at 19, 247 pixels remain.
    tree.setBounds (0, n, (int) (fw * 0.5f), (int) (fh - 2.0f * (float) n));
    fileList.setBounds ((int) (fw * 0.5f), n, (int) (fw * 0.5f), (int) (fh - 2.0f * (float) n));

    const auto indent = (int) (fw * 0.03f);

    if (indent != tree.getIndentSize())
        tree.setIndentSize (indent);

    const auto effectiveIndent = indent >= 0 ? indent : 8;
    const auto rowHeight = (int) (fh * 0.08f);
    auto sizeRow = [&] (MTreeViewItem& item, int depth)
    {
        item.itemHeight = rowHeight;
        // The indentation is added to 30 % of the window's width, so deeper items are wider. At a
        // width of 552 the indent is 16, and an item at depth 2 gets 165.6 + 32, cut to 197.
        item.itemWidth = (int) (fw * 0.3f + (float) (effectiveIndent * depth));
    };

    if (auto* root = tree.getRootItem())
        applyToItemTree (*root, sizeRow);

    // Sized on its own as well, so its row is right whether or not the walk from the root reaches
    // it.
    if (favouritesItem != nullptr)
        sizeRow (*favouritesItem, 1);

    // The sizes above are plain fields that the tree does not watch, so it is told to measure its
    // rows again.
    tree.updateVisibleItems();

    // At least one pixel, also while the component still has no height, as when the constructor
    // gets here through setBrowserOpen.
    fileList.setRowHeight (juce::jmax ((int) (fh * 0.08f), 1));
    fileList.updateContent();

    const std::pair<juce::ToggleButton*, LAFs::ButtonLAF*> bottomRow[] = {
        { &newFolderButton, &newFolderButtonLAF },
        { &saveButton, &saveButtonLAF },
        { &saveAsButton, &saveAsButtonLAF },
        { &renameButton, &renameButtonLAF },
        { &deleteButton, &deleteButtonLAF },
        { &closeButton, &closeButtonLAF },
    };

    for (int i = 0; i < 6; ++i)
    {
        auto& [button, laf] = bottomRow[i];
        // Each position is worked out from the unrounded sixth, so the lost fractions do not add
        // up along the row. At a width of 550 the third button starts at 183, not at twice 91.
        button->setBounds ((int) (fw / 6.0f * (float) i), h - n, w / 6, n);
        laf->setImageSize ((float) button->getWidth(), (float) button->getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void MPresetManager::paint (juce::Graphics& g)
{
    // a closed browser dims nothing, and the panel lies over both meters, which repaint often
    if (dimLevel <= 0.0f)
        return;

    g.setColour (juce::Colours::black.withAlpha (dimLevel));
    // The top tenth stays undimmed. The rectangle keeps the full height and so reaches past the
    // bottom edge, where it is clipped.
    g.fillRect (0, (int) ((float) getHeight() * 0.1f), getWidth(), getHeight());
}

void MPresetManager::paintOverChildren (juce::Graphics& g)
{
    const auto n = (float) nameButtonHeight();

    if (isBrowserOpen())
    {
        g.setColour (juce::Colour (0xB2D3D3D3));
        g.drawRect (juce::Rectangle<float> (0.0f, n, (float) getWidth(), (float) getHeight()), 1.0f);
    }

    // Drawn here and not in paint(), because the name button is a child and would cover the dot.
    if (processor->presetModified)
    {
        g.setColour (juce::Colours::red);
        g.fillEllipse ((float) presetNameButton.getX(), (float) presetNameButton.getY(), n / 2.5f, n / 2.5f);
    }
}

bool MPresetManager::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Command on macOS, Ctrl elsewhere; the key code is accepted in either case. Unlike the Save
    // button the shortcut overwrites without a question, and it counts as handled even when no row
    // is selected.
    if (key.getModifiers().isCommandDown() && (code == 's' || code == 'S'))
    {
        overwriteSelectedPreset();
        return true;
    }

    return false;
}

void MPresetManager::buttonClicked (juce::Button* button)
{
    if (button != &nextButton && button != &previousButton)
        return;

    // The folder being browsed need not be that of the current preset. The tree and the list are
    // first moved to the current preset's folder, so that the step goes to its neighbour.
    const auto folder = currentPresetFile.getParentDirectory();
    rebuildTree (folder);
    listModel.rebuildFileList (folder);
    fileList.selectRow (listModel.rowOfFile (currentPresetFile));
    fileList.updateContent();

    stepPreset (button == &nextButton ? 1 : -1);
    resized();
}

void MPresetManager::timerCallback (int timerId)
{
    if (timerId == dotRepaintTimer)
    {
        // only when the dot comes or goes: at rest the window repaints nothing
        if (processor->presetModified == dotRepaintedAs)
            return;

        dotRepaintedAs = processor->presetModified;

        // the whole dot: it is 0.4 of the button's height across, a fraction of a pixel more
        // than the truncated square, and its edge would be left behind when it goes out
        const auto d = (int) std::ceil ((float) nameButtonHeight() / 2.5f);
        repaint (presetNameButton.getX(), presetNameButton.getY(), d, d);
    }
}

//==============================================================================
bool MPresetManager::isBrowserOpen() const
{
    // The close button is shown and hidden with the rest of the browser, so its visibility serves
    // as the open state and no separate flag has to be kept in step.
    return closeButton.isVisible();
}

void MPresetManager::setBrowserOpen (bool open)
{
    // Opening shows the five panels too, so a caller that opens the browser has to hide them
    // again, as showCurrentPresetInBrowser does.
    for (auto* child : std::initializer_list<juce::Component*> { &tree, &fileList, &newFolderButton, &renameButton, &closeButton, &saveAsButton, &saveButton, &deleteButton, &saveAsPanel, &overwritePanel, &deletePanel, &renamePanel, &renameWarningPanel })
        child->setVisible (open);

    dimLevel = open ? 0.7f : 0.0f;
    repaint();
    resized();
}

void MPresetManager::showCurrentPresetInBrowser()
{
    // a stored name that gives no file (none, one leading elsewhere, one whose file went) still
    // opens the browser, at the top: otherwise that instance could never load or save again
    const auto named = updatePresetNameDisplay() && currentPresetFile.existsAsFile();
    // When named is true, currentPresetFile has just been refreshed from the state:
    // updatePresetNameDisplay runs first and the existence test reads what it set.
    selectFileInBrowser (named ? currentPresetFile : presetRoot);
    setBrowserOpen (! isBrowserOpen());

    for (auto* panel : std::initializer_list<juce::Component*> { &saveAsPanel, &overwritePanel, &renamePanel, &deletePanel, &renameWarningPanel })
        panel->setVisible (false);

    resized();

    // The toggle above may have closed the browser, and a hidden list should not take the
    // keyboard.
    if (fileList.isVisible())
        fileList.grabKeyboardFocus();
}

void MPresetManager::selectFileInBrowser (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return;

    // The root has to be tested by itself, because isAChildOf is false for it. Anything outside
    // the root has no node in the tree.
    if (! file.getFullPathName().equalsIgnoreCase (presetRoot.getFullPathName()) && ! file.isAChildOf (presetRoot))
        return;

    if (file.isDirectory())
    {
        selectFolderInTree (file);
        listFolder (file);
        return;
    }

    const auto parent = file.getParentDirectory();

    if (parent.getFullPathName().isEmpty() || ! parent.exists())
        return;

    // The tree goes first: selecting a node can run onFolderSelected, which clears the selected
    // row. The row is therefore looked up and chosen last, in the list just built.
    selectFolderInTree (parent);
    listFolder (parent);

    const auto row = listModel.rowOfFile (file);

    if (row >= 0)
    {
        fileList.selectRow (row);
        fileList.scrollToEnsureRowIsOnscreen (row);
    }
}

void MPresetManager::reloadBrowserAtCurrentPreset()
{
    const auto file = presetFileNamed (processor->getStateProperty (StateIds::presetName, extra).toString());

    // With no stored name, or one that is not accepted, the browser stays as it is.
    if (file == juce::File())
        return;

    rebuildTree (file.getParentDirectory());
    relistAndSelect (file.getParentDirectory(), file);
    // Also clears the modified flag and restarts the watch for edits, just as after loading the
    // file.
    setCurrentPreset (file);
    repaint();
}

bool MPresetManager::stateHasExtraChildren (juce::AudioProcessorValueTreeState& state)
{
    // Works on a copy, so the walk is not disturbed by changes to the live tree. Direct children
    // are looked at, not deeper ones.
    const auto copy = state.copyState();

    for (const auto& child : copy)
        if (child.hasType (extra))
            return true;

    return false;
}

void MPresetManager::listFolder (const juce::File& folder)
{
    // The list box keeps its own row count, so a rebuilt model has to be followed by
    // updateContent, or the box would go on with the old rows.
    listModel.rebuildFileList (folder);
    fileList.updateContent();
}

void MPresetManager::relistAndSelect (const juce::File& folder, const juce::File& file)
{
    listFolder (folder);

    const auto row = listModel.rowOfFile (file);

    // A negative row means that the folder's list does not hold the file; the selection is then
    // left alone.
    if (row >= 0)
        fileList.selectRow (row);
}

juce::File MPresetManager::presetFileNamed (const juce::String& storedName) const
{
    // a missing entry is no name; a name from a file anyone can edit never leads outside
    if (storedName == StateIds::missingStateEntry)
        return {};

    return PresetPath::toPresetFile (presetsBelow (CommonDocuments::folder()), storedName);
}

//==============================================================================
void MPresetManager::restoreFrom (const juce::File& file)
{
    const auto block = PresetLibrary::read (file);
    // Comes before the restore: written afterwards, the 0 would replace the version entry of the
    // state just loaded.
    processor->setStateProperty (0, StateIds::version, extra);
    processor->setStateInformation (block.getData(), (int) block.getSize());
}

void MPresetManager::loadPresetFile (const juce::File& file)
{
    restoreFrom (file);
    // The name is written after the restore, because the restored state can bring a name entry of
    // its own from the time it was saved, and the file may have been renamed or copied since.
    setCurrentPreset (file);
    repaint();
}

void MPresetManager::stepPreset (int delta)
{
    // A delta of 0 loads the selected row itself. With nothing selected getSelectedRow answers -1:
    // a delta of 1 then gives row 0, the first file, while 0 and -1 give negative rows and nothing
    // happens.
    const auto row = fileList.getSelectedRow (0) + delta;

    if (row < 0 || row > listModel.getNumRows() - 1)
        return;

    // The file is fetched before the relisting, which may give the rows other numbers.
    const auto file = listModel.getFile (row);
    restoreFrom (file);
    relistAndSelect (listModel.getFolder(), file);
    setCurrentPreset (file);
    repaint();
}

void MPresetManager::setCurrentPreset (const juce::File& file)
{
    const auto relative = file.getRelativePathFrom (presetsBelow (CommonDocuments::folder()));
    // Cuts the extension off but keeps the folders: a preset Deep in the folder Bass is stored as
    // "Bass/Deep". jmax keeps the end from going below 0 when the text is shorter than the
    // extension.
    const auto name = relative.substring (0, juce::jmax (relative.length() - StateIds::presetExtension.length(), 0));

    processor->setStateProperty (PresetPath::toStoredSeparators (name), StateIds::presetName, extra);
    pendingEditorRefresh = 1;
    clearModifiedFlag();
    currentPresetFile = file;
    presetNameButton.setButtonText (file.getFileNameWithoutExtension());
}

bool MPresetManager::updatePresetNameDisplay()
{
    const auto file = presetFileNamed (processor->getStateProperty (StateIds::presetName, extra).toString());
    const auto display = file.getFileNameWithoutExtension();

    // An empty display name means that no usable name is stored; the button and currentPresetFile
    // then keep what they had. Whether the file exists is not tested here, so callers that need it
    // must check.
    if (display.isEmpty())
        return false;

    presetNameButton.setButtonText (display);
    currentPresetFile = file;
    return true;
}

void MPresetManager::clearModifiedFlag()
{
    processor->setStateProperty (0, StateIds::modified, extra);
    processor->presetModified = false;

    // the dot may have been drawn since the last tick: the next one repaints it out
    dotRepaintedAs = true;
    processor->stopTimer (PluginProcessor::modifiedTimer);
    processor->startModifiedWatchSoon();
    processor->modifiedPending = false;
}

//==============================================================================
bool MPresetManager::writeStateTo (const juce::File& file)
{
    return writeState ([&file] (const juce::MemoryBlock& block)
                       { return PresetLibrary::overwrite (file, block); });
}

bool MPresetManager::writeState (const std::function<bool (const juce::MemoryBlock&)>& write)
{
    // the file stores the dot as out, whatever the live state shows
    const auto dotBefore = processor->getStateProperty (StateIds::modified, extra);
    processor->setStateProperty (0, StateIds::modified, extra);

    juce::MemoryBlock block;
    // Serialised after the entry was set to 0, so the block carries the 0. The processor's
    // presetModified is untouched so far, so a failed write leaves the dot as it was.
    processor->getStateInformation (block);

    if (write (block))
    {
        clearModifiedFlag();
        return true;
    }

    // Put back only when there was an entry: the answer for a missing one is a marker text, and
    // storing it would create an entry with that text as its value.
    if (dotBefore.toString() != StateIds::missingStateEntry)
        processor->setStateProperty (dotBefore, StateIds::modified, extra);

    return false;
}

void MPresetManager::showAlert (const juce::String& title, const juce::String& message)
{
    // Returns at once and leaves the message thread running, so callers carry on without waiting
    // for the user to close the box.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}

void MPresetManager::confirmOverwrite()
{
    const auto row = fileList.getSelectedRow (0);

    if (row < 0)
    {
        overwritePanel.setMessageOnly (true);
        overwritePanel.setVisible (true);
        overwritePanel.showMessage ("Pick a preset to save!");
        return;
    }

    const auto name = listModel.getFile (row).getFileNameWithoutExtension();
    overwritePanel.setVisible (true);
    overwritePanel.setMessageOnly (false);
    overwritePanel.showMessage ("Overwrite the preset '" + name + "'?");
}

void MPresetManager::overwriteSelectedPreset()
{
    const auto row = fileList.getSelectedRow (0);

    if (row < 0)
    {
        overwritePanel.setVisible (false);
        return;
    }

    const auto file = listModel.getFile (row);

    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return;

    if (PresetLibrary::isWriteProtected (file))
    {
        showAlert ("Error whilst saving", "The preset '" + file.getFileNameWithoutExtension() + "' is write-protected: nothing was changed.");
        return;
    }

    if (! writeStateTo (file))
    {
        showAlert ("Error whilst saving", "Couldn't overwrite the selected preset!");
        return;
    }

    relistAndSelect (listModel.getFolder(), file);
    setCurrentPreset (file);
    setBrowserOpen (false);
}

void MPresetManager::toggleSaveAsPanel()
{
    // Works as a toggle: pressing Save as again closes the panel without saving.
    if (saveAsPanel.isVisible())
    {
        saveAsPanel.setVisible (false);
        resized();
        return;
    }

    saveAsPanel.open ("New Preset");
}

juce::String MPresetManager::cleanPresetName (const juce::String& typedName)
{
    return PresetLibrary::cleanName (typedName);
}

void MPresetManager::savePresetAs (juce::String name)
{
    const auto destination = listModel.getFolder();

    if (! destination.isDirectory())
    {
        showAlert ("Save Preset", "Destination folder is invalid.");
        return;
    }

    // The cleaned name is used here just to see whether anything is left of it; the text as typed
    // goes on to the library.
    if (cleanPresetName (name).isEmpty())
    {
        showAlert ("Save Preset", "Please enter a name.");
        return;
    }

    // writeState reports no more than success or failure, so the full result comes out through
    // this captured variable. It starts as failed to have a defined outcome until the library
    // answers.
    PresetLibrary::Result saved { PresetLibrary::Outcome::failed, {} };
    const auto written = writeState ([&] (const juce::MemoryBlock& block)
                                     {
                                         saved = library.saveAs (destination, name, block);
                                         // Every outcome but done counts as a failed write, so
                                         // writeState puts the modified entry back and the alert
                                         // below appears.
                                         return saved.outcome == PresetLibrary::Outcome::done; });

    if (! written)
    {
        showAlert ("Save Preset", "Couldn't write the preset file.");
        return;
    }

    // The file the library returns is the one listed and stored as current, not one made from the
    // typed text, as the two names may differ.
    relistAndSelect (destination, saved.file);
    setCurrentPreset (saved.file);
    setBrowserOpen (false);
    saveAsPanel.setVisible (false);
    resized();
}

//==============================================================================
// The folder tree
void MPresetManager::applyToItemTree (MTreeViewItem& item, const std::function<void (MTreeViewItem&, int)>& function, int depth)
{
    // The parent is handled before its children, and each level down adds one to the depth, which
    // resized() turns into indentation.
    function (item, depth);

    for (int i = 0; i < item.getNumSubItems(); ++i)
        applyToItemTree (*item.getSubItem (i), function, depth + 1);
}

void MPresetManager::rebuildTree (const juce::File& folderToSelect)
{
    // the old items go only after the tree has let go of them
    tree.setRootItem (nullptr);
    superRootItem.reset();
    rootFolderItem = nullptr;
    favouritesItem = nullptr;

    // Each rebuild makes new items, so a pointer to a tree item must not be kept across it.
    superRootItem = std::make_unique<SuperRootItem>();
    favouritesItem = new FavoritesTreeItem (onFolderSelected);
    rootFolderItem = new MTreeViewItem (presetRoot, onFolderSelected);
    superRootItem->showInTree (tree, favouritesItem, rootFolderItem);

    if (folderToSelect.getFullPathName().isNotEmpty())
        selectFolderInTree (folderToSelect);
}

void MPresetManager::selectFolderInTree (const juce::File& folder)
{
    auto* root = tree.getRootItem();

    if (root == nullptr)
        return;

    // A folder without a node in the tree leaves the selection as it is.
    if (auto* item = findItemForFile (*root, folder))
    {
        item->setOpen (true);
        item->setSelected (true, true);
        tree.scrollToKeepItemVisible (item);
    }
}

MTreeViewItem* MPresetManager::findItemForFile (MTreeViewItem& item, const juce::File& file)
{
    // The leading :: is needed: without it the name would find this member function, which would
    // call itself without end.
    return ::findItemForFile (item, file);
}

//==============================================================================
// Keys
namespace
{
bool hasNoModifiers (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

bool MPresetManager::handleTreeKey (const juce::KeyPress& key)
{
    // With Shift, Ctrl or Alt held the key is reported as not handled, so the plain navigation
    // below does not take it.
    if (superRootItem == nullptr || ! hasNoModifiers (key))
        return false;

    const auto code = key.getKeyCode();

    // Home and End are steps of 2^30 - 1 rows, far beyond a real tree yet small enough that adding
    // a row number stays within an int. They rely on the tree stopping at its first or last row.
    if (code == juce::KeyPress::upKey)
        tree.moveSelectedRow (-1);
    else if (code == juce::KeyPress::downKey)
        tree.moveSelectedRow (1);
    else if (code == juce::KeyPress::homeKey)
        tree.moveSelectedRow (-0x3fffffff);
    else if (code == juce::KeyPress::endKey)
        tree.moveSelectedRow (0x3fffffff);
    else if (code == juce::KeyPress::pageUpKey)
        tree.moveByPages (-1);
    else if (code == juce::KeyPress::pageDownKey)
        tree.moveByPages (1);
    else if (code == juce::KeyPress::returnKey)
        return tree.toggleOpenSelectedItem();
    else if (code == juce::KeyPress::rightKey)
    {
        // Goes to the row that is still selected, or to the first one: getLastRowSelected answers
        // -1 without a selection, and jmax turns that into 0.
        fileList.selectRow (juce::jmax (fileList.getLastRowSelected(), 0));

        // stepPreset lists the model's folder again after loading, whereas favourites may come
        // from several folders, so a favourite is loaded directly. The row is tested because the
        // list can be empty.
        if (listModel.isShowingFavourites())
        {
            if (fileList.getSelectedRow (0) >= 0)
                loadPresetFile (listModel.getFile (fileList.getSelectedRow (0)));

            deleteButton.setEnabled (true);
        }
        else
        {
            stepPreset (0);
        }

        fileList.grabKeyboardFocus();
    }
    else
        return false;

    return true;
}

bool MPresetManager::handleListKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    auto selectAndLoad = [this] (int row)
    {
        fileList.selectRow (row);

        if (! listModel.isShowingFavourites())
            stepPreset (0);
        else if (fileList.getSelectedRow (0) >= 0)
            loadPresetFile (listModel.getFile (fileList.getSelectedRow (0)));
    };

    if (code == juce::KeyPress::leftKey)
    {
        tree.grabKeyboardFocus();
        // With no row selected, selectedTarget answers the folder, so Rename and Delete refer to
        // the folder while the focus is in the tree.
        fileList.deselectAllRows();

        if (listModel.isShowingFavourites())
            deleteButton.setEnabled (false);

        return false;
    }

    // Clicks and arrow keys load a preset as they select it, so Return has nothing left to load
    // and closes the browser.
    if (code == juce::KeyPress::returnKey)
    {
        setBrowserOpen (false);
        repaint();
        return true;
    }

    // The new row is held within the list. With 5 rows and row 4 selected, Down gives min (5, 4)
    // and loads row 4 again; with nothing selected, -1 + 1 gives row 0.
    if (code == juce::KeyPress::downKey)
        selectAndLoad (juce::jmin (juce::jmax (fileList.getLastRowSelected() + 1, 0), listModel.getNumRows() - 1));
    else if (code == juce::KeyPress::upKey)
        selectAndLoad (juce::jmax (fileList.getLastRowSelected() - 1, 0));

    return false;
}

//==============================================================================
// Folders, renaming and deleting
juce::File MPresetManager::selectedPresetFile() const
{
    const auto row = fileList.getSelectedRow (0);

    if (row < 0)
        return {};

    const auto file = listModel.getFile (row);

    // A row whose file has gone since the listing counts as no preset; callers recognise that by
    // the empty file.
    if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.exists())
        return {};

    return file;
}

juce::File MPresetManager::selectedFolderForChange() const
{
    const auto folder = listModel.getFolder();

    // the root itself never, and nothing outside it, whatever the list was last pointed at
    if (folder.getFullPathName().equalsIgnoreCase (presetRoot.getFullPathName()) || ! folder.isAChildOf (presetRoot) || ! folder.isDirectory())
        return {};

    return folder;
}

MPresetManager::Target MPresetManager::selectedTarget() const
{
    // A selected row decides the kind of target even when its file has gone. The answer is then an
    // empty file and not the folder, so deleting a vanished preset cannot fall through to the
    // folder around it.
    if (fileList.getSelectedRow (0) >= 0)
        return { selectedPresetFile(), false };

    return { selectedFolderForChange(), true };
}

void MPresetManager::createNewFolder()
{
    auto parent = listModel.getFolder();

    // The listed folder may have been removed from the disk in the meantime; it is made again so
    // that the new folder has a parent.
    if (parent.getFullPathName().isEmpty() || ! parent.exists())
        parent.createDirectory();

    const auto folder = library.createNewFolder (parent);

    if (folder != juce::File())
    {
        listModel.rebuildFileList (folder);
        fileList.updateContent();
        rebuildTree (folder);
        resized();

        // Leaves the list on the new folder with no row selected. That is what makes
        // selectedTarget answer the new folder, so the panel opened below offers its name for
        // editing.
        if (onFolderSelected)
            onFolderSelected (folder);
    }

    showRenamePanelForSelection();
}

void MPresetManager::beginRename()
{
    if (fileList.getSelectedRow (0) < 0)
    {
        showRenamePanelForSelection();
        return;
    }

    const auto file = selectedPresetFile();

    if (file == juce::File())
        return;

    // Judged by the name alone, in any folder and in any case, so "default" is refused too.
    // renamePreset tests it again without a message, since renameSelected gets there without
    // passing here.
    if (file.getFileNameWithoutExtension().equalsIgnoreCase ("Default"))
    {
        renameWarningPanel.setMessageOnly (true);
        renameWarningPanel.showMessage ("Cannot rename the Default Preset!");
        return;
    }

    showRenamePanelForSelection();
}

void MPresetManager::showRenamePanelForSelection()
{
    const auto target = selectedTarget();

    if (target.file == juce::File())
        return;

    // the panel renames what it was opened for, whatever is clicked while it shows
    if (! renamePanel.isVisible())
        pendingRename = target;

    // A folder's name is taken whole: in "Mix 1.2" the part after the dot is not an extension.
    showRenamePanel (target.isFolder ? target.file.getFileName() : target.file.getFileNameWithoutExtension());
}

void MPresetManager::showRenamePanel (const juce::String& text)
{
    // Works as a toggle, so pressing Rename while the panel shows closes it and renames nothing.
    if (renamePanel.isVisible())
        renamePanel.setVisible (false);
    else
        renamePanel.open (text);

    resized();
}

void MPresetManager::renameSelected (juce::String newName)
{
    renameTargetOf (selectedTarget(), newName);
}

void MPresetManager::renameTarget (const juce::String& newName)
{
    // The exchange empties pendingRename as it reads it, so one recorded target is used once. A
    // further confirmation finds an empty file, and renameTargetOf does nothing with that.
    renameTargetOf (std::exchange (pendingRename, {}), newName);
}

void MPresetManager::renameTargetOf (const Target& target, const juce::String& newName)
{
    // what has gone, or has become something else, since the panel opened is left alone
    if (target.isFolder)
    {
        if (target.file != juce::File() && target.file != presetRoot && target.file.isDirectory())
            renameFolder (target.file, newName);
    }
    else if (target.file.existsAsFile())
    {
        renamePreset (target.file, newName);
    }
}

bool MPresetManager::reportRename (const PresetLibrary::Result& result,
                                   const juce::String& title,
                                   const juce::String& takenMessage,
                                   const juce::String& failedMessage)
{
    // Only taken and failed raise an alert. For any other outcome that is not done, the caller
    // stops without a message.
    if (result.outcome == PresetLibrary::Outcome::taken)
        showAlert (title, takenMessage);
    else if (result.outcome == PresetLibrary::Outcome::failed)
        showAlert (title, failedMessage);

    return result.outcome == PresetLibrary::Outcome::done;
}

void MPresetManager::renamePreset (const juce::File& file, const juce::String& newName)
{
    const auto oldName = file.getFileNameWithoutExtension();

    if (oldName.equalsIgnoreCase ("Default"))
        return;

    const auto renamed = library.renamePreset (file, newName);

    if (! reportRename (renamed, "Rename Preset", "A file with that name already exists.", "Could not rename preset."))
        return;

    const auto target = renamed.file;

    // The favourite is held under the old file, which no longer exists, so the entry is moved to
    // the new one.
    if (listModel.isFavourite (file))
    {
        listModel.removeFavourite (file);
        listModel.addFavourite (target);
    }

    if (listModel.isShowingFavourites())
    {
        listModel.showFavourites (true);

        if (const auto row = listModel.rowOfFile (target); row >= 0)
            fileList.selectRow (row, true, true);
    }
    else
    {
        listModel.rebuildFileList (listModel.getFolder());
        fileList.updateContent();
        repaint();
    }

    const auto current = presetFileNamed (processor->getStateProperty (StateIds::presetName, extra).toString());

    // When the renamed preset is the current one, the stored name has to follow. With "Bass/Deep"
    // current and Deep renamed to Low, the folders match and the stored name equals oldName, so
    // "Bass/Low" is stored. A preset of the same name in another folder fails the first test.
    if (current.getParentDirectory().getFullPathName() == target.getParentDirectory().getFullPathName()
        && current.getFileNameWithoutExtension() == oldName)
        setCurrentPreset (target);

    // Relisting a folder above chose no row, and the new name may have moved the preset to another
    // place in the list, so its row is looked up again.
    if (const auto row = listModel.rowOfFile (target); row >= 0)
        fileList.selectRow (row);
}

void MPresetManager::renameFolder (const juce::File& folder, const juce::String& newName)
{
    const auto renamed = library.renameFolder (folder, newName);

    if (! reportRename (renamed, "Rename Folder", "A folder with that name already exists.", "Could not rename folder."))
        return;

    listModel.rebuildFileList (renamed.file);
    fileList.updateContent();
    // The old items still carry the folder's former path, so the tree is built again and the
    // renamed folder selected in it.
    rebuildTree (renamed.file);
    resized();
}

void MPresetManager::confirmDelete()
{
    const auto target = selectedTarget();

    // the answer acts on this, whatever is clicked while the question shows
    pendingDelete = target;

    if (target.isFolder)
    {
        // nothing to ask about when the folder is the root or has gone from the disk
        if (target.file == juce::File())
            return;

        deletePanel.setMessageOnly (false);
        deletePanel.showMessage ("Delete folder '" + target.file.getFileName() + "'?");
        return;
    }

    if (target.file == juce::File())
        return;

    const auto name = target.file.getFileNameWithoutExtension();

    if (name.equalsIgnoreCase ("Default"))
    {
        deletePanel.setMessageOnly (true);
        deletePanel.showMessage ("Cannot delete the Default Preset!");
        return;
    }

    deletePanel.setMessageOnly (false);
    deletePanel.showMessage ("Delete preset '" + name + "'?");
}

void MPresetManager::deleteSelected()
{
    deleteTargetOf (selectedTarget());
}

void MPresetManager::deleteTarget()
{
    // As with renaming, the recorded target is emptied as it is read, so a second confirmation
    // deletes nothing more.
    deleteTargetOf (std::exchange (pendingDelete, {}));
}

void MPresetManager::deleteTargetOf (const Target& target)
{
    if (target.isFolder)
    {
        const auto folder = target.file;

        // gone, or no longer a folder: nothing is deleted in its place
        if (folder == juce::File() || folder == presetRoot || ! folder.isDirectory())
            return;

        // nothing is ever deleted for good: what no trash can take stays where it is
        const auto trashed = Trash::moveToTrash (folder);

        if (! trashed)
            showAlert ("Delete Folder", trashFailureMessage ("folder '" + folder.getFileName() + "'", trashed));

        if (trashed.outcome == Trash::Outcome::notMoved || trashed.outcome == Trash::Outcome::mountPoint)
            return;

        const auto parent = folder.getParentDirectory();
        listModel.rebuildFileList (parent);
        fileList.updateContent();
        rebuildTree (parent);
        resized();
        return;
    }

    const auto file = target.file;

    if (! file.existsAsFile() || file.getFileNameWithoutExtension().equalsIgnoreCase ("Default"))
        return;

    const auto trashed = Trash::moveToTrash (file);

    if (! trashed)
    {
        showAlert ("Delete Preset", trashFailureMessage ("preset '" + file.getFileNameWithoutExtension() + "'", trashed));
        return;
    }

    listModel.rebuildFileList (listModel.getFolder());
    fileList.updateContent();
    fileList.deselectAllRows();
}
