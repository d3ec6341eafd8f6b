#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** A whole-sample delay for the first two channels of a buffer, used to keep the dry and the
    bypassed signal in time with the oversampled path. It follows juce::dsp::DelayLine without
    interpolation: positions run downwards through a circular buffer of one second, and a new
    delay takes effect at the next sample, without a ramp.

    Construct with a maximum delay, prepare, then push and pop samples or process buffers on
    the audio thread. setTargetDelay belongs to the same thread as the processing.
*/
class MDelayLine
{
public:
    //==============================================================================
    /** Makes a two-channel line that holds up to maximumDelayInSamples until it is prepared. */
    explicit MDelayLine (int maximumDelayInSamples);

    /** Makes room for one second at the process spec's rate and clears it; the delays set before stay.
        Allocates: not for the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the buffer and the positions. Audio thread, noexcept. */
    void reset() noexcept;

    //==============================================================================
    /** Sets the delay in samples of channel 0, 1 or, with -1, of both, limited to
        [0, capacity - 1]. Audio thread, noexcept.
    */
    void setTargetDelay (double delayInSamples, int channel) noexcept;

    /** The requested delay of channel 0 or 1, in samples. */
    double getDelay (int channel) const noexcept { return delay[channel == 1 ? 1 : 0]; }

    /** The number of samples the buffer holds per channel. */
    int getCapacity() const noexcept { return capacity; }

    //==============================================================================
    /** Writes one sample into a channel's line. Audio thread, noexcept. */
    void pushSample (int channel, double sample) noexcept;

    /** Reads the sample that lies the channel's delay behind the last push. Audio thread, noexcept. */
    double popSample (int channel) noexcept;

    /** Delays channels 0 and 1 of the buffer in place; further channels are untouched.
        Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

private:
    //==============================================================================
    // Two channels at least, whatever the process spec says: a host's bypassed buffer can carry
    // side-chain channels after a mono main input, and channel 1 must not reach past the line.
    static constexpr int minimumChannels = 2;

    void allocate (int numChannels, int newCapacity);

    // process per channel, or for both channels in one pass while they move together (the
    // usual case, as the delays are set for both)
    bool channelsInStep() const noexcept;
    void processChannel (int channel, double* samples, int numSamples) noexcept;
    void processChannelsInStep (double* samples0, double* samples1, int numSamples) noexcept;

    // circular steps without a division: positions stay in [0, capacity), and a delay is below
    // the capacity, so one subtraction or addition wraps
    int wrapDown (int position) const noexcept { return position == 0 ? capacity - 1 : position - 1; }
    int wrapUp (int position) const noexcept { return position >= capacity ? position - capacity : position; }

    //==============================================================================
    double sampleRate = 44100.0;
    juce::AudioBuffer<double> buffer;
    int capacity = 4;

    // circular positions, one per channel, counting downwards
    std::vector<int> writePos, readPos;

    // the delay requested per channel and the whole-sample delay in use
    double delay[2] = { 0.0, 0.0 };
    int delayInt[2] = { 0, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MDelayLine)
};
