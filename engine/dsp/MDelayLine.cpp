/*
 * Delays up to two channels by a whole number of samples, writing each sample into a circular
 * buffer before reading an older one from it. Write and read positions start equal and move down
 * one slot per sample, so the distance between write and read slot is exactly the delay.
 * Allocation sizes the buffer and ends in a reset; block processing takes one joint loop when both
 * channels share positions and delay, and otherwise runs them one after the other.
 */
#include "engine/dsp/MDelayLine.h"

MDelayLine::MDelayLine (int maximumDelayInSamples)
{
    // One slot more than the delay, because the newest sample is stored before the read: a delay
    // of 100 needs 101 slots.
    allocate (minimumChannels, juce::jmax (4, maximumDelayInSamples + 1));
}

void MDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // The longest delay is one sample short of a second, 47999 at 48000 Hz.
    allocate (juce::jmax (minimumChannels, (int) spec.numChannels), juce::jmax (4, (int) spec.sampleRate));

    // a delay set against the old capacity must still fit the new one
    for (auto& d : delay)
        d = juce::jlimit (0.0, (double) (capacity - 1), d);
}

void MDelayLine::allocate (int numChannels, int newCapacity)
{
    capacity = newCapacity;
    buffer.setSize (numChannels, capacity);
    writePos.assign ((size_t) numChannels, 0);
    readPos.assign ((size_t) numChannels, 0);
    reset();
}

void MDelayLine::reset() noexcept
{
    // The requested delays survive a reset. Both positions must return to the same slot, or the
    // delay would be off by their difference.
    std::fill (writePos.begin(), writePos.end(), 0);
    std::fill (readPos.begin(), readPos.end(), 0);
    buffer.clear();
}

//==============================================================================
void MDelayLine::setTargetDelay (double delayInSamples, int channel) noexcept
{
    const auto limited = juce::jlimit (0.0, (double) (capacity - 1), delayInSamples);

    if (channel == 0 || channel == -1)
        delay[0] = limited;

    if (channel == 1 || channel == -1)
        delay[1] = limited;
}

//==============================================================================
void MDelayLine::pushSample (int channel, double sample) noexcept
{
    // Push before the matching pop: with a delay of 0 the pop reads the very slot written here.
    auto& pos = writePos[(size_t) channel];
    buffer.setSample (channel, pos, sample);
    pos = wrapDown (pos);
}

double MDelayLine::popSample (int channel) noexcept
{
    auto& pos = readPos[(size_t) channel];
    // The fraction is dropped, so 10.7 delays by 10 samples.
    delayInt[channel] = (int) delay[channel];
    // With capacity 4, a sample pushed at slot 0 is followed by one at slot 3; a delay of 1 then
    // reads 3 + 1 = 4, which wraps to slot 0, the earlier sample.
    const auto result = buffer.getSample (channel, wrapUp (pos + delayInt[channel]));
    pos = wrapDown (pos);
    return result;
}

void MDelayLine::process (juce::AudioBuffer<double>& io) noexcept
{
    io.setNotClear();
    const auto numChannels = juce::jmin (2, io.getNumChannels(), buffer.getNumChannels());

    // If both channels point at the same memory, the second pass must see the first one's output,
    // which the joint loop would not reproduce.
    if (numChannels == 2 && channelsInStep() && io.getReadPointer (0) != io.getReadPointer (1))
    {
        processChannelsInStep (io.getWritePointer (0), io.getWritePointer (1), io.getNumSamples());
        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
        processChannel (channel, io.getWritePointer (channel), io.getNumSamples());
}

bool MDelayLine::channelsInStep() const noexcept
{
    // Compares whole samples, as the loops use them: 10.2 and 10.9 count as equal.
    return writePos[0] == writePos[1] && readPos[0] == readPos[1] && (int) delay[0] == (int) delay[1];
}

void MDelayLine::processChannel (int channel, double* samples, int numSamples) noexcept
{
    auto* line = buffer.getWritePointer (channel);
    auto writeAt = writePos[(size_t) channel];
    auto readAt = readPos[(size_t) channel];
    const auto whole = (int) delay[channel];
    delayInt[channel] = whole;

    // the same steps as push and pop, with the positions kept in registers
    for (int i = 0; i < numSamples; ++i)
    {
        // The input is saved before the same element is overwritten with the output, which is what
        // allows working in place.
        line[writeAt] = samples[i];
        writeAt = wrapDown (writeAt);
        samples[i] = line[wrapUp (readAt + whole)];
        readAt = wrapDown (readAt);
    }

    writePos[(size_t) channel] = writeAt;
    readPos[(size_t) channel] = readAt;
}

void MDelayLine::processChannelsInStep (double* samples0, double* samples1, int numSamples) noexcept
{
    // processChannel for both at once: the channels share their positions and their delay
    auto* line0 = buffer.getWritePointer (0);
    auto* line1 = buffer.getWritePointer (1);
    auto writeAt = writePos[0];
    auto readAt = readPos[0];
    const auto whole = (int) delay[0];
    delayInt[0] = delayInt[1] = whole;

    for (int i = 0; i < numSamples; ++i)
    {
        line0[writeAt] = samples0[i];
        line1[writeAt] = samples1[i];
        writeAt = wrapDown (writeAt);

        const auto readFrom = wrapUp (readAt + whole);
        samples0[i] = line0[readFrom];
        samples1[i] = line1[readFrom];
        readAt = wrapDown (readAt);
    }

    // Both channels get the shared positions back, so the next block can take the joint loop
    // again.
    writePos[0] = writePos[1] = writeAt;
    readPos[0] = readPos[1] = readAt;
}
