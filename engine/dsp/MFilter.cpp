#include "engine/dsp/MFilter.h"

#include <cstring>

namespace
{
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

/** The framework's raw design for a type number, or false when the type has none. */
bool design (juce::uint32 type, double rate, double f, double q, double g, std::array<double, 6>& raw) noexcept
{
    // The framework returns six values in the order b0, b1, b2, a0, a1, a2, not yet divided by a0.
    // For a type without a design, raw is left as it was.
    switch (type)
    {
        case MFilter::lowPass:
            raw = Designs::makeLowPass (rate, f, q);
            return true;
        case MFilter::highPass:
            raw = Designs::makeHighPass (rate, f, q);
            return true;
        case MFilter::peak:
            raw = Designs::makePeakFilter (rate, f, q, g);
            return true;
        case MFilter::bandPass:
            raw = Designs::makeBandPass (rate, f, q);
            return true;
        case MFilter::lowShelf:
            raw = Designs::makeLowShelf (rate, f, q, g);
            return true;
        case MFilter::highShelf:
            raw = Designs::makeHighShelf (rate, f, q, g);
            return true;
        default:
            return false;
    }
}
// Must list the same types as design(). A type listed only here would make updateCoefficients()
// copy left coefficients that were never designed for it.
bool hasDesign (juce::uint32 type) noexcept
{
    switch (type)
    {
        case MFilter::lowPass:
        case MFilter::highPass:
        case MFilter::peak:
        case MFilter::bandPass:
        case MFilter::lowShelf:
        case MFilter::highShelf:
            return true;
        default:
            return false;
    }
}
} // namespace

MFilter::MFilter (juce::uint32 filterType)
    : type (filterType)
{
}

void MFilter::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    // The rate has to be stored before updateCoefficients() below, since both the design and its
    // frequency cap depend on it.
    sampleRate = spec.sampleRate;
    maximumBlockSize = spec.maximumBlockSize;
    numChannels = spec.numChannels;

    left.prepare (spec);
    right.prepare (spec);
    // Forces a new design even when no setting has changed, so that both sections receive
    // coefficients after their own prepare.
    hasDesigned = false;
    updateCoefficients();
    left.reset();
    right.reset();
}

void MFilter::reset() noexcept
{
    left.reset();
    right.reset();
}

void MFilter::setFrequency (float f1, float f2) noexcept
{
    // Zero, negative and NaN values all fail the test. (1000, 0) sets both channels to 1000 Hz,
    // and (0, 0) sets both to 5 Hz, because the second falls back to the first's final value.
    frequency[0] = f1 > 0.0f ? f1 : 5.0f;
    frequency[1] = f2 > 0.0f ? f2 : frequency[0];
    updateCoefficients();
}

// Compares bits rather than numbers: a NaN setting equals itself and does not cause a redesign on
// every call, while 0 and -0 differ and cost at most one extra design. Going member by member
// keeps padding bytes out of the comparison.
bool MFilter::DesignInputs::sameAs (const DesignInputs& other) const noexcept
{
    return std::memcmp (&sampleRate, &other.sampleRate, sizeof (sampleRate)) == 0 && type == other.type
           && std::memcmp (values, other.values, sizeof (values)) == 0;
}

MFilter::DesignInputs MFilter::currentDesignInputs() const noexcept
{
    // Every setting that designSection() reads has to appear here; one left out could change
    // without triggering a redesign.
    return { sampleRate, type, { frequency[0], frequency[1], q[0], q[1], gain[0], gain[1], frequencyMod[0], frequencyMod[1], qMod[0], qMod[1], gainMod[0], gainMod[1] } };
}

void MFilter::updateCoefficients() noexcept
{
    const auto inputs = currentDesignInputs();

    if (hasDesigned && inputs.sameAs (designedFrom))
        return;

    // Recorded even if the type turns out to have no design, so the attempt is not repeated until
    // an input changes.
    designedFrom = inputs;
    hasDesigned = true;
    // The left section comes first because the right one may copy its result.
    designSection (0, left);

    // the same settings give the same design: the right section takes the left one's
    const auto sameSettings = frequency[1] == frequency[0] && q[1] == q[0] && gain[1] == gain[0]
                              && frequencyMod[1] == frequencyMod[0] && qMod[1] == qMod[0] && gainMod[1] == gainMod[0];

    // Without a design the left section keeps its old coefficients, and copying them would alter
    // the right one; designSection() leaves it alone instead.
    if (sameSettings && hasDesign (type))
        right.setCoefficients (left.getCoefficients(), left.getNumCoefficients());
    else
        designSection (1, right);
}

void MFilter::designSection (int index, MIIRFilter& section) noexcept
{
    // the settings are combined in single precision, as the designs were voiced with
    const auto cap = (float) (0.476 * sampleRate);
    // Modulation is a fraction of the setting: 1000 Hz with 0.25 gives 1250 Hz. The cap keeps the
    // result below half the sample rate; at 48000 Hz it is 22848 Hz, so 20000 Hz with 0.5 gives
    // that instead of 30000 Hz.
    const auto f = juce::jmin (frequency[index] * (1.0f + frequencyMod[index]), cap);
    const auto qValue = q[index] * (1.0f + qMod[index]);
    const auto g = gain[index] * (1.0f + gainMod[index]);

    std::array<double, 6> raw {};

    // The section keeps its previous coefficients when the type has no design.
    if (! design (type, sampleRate, f, qValue, g, raw))
        return;

    const auto a0 = raw[3];
    // Dividing by a0 makes it 1, so it need not be stored: an a0 of 2 halves the other five. An a0
    // of 0 yields five zeros rather than infinities.
    const auto scale = a0 != 0.0 ? 1.0 / a0 : 0.0;
    const double normalised[] = { raw[0] * scale, raw[1] * scale, raw[2] * scale, raw[4] * scale, raw[5] * scale };
    section.setCoefficients (normalised, 5);
}

void MFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    buffer.setNotClear();

    if (bypassed || buffer.getNumChannels() == 0)
        return;

    auto* channel0 = buffer.getWritePointer (0);
    // A null second channel marks mono for processChannels(). Channels from the third on are not
    // touched.
    auto* channel1 = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    processChannels (channel0, channel1, channel0, channel1, buffer.getNumSamples());
}

void MFilter::process (const juce::dsp::AudioBlock<double>& block) noexcept
{
    if (bypassed || block.getNumChannels() == 0)
        return;

    auto* channel0 = block.getChannelPointer (0);
    auto* channel1 = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;
    processChannels (channel0, channel1, channel0, channel1, (int) block.getNumSamples());
}

void MFilter::processInto (const juce::dsp::AudioBlock<double>& source, const juce::dsp::AudioBlock<double>& destination) noexcept
{
    jassert (source.getNumChannels() == destination.getNumChannels() && source.getNumSamples() == destination.getNumSamples());

    if (bypassed || source.getNumChannels() == 0)
    {
        // Even when bypassed the destination must be filled, as the caller reads its result from
        // there.
        destination.copyFrom (source);
        return;
    }

    // channels past the two sections pass unchanged, as in place
    for (size_t c = 2; c < source.getNumChannels(); ++c)
        destination.getSingleChannelBlock (c).copyFrom (source.getSingleChannelBlock (c));

    const auto twoChannels = source.getNumChannels() > 1;
    processChannels (source.getChannelPointer (0),
                     twoChannels ? source.getChannelPointer (1) : nullptr,
                     destination.getChannelPointer (0),
                     twoChannels ? destination.getChannelPointer (1) : nullptr,
                     (int) source.getNumSamples());
}

void MFilter::process (MFilter& first, MFilter& second, const juce::dsp::AudioBlock<double>& block) noexcept
{
    // The joint pass needs both filters active and two channels. Otherwise they run in sequence,
    // each applying its own bypass and mono handling.
    if (first.bypassed || second.bypassed || block.getNumChannels() < 2)
    {
        first.process (block);
        second.process (block);
        return;
    }

    auto* channel0 = block.getChannelPointer (0);
    auto* channel1 = block.getChannelPointer (1);
    MIIRFilter::processCascade (first.left, first.right, second.left, second.right, channel0, channel1, channel0, channel1, (int) block.getNumSamples());
}

void MFilter::processInto (MFilter& first, MFilter& second, const juce::dsp::AudioBlock<double>& source, const juce::dsp::AudioBlock<double>& destination) noexcept
{
    jassert (source.getNumChannels() == destination.getNumChannels() && source.getNumSamples() == destination.getNumSamples());

    if (first.bypassed || second.bypassed || source.getNumChannels() < 2)
    {
        // The first filter fills the destination even if it is bypassed, so the second can then
        // work on it in place. The order cannot be swapped.
        first.processInto (source, destination);
        second.process (destination);
        return;
    }

    // The cascade writes only channels 0 and 1, so the others are copied here.
    for (size_t c = 2; c < source.getNumChannels(); ++c)
        destination.getSingleChannelBlock (c).copyFrom (source.getSingleChannelBlock (c));

    MIIRFilter::processCascade (first.left, first.right, second.left, second.right, source.getChannelPointer (0), source.getChannelPointer (1), destination.getChannelPointer (0), destination.getChannelPointer (1), (int) source.getNumSamples());
}

void MFilter::processChannels (const double* in0, const double* in1, double* out0, double* out1, int numSamples) noexcept
{
    // With mono input the right section does not run, and its state stays as the last stereo block
    // left it.
    if (in1 != nullptr)
        MIIRFilter::processPair (left, right, in0, in1, out0, out1, numSamples);
    else
        left.processSamples (in0, out0, numSamples, left.getCoefficients());
}
