#include <benchmark/benchmark.h>

#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"
#include "presets/MPresetManager.h"
#include "presets/browser/DragDescriptions.h"

namespace juce
{
// the framework's own step of its message loop
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// The folder tree on a large library: 200 folders in 4 levels (5, 15, 45, 135) holding 5,000
// presets, 25 in each. Every folder is shown open, as the browser shows them, so opening the
// browser lists the whole hierarchy from the disk.
namespace
{
void runMessageLoop()
{
    for (int i = 0; i < 10000; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

struct LargeLibrary
{
    LargeLibrary()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        addFolders (home.presetRoot(), 1, block);

        deepest = home.presetRoot().getChildFile ("Level1 5/Level2 3/Level3 3/Level4 3");
        processor.setStateProperty ("Level1 5\\Level2 3\\Level3 3\\Level4 3\\Preset 25", StateIds::presetName, "EXTRA");

        manager = std::make_unique<MPresetManager> (&processor);
        manager->setBounds (0, 0, 552, 285);
        runMessageLoop();
    }

    void addFolders (const juce::File& parent, int level, const juce::MemoryBlock& block)
    {
        if (level > 4)
            return;

        for (int i = 1; i <= (level == 1 ? 5 : 3); ++i)
        {
            const auto folder = parent.getChildFile ("Level" + juce::String (level) + " " + juce::String (i));
            folder.createDirectory();
            ++folders;

            for (int p = 1; p <= 25; ++p)
                folder.getChildFile ("Preset " + juce::String (p) + ".MarvoltPreset").replaceWithData (block.getData(), block.getSize());

            addFolders (folder, level + 1, block);
        }
    }

    void paintBrowser()
    {
        juce::Graphics g (canvas);
        manager->paintEntireComponent (g, true);
    }

    MTreeViewItem& itemFor (const juce::File& folder)
    {
        return *manager->findItemForFile (*manager->tree.getRootItem(), folder);
    }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    std::unique_ptr<MPresetManager> manager;
    juce::File deepest;
    int folders = 0;
    juce::Image canvas { juce::Image::ARGB, 552, 285, true };
};

void OpenBrowserOnLargeLibrary (benchmark::State& state)
{
    LargeLibrary library;

    for (auto _ : state)
    {
        // the name button: the tree built anew, opened at the current preset's folder
        library.manager->showCurrentPresetInBrowser();
        runMessageLoop();
        library.paintBrowser();

        state.PauseTiming();
        library.manager->setBrowserOpen (false);
        state.ResumeTiming();
    }

    state.counters["folders"] = library.folders;
    state.counters["rows"] = library.manager->tree.getNumRowsInTree();
}

void RebuildTreeOnLargeLibrary (benchmark::State& state)
{
    LargeLibrary library;

    for (auto _ : state)
    {
        // what an A/B switch and the arrow buttons do: every folder listed from the disk again
        library.manager->reloadBrowserAtCurrentPreset();
        runMessageLoop();
        library.paintBrowser();
    }

    state.counters["rows"] = library.manager->tree.getNumRowsInTree();
}

void ExpandFolderOnLargeLibrary (benchmark::State& state)
{
    LargeLibrary library;
    library.manager->showCurrentPresetInBrowser();
    runMessageLoop();
    auto& folder = library.itemFor (library.home.presetRoot().getChildFile ("Level1 2"));

    for (auto _ : state)
    {
        state.PauseTiming();
        folder.setOpen (false);
        runMessageLoop();
        state.ResumeTiming();

        // opening lists its 39 folders below it from the disk, then the rows are laid out
        folder.setOpen (true);
        runMessageLoop();
        library.paintBrowser();
    }
}

void DropPresetOnLargeLibrary (benchmark::State& state)
{
    LargeLibrary library;
    library.manager->showCurrentPresetInBrowser();
    runMessageLoop();

    const auto a = library.home.presetRoot().getChildFile ("Level1 1/Level2 1");
    const auto b = library.home.presetRoot().getChildFile ("Level1 4/Level2 2/Level3 1");
    a.getChildFile ("Traveller.MarvoltPreset").replaceWithText ("preset");
    auto from = a, to = b;

    for (auto _ : state)
    {
        // a preset dragged from the list onto a folder row: the move, the rebuild of the tree
        // below the preset folder on the next turn of the message loop, and the repaint
        const juce::DragAndDropTarget::SourceDetails drag (createFilesDragDescription ({ from.getChildFile ("Traveller.MarvoltPreset") }),
                                                           &library.manager->fileList,
                                                           {});
        library.itemFor (to).itemDropped (drag, 0);
        runMessageLoop();
        library.paintBrowser();

        std::swap (from, to);
    }

    if (! from.getChildFile ("Traveller.MarvoltPreset").existsAsFile())
        state.SkipWithError ("the preset did not move");
}
} // namespace

BENCHMARK (OpenBrowserOnLargeLibrary)->Unit (benchmark::kMillisecond);
BENCHMARK (RebuildTreeOnLargeLibrary)->Unit (benchmark::kMillisecond);
BENCHMARK (ExpandFolderOnLargeLibrary)->Unit (benchmark::kMillisecond);
BENCHMARK (DropPresetOnLargeLibrary)->Unit (benchmark::kMillisecond);
