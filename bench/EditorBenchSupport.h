#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class PluginProcessor;

/** What the editor benchmarks share: the message loop as a host runs it, CPU clocks, the
    process's resident memory and audio played at the pace of real time.
*/
namespace EditorBenchSupport
{
/** CPU seconds of the calling thread. */
double threadCpuSeconds();

/** CPU seconds of the whole process, all threads. */
double processCpuSeconds();

/** The process's resident memory in MB, after handing freed heap pages back to the system. */
double residentMegabytes();

/** The resident memory in MB that the process's first editor adds, opened and painted at this
    width, the artwork decoded for it included.
*/
double firstEditorMegabytes (int width);

/** Runs the message loop as a host's does: asleep until the next event. */
void runMessageLoop (int milliseconds);

/** Stores the width the next editor opens at. */
void storeWidth (PluginProcessor&, int width);

/** Blocks of a loud, slowly swelling stereo signal at the pace of real time, so that the
    needles, the peak bars and the gain-reduction lamps keep moving, until stop is set. The
    thread's own CPU time so far is published in audioCpuSeconds after every block, so that a
    measurement can take it at its start and its end. beforeBlock, if given, runs
    on the audio thread before each block, as a host's automation does.
*/
void playInRealTime (PluginProcessor&,
                     const std::atomic<bool>& stop,
                     std::atomic<double>& audioCpuSeconds,
                     const std::function<void (juce::int64 block)>& beforeBlock = {});
} // namespace EditorBenchSupport
