#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The RMS level of one channel averaged over a short moving window of blocks, held as a
    maximum until the editor takes it. The audio thread only ever raises the maximum and sets the
    new-value flag; the editor exchanges both, so neither side waits for the other.
*/
class AveragedLevel
{
public:
    AveragedLevel();

    /** Empties the window and fills it with the given number of 0 dB entries. Message thread,
        never while audio runs.
    */
    void prepare (int windowLength);

    /** Shifts the block's RMS level in dB into the window, raises the maximum to the window's
        mean and sets the new-value flag. Audio thread; no allocation.
    */
    void push (float rmsDb) noexcept;

    /** The window's entries, oldest first. */
    const juce::Array<float>& getWindow() const noexcept { return window; }

    //==============================================================================
    std::atomic<double> max { -60.0 };
    std::atomic<bool> isNew { false };
    std::atomic<double> last { -90.0 };

private:
    juce::Array<float> window;
    int windowLength = 8;
};
