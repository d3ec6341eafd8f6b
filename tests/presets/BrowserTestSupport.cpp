/*
 * Lets tests drive the preset browser without a running application loop, so that they decide when
 * queued messages are handled. Waiting for a condition, closing alerts, rebuilding the tree and
 * measuring rows all rest on the same message pump. The tree fixture builds its items over a real
 * folder and records the folders its items report as selected. Drag details and the Shift state
 * are supplied directly, with no mouse or keyboard involved.
 */
#include "presets/BrowserTestSupport.h"

#include "presets/browser/TreeRefresh.h"

namespace juce
{
// the framework's own step of its message loop; the tests run the loop by hand
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace BrowserTest
{
void pumpMessages()
{
    // Ends at the first call that finds the queue empty. The limit of 1000 keeps a message that
    // keeps posting itself again from holding the test here.
    for (int i = 0; i < 1000; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

bool runUntil (std::function<bool()> condition)
{
    // 200 rounds with a 10 ms sleep give 2000 ms of waiting, plus the time the messages take.
    // Pumping comes before the check, so a condition met by queued messages returns without
    // sleeping.
    for (int i = 0; i < 200; ++i)
    {
        pumpMessages();

        if (condition())
            return true;

        juce::Thread::sleep (10);
    }

    // The last round ended with a sleep, in which another thread may have made the condition true.
    return condition();
}

namespace
{
    juce::Array<juce::AlertWindow*> openAlerts()
    {
        juce::Array<juce::AlertWindow*> alerts;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                alerts.add (alert);

        return alerts;
    }
} // namespace

juce::StringArray alertTexts()
{
    juce::StringArray texts;

    for (auto* alert : openAlerts())
        texts.add (alert->getDescription());

    return texts;
}

void closeAlerts()
{
    // The windows were collected into a separate array first, so one that closes cannot upset the
    // iteration. Callbacks waiting on an alert get 0 as the result, and the pump below lets them
    // run before returning.
    for (auto* alert : openAlerts())
        alert->exitModalState (0);

    pumpMessages();
}

void makeFolders (const juce::File& base, const juce::StringArray& relativePaths)
{
    for (const auto& path : relativePaths)
        base.getChildFile (path).createDirectory();
}

juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& content)
{
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".MarvoltPreset");
    file.replaceWithText (content);
    return file;
}

juce::StringArray subItemNames (const MTreeViewItem& item)
{
    juce::StringArray names;

    for (int i = 0; i < item.getNumSubItems(); ++i)
        names.add (item.getSubItem (i)->getFolder().getFileName());

    return names;
}

//==============================================================================
TreeFixture::TreeFixture (const juce::File& presetRoot, int width, int height)
    : root (presetRoot)
{
    root.createDirectory();
    tree.setDefaultOpenness (true);
    addAndMakeVisible (tree);
    setSize (width, height);
    rebuild();
}

TreeFixture::~TreeFixture()
{
    // The tree view keeps a plain pointer to its root item, so it must let go before the item is
    // destroyed.
    tree.setRootItem (nullptr);
    superRoot.reset();
}

void TreeFixture::rebuild()
{
    tree.setRootItem (nullptr);
    superRoot.reset();

    auto onSelected = [this] (const juce::File& folder)
    { selectedFolders.add (folder); };

    superRoot = std::make_unique<SuperRootItem>();
    favourites = new FavoritesTreeItem (onSelected);
    rootFolder = new MTreeViewItem (root, onSelected);
    superRoot->showInTree (tree, favourites, rootFolder);
    // Drops whatever was reported while the items were being put in place. Folders reported during
    // the pump that follows stay recorded.
    selectedFolders.clear();
    pumpMessages();
}

void TreeFixture::resized()
{
    ++resizedCalls;
    tree.setBounds (getLocalBounds());
}

juce::Point<float> TreeFixture::rowCentre (const MTreeViewItem& item)
{
    return rowPoint (item, 0.5f);
}

juce::Point<float> TreeFixture::rowPoint (const MTreeViewItem& item, float fractionOfHeight)
{
    // Pending layout work has to run first, or the position could be out of date. For a row at y =
    // 40 with a height of 24, a fraction of 0.5 gives y = 52 in the tree, which is then converted
    // to the fixture's coordinates.
    pumpMessages();
    const auto position = item.getItemPosition (true);
    const auto inTree = juce::Point<float> ((float) position.getX() + 10.0f, (float) position.getY() + (float) item.itemHeight * fractionOfHeight);
    return getLocalPoint (&tree, inTree);
}

juce::Point<float> TreeFixture::rowCentreIn (MTreeView& tree, const MTreeViewItem& item)
{
    pumpMessages();
    const auto position = item.getItemPosition (true);
    const auto inTree = juce::Point<float> ((float) position.getX() + 10.0f, (float) position.getY() + (float) item.itemHeight * 0.5f);
    auto* top = tree.getTopLevelComponent();
    return top->getLocalPoint (&tree, inTree);
}

MTreeViewItem* TreeFixture::itemFor (const juce::File& folder)
{
    // The search starts at the preset folder's item, so the favourites node is not looked at.
    return findItemForFile (*rootFolder, folder);
}
} // namespace BrowserTest

#include "presets/browser/DragDescriptions.h"

namespace BrowserTest
{
juce::DragAndDropTarget::SourceDetails filesDrag (const juce::Array<juce::File>& files, juce::Component* source)
{
    return { createFilesDragDescription (files), source, {} };
}

juce::DragAndDropTarget::SourceDetails dirDrag (const juce::File& folder, juce::Component* source)
{
    return { createDirDragDescription (folder), source, {} };
}

ShiftHeld::ShiftHeld()
{
    // Changes the framework's global modifier state and leaves the other flags as they were.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::shiftModifier);
}

ShiftHeld::~ShiftHeld()
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutFlags (juce::ModifierKeys::shiftModifier);
}
} // namespace BrowserTest
