#include "EditorBenchSupport.h"

#include "engine/PluginProcessor.h"
#include "helpers/ResidentMemory.h"
#include "plugin/Identifiers.h"

#include <chrono>
#include <thread>
#include <time.h>

namespace juce
{
// the framework's own step of its message loop (the modal loop helpers are compiled out)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorBenchSupport
{
namespace
{
    double secondsOf (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }
} // namespace

double threadCpuSeconds()
{
    return secondsOf (CLOCK_THREAD_CPUTIME_ID);
}

double processCpuSeconds()
{
    return secondsOf (CLOCK_PROCESS_CPUTIME_ID);
}

double residentMegabytes()
{
    return ResidentMemory::megabytes (true);
}

void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // Passing false waits for a message, so the time is checked only between messages and the loop
    // can run past its end.
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void storeWidth (PluginProcessor& processor, int width)
{
    processor.setStateProperty (width, StateIds::width, StateIds::settingsGroup);
}

void playInRealTime (PluginProcessor& processor,
                     const std::atomic<bool>& stop,
                     std::atomic<double>& audioCpuSeconds,
                     const std::function<void (juce::int64)>& beforeBlock)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 44100.0;
    // The clock is the calling thread's own, so this must be read on the audio thread.
    const auto cpuStart = threadCpuSeconds();
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, block = 0;
    auto next = std::chrono::steady_clock::now();

    while (! stop)
    {
        if (beforeBlock != nullptr)
            beforeBlock (block++);

        for (int i = 0; i < blockSize; ++i, ++position)
        {
            const auto t = (double) position / sampleRate;
            // Swings between 0.05 and 0.95 at 0.7 Hz, one swell about every 1.4 seconds.
            const auto swell = 0.05 + 0.9 * (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t));

            // Channels 0 and 1 carry the sine one radian apart; 2 and 3 are silent. All are
            // rewritten because processing happens in place.
            for (int c = 0; c < 4; ++c)
                buffer.setSample (c, i, c < 2 ? swell * std::sin (0.06 * (double) position + c) : 0.0);
        }

        processor.processBlock (buffer, midi);
        audioCpuSeconds = threadCpuSeconds() - cpuStart;
        // Advances a fixed deadline by 11609 microseconds rather than sleeping for that long, so
        // processing time doesn't add to the period and a late block is caught up.
        next += std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
        std::this_thread::sleep_until (next);
    }
}
} // namespace EditorBenchSupport
