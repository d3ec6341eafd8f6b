#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>

/** Keeps non-finite samples (NaN, +Inf, -Inf) out of the engine. One of them inside a
    recursive filter, detector or oversampler would spoil every later sample, so the block chain
    turns them into silence where they enter and drops them where a state overflowed anyway.
    The test costs a multiplication and an or per vector of samples; samples are rewritten only
    in a block that holds a bad one.
*/
namespace FiniteGuard
{
/** True when every one of the samples is finite. Audio thread, noexcept. */
bool isFinite (const double* samples, size_t numSamples) noexcept;

/** Replaces every non-finite sample with 0; true when there was one. Audio thread, noexcept. */
bool silenceNonFinite (double* samples, size_t numSamples) noexcept;

/** The same on channels [firstChannel, firstChannel + numChannels) of a buffer, as far as it
    has them. Audio thread, noexcept.
*/
bool silenceNonFinite (juce::AudioBuffer<double>& buffer, int firstChannel, int numChannels) noexcept;
} // namespace FiniteGuard
