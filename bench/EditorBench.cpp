#include <benchmark/benchmark.h>

#include <thread>

#include "EditorBenchSupport.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"

using namespace EditorBenchSupport;

// What the editor costs: opening it (construction and the first paint, as a host's first
// frame), the memory an open editor holds, one step of a live resize, a preset load with the
// editor open, and the CPU the process takes with the editor on a real window of the display:
// at rest with no audio, and with audio moving both meters. An empty window with one 30 ms
// timer gives the framework's own floor beside them.
namespace
{
/** Opens an editor and paints its first frame into an image, as a host's first frame. */
void openAndPaint (PluginProcessor& processor, int width, benchmark::State* state)
{
    storeWidth (processor, width);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
    }
    benchmark::DoNotOptimize (frame.getPixelAt (1, 1));

    if (state != nullptr)
        state->PauseTiming();

    editor.reset();

    if (state != nullptr)
        state->ResumeTiming();
}

void paintWhole (juce::Component& component, juce::Image& frame)
{
    if (frame.getWidth() != component.getWidth() || frame.getHeight() != component.getHeight())
        frame = juce::Image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);

    juce::Graphics g (frame);
    component.paintEntireComponent (g, true);
}

void EditorOpening (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;

    // the first editor of a process decodes the artwork; later ones share the decoded images
    const auto start = juce::Time::getMillisecondCounterHiRes();
    openAndPaint (processor, width, nullptr);
    const auto firstOpenMs = juce::Time::getMillisecondCounterHiRes() - start;

    for (auto _ : state)
        openAndPaint (processor, width, &state);

    state.counters["first_open_ms"] = firstOpenMs;
}

/** The resident memory an editor adds, opened and painted at this width. */
double memoryOfAnEditor (PluginProcessor& processor, int width)
{
    const auto before = residentMegabytes();
    storeWidth (processor, width);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image frame;
    paintWhole (*editor, frame);
    frame = {};
    return residentMegabytes() - before;
}

/** The first editor's memory, from a process of its own that measures nothing else. */
double firstEditorInItsOwnProcess (int width)
{
    juce::ChildProcess child;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! child.start (juce::StringArray { program, "--first-editor-memory=" + juce::String (width) }))
        return -1.0;

    const auto output = child.readAllProcessOutput();
    return child.getExitCode() == 0 ? output.getDoubleValue() : -1.0;
}

/** The resident memory an open, painted editor adds to the process: the first one of a
    process with the artwork it decodes, and a later one, which shares the artwork.
*/
void EditorMemory (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    openAndPaint (processor, width, nullptr);

    double added = 0.0;

    for (auto _ : state)
        added += memoryOfAnEditor (processor, width);

    state.counters["editor_resident_mb"] = added / (double) state.iterations();
    state.counters["first_editor_resident_mb"] = firstEditorInItsOwnProcess (width);
}

} // namespace

double EditorBenchSupport::firstEditorMegabytes (int width)
{
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    return memoryOfAnEditor (processor, width);
}

namespace
{
/** One step of a live resize: the new size and the paint of the whole window at it. */
void EditorResizeStep (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    storeWidth (processor, width);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image frame;
    paintWhole (*editor, frame);

    int step = 0;

    for (auto _ : state)
    {
        // a drag of the corner a few pixels a step, back and forth around the width
        const auto w = width + 3 * (step++ % 8);
        editor->setSize (w, (int) (w / 285.0 * 552.0));
        paintWhole (*editor, frame);
    }
}

/** A preset loaded through the preset manager with the editor open, up to the editor's next
    paint, which brings the editor up to date with it.
*/
void EditorPresetLoad (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    storeWidth (processor, width);
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
    juce::Image frame;
    paintWhole (*editor, frame);

    const auto preset = processor.presetStore.getPresetFolder().getChildFile ("Default" + StateIds::presetExtension);

    for (auto _ : state)
    {
        editor->mainPanel.presetManager.loadPresetFile (preset);
        paintWhole (*editor, frame);
    }
}

/** The editor on a real window of the display, with the process's CPU share measured over ten
    seconds of the message loop: all threads but the audio one (whose own time is taken off).
*/
struct EditorOnScreen
{
    EditorOnScreen (PluginProcessor& p, int width)
    {
        storeWidth (p, width);
        editor.reset (p.createEditorIfNeeded());
        editor->setTopLeftPosition (50, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct CpuShare
{
    double process = 0.0, messageThread = 0.0, wall = 0.0;

    template <typename Run>
    void measure (Run&& run, const std::atomic<double>& audioCpu)
    {
        const auto processStart = processCpuSeconds() - audioCpu;
        const auto threadStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        run();
        process += processCpuSeconds() - audioCpu - processStart;
        messageThread += threadCpuSeconds() - threadStart;
        wall += 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallStart);
    }

    void report (benchmark::State& state) const
    {
        state.counters["process_cpu_percent"] = 100.0 * process / wall;
        state.counters["message_thread_cpu_percent"] = 100.0 * messageThread / wall;
    }
};

constexpr int measuredMs = 10000;

void EditorRunning (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    EditorOnScreen onScreen (processor, width);

    std::atomic<bool> stop { false };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio ([&]
                       { playInRealTime (processor, stop, audioCpu); });
    runMessageLoop (500);

    CpuShare share;

    for (auto _ : state)
        share.measure ([]
                       { runMessageLoop (measuredMs); },
                       audioCpu);

    stop = true;
    audio.join();
    share.report (state);
    onScreen.editor.reset();
}

/** The process's CPU share while the message loop runs and no audio arrives. */
void measureAtRest (benchmark::State& state)
{
    const std::atomic<double> noAudio { 0.0 };
    CpuShare share;

    for (auto _ : state)
        share.measure ([]
                       { runMessageLoop (measuredMs); },
                       noAudio);

    share.report (state);
}

/** At rest: prepared as a host prepares it, no audio arriving, nothing on screen changing. */
void EditorIdle (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    EditorOnScreen onScreen (processor, width);
    runMessageLoop (1500);

    measureAtRest (state);
    onScreen.editor.reset();
}

/** The framework's own floor: an empty window and one 30 ms timer that does nothing. */
void EmptyWindowIdle (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    struct EmptyWindow : juce::Component, juce::Timer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void timerCallback() override {}
    } window;

    window.setBounds (50, 20, 285, 552);
    window.setOpaque (true);
    window.addToDesktop (0);
    window.setVisible (true);
    window.startTimer (30);
    runMessageLoop (1500);

    measureAtRest (state);
}
} // namespace

BENCHMARK (EditorOpening)->ArgName ("width")->Arg (285)->Arg (570)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorMemory)->ArgName ("width")->Arg (285)->Arg (400)->Arg (570)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorResizeStep)->ArgName ("width")->Arg (285)->Arg (400)->Arg (570)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPresetLoad)->ArgName ("width")->Arg (285)->Arg (400)->Arg (570)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRunning)->ArgName ("width")->Arg (285)->Arg (400)->Arg (570)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (EditorIdle)->ArgName ("width")->Arg (285)->Arg (570)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (EmptyWindowIdle)->Iterations (1)->Unit (benchmark::kSecond);
