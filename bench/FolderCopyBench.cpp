#include <benchmark/benchmark.h>

#include "helpers/TemporaryHome.h"
#include "presets/browser/PresetFileOperations.h"

#include <unistd.h>

// A folder copy (a Shift-drop in the tree) of a preset folder that holds a 256 MB sample file
// beside its presets: the time it takes and how far it raises the process's peak resident
// memory, which a copy that streams keeps at its chunk size whatever the file's size.
namespace
{
constexpr off_t sampleBytes = 256 * 1024 * 1024;

double peakResidentMegabytes()
{
    juce::StringArray status;
    status.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : status)
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

// the peak starts again from what is resident now
void resetPeakResident()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}

void CopyFolderHoldingALargeFile (benchmark::State& state)
{
    const TemporaryHome home;
    const auto folder = home.home().getChildFile ("Drums");
    folder.getChildFile ("Kick.MarvoltPreset").create();
    folder.getChildFile ("Kick.MarvoltPreset").replaceWithText ("kick");
    const auto sample = folder.getChildFile ("Room.wav");
    sample.create();

    // written for real, not a hole: the copy reads every byte from the page cache
    {
        juce::FileOutputStream out (sample);
        juce::MemoryBlock chunk (1024 * 1024, true);

        for (off_t written = 0; written < sampleBytes; written += (off_t) chunk.getSize())
            out.write (chunk.getData(), chunk.getSize());
    }

    double growth = 0.0;

    for (auto _ : state)
    {
        const auto target = home.home().getChildFile ("Copy");
        resetPeakResident();
        const auto before = peakResidentMegabytes();

        if (! PresetFileOperations::copyFolder (folder, target))
            state.SkipWithError ("the folder was not copied");

        growth = std::max (growth, peakResidentMegabytes() - before);
        state.PauseTiming();
        target.deleteRecursively (false);
        state.ResumeTiming();
    }

    state.counters["peak_resident_growth_mb"] = growth;
    state.SetBytesProcessed ((int64_t) state.iterations() * sampleBytes);
}
} // namespace

BENCHMARK (CopyFolderHoldingALargeFile)->Unit (benchmark::kMillisecond)->Iterations (3);
