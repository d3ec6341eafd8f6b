#pragma once

#include "engine/dsp/MIIRFilter.h"

/** A stereo second-order filter of a fixed type whose frequency, Q and gain may change at any
    time, even every sample, without zipper noise: each channel's section glides its
    coefficients towards the latest design.

    The owner writes the settings below directly and then calls updateCoefficients(); channel 0
    runs through the left section, channel 1 through the right one, further channels are left
    alone. A type number without a design passes the signal unchanged.
*/
class MFilter
{
public:
    //==============================================================================
    /** The type numbers that have a design; the designs are the framework's IIR designs. */
    enum Type : juce::uint32
    {
        lowPass = 1,
        highPass = 3,
        peak = 4,
        bandPass = 5,
        lowShelf = 7,
        highShelf = 8
    };

    explicit MFilter (juce::uint32 filterType);

    //==============================================================================
    /** Stores the process spec, designs both sections and starts them as wires that glide to the
        design. Not for the audio thread while it processes this filter; allocates nothing.
    */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Clears both sections' states; the coefficients stay. Audio thread, noexcept. */
    void reset() noexcept;

    /** Sets the left section's frequency in Hz (5 Hz when f1 <= 0) and the right one's (f2, or
        the left value when f2 <= 0), then redesigns. Audio thread safe, noexcept.
    */
    void setFrequency (float f1, float f2) noexcept;

    /** Designs both sections' target coefficients from the settings. Cheap enough to call every
        sample; allocates nothing. Audio thread, noexcept.
    */
    void updateCoefficients() noexcept;

    void setBypassed (bool shouldBeBypassed) noexcept { bypassed = shouldBeBypassed; }

    /** True while processing would leave every sample exactly as it is: bypassed, or both
        sections sitting on a unity design with an empty state.
    */
    bool passesUnchanged() const noexcept { return bypassed || (left.isExactWire() && right.isExactWire()); }

    //==============================================================================
    /** Filters channels 0 and 1 in place and marks the buffer as not clear. Audio thread, noexcept. */
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    /** The same on a block, for oversampled blocks. Audio thread, noexcept. */
    void process (const juce::dsp::AudioBlock<double>& block) noexcept;

    /** Filters `source` into `destination` (same shape, other memory): the same as copying it
        there and processing the copy, without the copy. Audio thread, noexcept.
    */
    void processInto (const juce::dsp::AudioBlock<double>& source, const juce::dsp::AudioBlock<double>& destination) noexcept;

    /** first.process (block), then second.process (block), with both filters' sections in one
        register where they can be (MIIRFilter::processCascade). Audio thread, noexcept.
    */
    static void process (MFilter& first, MFilter& second, const juce::dsp::AudioBlock<double>& block) noexcept;

    /** first.processInto (source, destination), then second.process (destination), the same way. */
    static void processInto (MFilter& first, MFilter& second, const juce::dsp::AudioBlock<double>& source, const juce::dsp::AudioBlock<double>& destination) noexcept;

    //==============================================================================
    // Settings, written by the owner; index 0 is the left section, 1 the right one.
    // Effective values are base × (1 + mod). Gains are linear factors.
    bool bypassed = false;
    double sampleRate = 44100.0;
    juce::uint32 maximumBlockSize = 512;
    juce::uint32 numChannels = 1;
    float frequency[2] { 100.0f, 100.0f };
    float q[2] { 0.707f, 0.707f };
    float gain[2] { 1.0f, 1.0f };
    float frequencyMod[2] { 0.0f, 0.0f };
    float qMod[2] { 0.0f, 0.0f };
    float gainMod[2] { 0.0f, 0.0f };
    juce::uint32 type;

private:
    //==============================================================================
    /** Everything a design depends on, compared bit for bit: equal inputs give the same design. */
    struct DesignInputs
    {
        double sampleRate;
        juce::uint32 type;
        float values[12];

        bool sameAs (const DesignInputs& other) const noexcept;
    };

    DesignInputs currentDesignInputs() const noexcept;
    void designSection (int index, MIIRFilter& section) noexcept;
    void processChannels (const double* in0, const double* in1, double* out0, double* out1, int numSamples) noexcept;

    //==============================================================================
    MIIRFilter left, right;

    // the inputs of the design the sections hold, so that a redesign with nothing changed
    // (a steering value that stayed put) costs only the comparison
    DesignInputs designedFrom {};
    bool hasDesigned = false;

    JUCE_LEAK_DETECTOR (MFilter)
};
