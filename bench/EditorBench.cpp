#include <benchmark/benchmark.h>

#include <thread>
#include <time.h>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"

namespace juce
{
// the framework's own step of its message loop (the modal loop helpers are compiled out)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What the editor costs: opening it (construction and the first paint, as a host's first
// frame), and the message thread's share of a core while it runs with audio moving both meters
// (its timers, its paints and the window system's work, on a real window of the display).
namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs the message loop as a host's does: asleep until the next event. */
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void storeWidth (PluginProcessor& processor, int width)
{
    processor.setStateProperty (width, StateIds::width, StateIds::settingsGroup);
}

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

/** Blocks of a loud, slowly swelling stereo signal at the pace of real time, so that the
    needles, the peak bars and the gain-reduction lamps keep moving.
*/
void playInRealTime (PluginProcessor& processor, const std::atomic<bool>& stop)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 44100.0;
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    int64_t position = 0;
    auto next = std::chrono::steady_clock::now();

    while (! stop)
    {
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            const auto t = (double) position / sampleRate;
            const auto swell = 0.05 + 0.9 * (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t));

            for (int c = 0; c < 4; ++c)
                buffer.setSample (c, i, c < 2 ? swell * std::sin (0.06 * (double) position + c) : 0.0);
        }

        processor.processBlock (buffer, midi);
        next += std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
        std::this_thread::sleep_until (next);
    }
}

void EditorRunning (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    storeWidth (processor, width);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (50, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
                       { playInRealTime (processor, stop); });
    runMessageLoop (500);

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop (10000);
        cpu += threadCpuSeconds() - cpuStart;
        wall += 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallStart);
    }

    stop = true;
    audio.join();
    editor.reset();

    state.counters["message_thread_cpu_percent"] = 100.0 * cpu / wall;
}
} // namespace

BENCHMARK (EditorOpening)->ArgName ("width")->Arg (285)->Arg (570)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRunning)->ArgName ("width")->Arg (285)->Arg (570)->Iterations (1)->Unit (benchmark::kSecond);
