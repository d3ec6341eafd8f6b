#include <benchmark/benchmark.h>

#include "helpers/TemporaryHome.h"
#include "presets/MPresetManager.h"

// The preset browser on a folder of 5,000 presets: opening it (which lists and sorts the
// folder) and scrolling its list (which paints the rows in view). Files are listed, never read.
namespace
{
constexpr int presetCount = 5000;

struct BrowserOnManyPresets
{
    BrowserOnManyPresets()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto root = home.presetRoot();

        for (int i = 0; i < presetCount; ++i)
        {
            const auto name = "Preset " + juce::String (presetCount - i).paddedLeft ('0', 4);
            root.getChildFile (name + ".MarvoltPreset").replaceWithData (block.getData(), block.getSize());
        }

        manager.setBounds (0, 0, 552, 285);
    }

    void paintList()
    {
        juce::Graphics g (canvas);
        manager.fileList.paintEntireComponent (g, true);
    }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    MPresetManager manager { &processor };
    juce::Image canvas { juce::Image::ARGB, 276, 247, true };
};

void OpenBrowserOn5000Presets (benchmark::State& state)
{
    BrowserOnManyPresets browser;

    for (auto _ : state)
    {
        browser.manager.showCurrentPresetInBrowser();
        browser.paintList();

        state.PauseTiming();
        browser.manager.setBrowserOpen (false);
        state.ResumeTiming();
    }

    state.counters["rows"] = browser.manager.listModel.getNumRows();
}

void ScrollListOf5000Presets (benchmark::State& state)
{
    BrowserOnManyPresets browser;
    browser.manager.showCurrentPresetInBrowser();
    auto& list = browser.manager.fileList;
    int row = 0;

    for (auto _ : state)
    {
        // one page down each time, wrapping at the end
        row = (row + 11) % presetCount;
        list.scrollToEnsureRowIsOnscreen (row);
        browser.paintList();
    }

    state.counters["rows"] = browser.manager.listModel.getNumRows();
}
} // namespace

BENCHMARK (OpenBrowserOn5000Presets)->Unit (benchmark::kMillisecond);
BENCHMARK (ScrollListOf5000Presets)->Unit (benchmark::kMicrosecond);
