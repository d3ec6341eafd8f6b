#include <benchmark/benchmark.h>

#include <thread>

#include "EditorBenchSupport.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"

using namespace EditorBenchSupport;

// A long session: one instance with its editor open at 570 x 1104 on a real window, audio at
// the pace of real time with every parameter automated, 1,000 preset loads through the preset
// manager and 100 closings and openings of the editor spread over the run. It prints the
// resident memory at the start, after the first minute and at the end, and the CPU share of
// everything but the audio thread. MARVOLT_SOAK_SECONDS sets the length (default 180 s).
// Run it alone: scripts/bench.sh --soak.
namespace
{
constexpr int soakWidth = 570;
constexpr int presetLoads = 1000;
constexpr int editorCycles = 100;

double soakSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("MARVOLT_SOAK_SECONDS", "180");
    return juce::jmax (10.0, text.getDoubleValue());
}

/** Each parameter on a slow wave of its own, written as a VST3 host writes automation. */
void automateEveryParameter (PluginProcessor& processor, juce::int64 block)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const auto period = 200.0 + 37.0 * i;
        const auto value = (float) (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (double) block / period));
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
}

/** Two presets that differ in every knob, so that each load changes the controls. */
juce::Array<juce::File> writePresets (PluginProcessor& processor)
{
    juce::Array<juce::File> presets;
    const auto folder = processor.presetStore.getPresetFolder();

    for (const auto setting : { 0.2f, 0.8f })
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (setting);

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto file = folder.getChildFile ("Soak " + juce::String (setting) + StateIds::presetExtension);
        PresetFile::write (file, block);
        presets.add (file);
    }

    return presets;
}

std::unique_ptr<PluginEditor> openOnScreen (PluginProcessor& processor)
{
    storeWidth (processor, soakWidth);
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
    editor->setTopLeftPosition (50, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    return editor;
}

void LongSession (benchmark::State& state)
{
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto presets = writePresets (processor);
    auto editor = openOnScreen (processor);

    std::atomic<bool> stop { false };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio ([&]
                       { playInRealTime (processor, stop, audioCpu, [&] (juce::int64 block)
                                         { automateEveryParameter (processor, block); }); });

    runMessageLoop (1000);

    const auto seconds = soakSeconds();
    const auto firstMinute = juce::jmin (60.0, seconds / 2.0);
    const auto atStart = residentMegabytes();
    double afterFirstMinute = 0.0;
    std::printf ("soak: %.0f s, resident at start %.1f MB\n", seconds, atStart);
    std::fflush (stdout);

    // the audio thread's time is taken off at both ends, so its warm-up does not count
    const double audioStart = audioCpu;
    const auto processStart = processCpuSeconds() - audioStart;
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [&]
    { return 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallStart); };

    // events in order, evenly over the run: preset loads, every tenth of them an editor cycle
    const auto eventInterval = seconds / presetLoads;
    int loads = 0, cycles = 0;

    for (auto _ : state)
    {
        while (elapsed() < seconds)
        {
            const auto nextEvent = (loads + 1) * eventInterval;
            runMessageLoop (juce::jmax (1, (int) (1000.0 * (nextEvent - elapsed()))));

            if (afterFirstMinute == 0.0 && elapsed() >= firstMinute)
            {
                afterFirstMinute = residentMegabytes();
                std::printf ("soak: resident after %.0f s %.1f MB\n", firstMinute, afterFirstMinute);
                std::fflush (stdout);
            }

            if (loads < presetLoads)
            {
                editor->mainPanel.presetManager.loadPresetFile (presets[loads % presets.size()]);
                ++loads;
            }

            if (cycles < editorCycles && loads % (presetLoads / editorCycles) == 0)
            {
                editor.reset();
                runMessageLoop (50);
                editor = openOnScreen (processor);
                ++cycles;
            }
        }
    }

    const auto wall = elapsed();
    const auto atEnd = residentMegabytes();
    const double audioEnd = audioCpu;
    const auto cpu = processCpuSeconds() - audioEnd - processStart;
    stop = true;
    audio.join();
    editor.reset();

    std::printf ("soak: %d preset loads, %d editor cycles; resident at end %.1f MB (%+.1f MB since %.0f s)\n",
                 loads,
                 cycles,
                 atEnd,
                 atEnd - afterFirstMinute,
                 firstMinute);
    std::printf ("soak: CPU of all but the audio thread %.2f %% of a core; audio thread %.2f %%\n",
                 100.0 * cpu / wall,
                 100.0 * (audioEnd - audioStart) / wall);
    std::fflush (stdout);

    state.counters["resident_start_mb"] = atStart;
    state.counters["resident_first_minute_mb"] = afterFirstMinute;
    state.counters["resident_end_mb"] = atEnd;
    state.counters["editor_cpu_percent"] = 100.0 * cpu / wall;
}
} // namespace

BENCHMARK (LongSession)->Iterations (1)->Unit (benchmark::kSecond);
