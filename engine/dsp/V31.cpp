#include "engine/dsp/V31.h"

namespace
{
// Indexed by Setting, so the order must match the enum: entry 1 is 20 Hz for bandFrequency, entry
// 10 is 20000 Hz for detectorLowPassFrequency.
constexpr float constructionValues[V31::numSettings] = { 1.0f, 20.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 20000.0f, 0.0f, 0.0f };
constexpr float floorDb = -100.0f;
} // namespace

V31::V31()
{
    // No pending bits are set here: getParameter and steerBell see these values, but they are not
    // pushed into the filters or gain computers.
    for (int i = 0; i < numSettings; ++i)
        settings[i].store (constructionValues[i]);
}

void V31::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    bandFilter.prepare (spec);

    for (auto* filter : { &detectorLowPass, &detectorHighPass })
    {
        filter->prepare (spec);
        filter->q[0] = filter->q[1] = 0.707f;
        filter->updateCoefficients();
    }

    for (auto& computer : gainComputers)
        computer.prepare (spec);

    applyPendingSettings();
}

void V31::reset() noexcept
{
    for (auto& computer : gainComputers)
        computer.prepare (spec);

    // a gain steered by a broken analysis must not outlive it
    bandFilter.gain[0] = bandFilter.gain[1] = decibelsToGain (settings[bandGainDb].load (std::memory_order_relaxed));

    for (auto* filter : { &bandFilter, &detectorLowPass, &detectorHighPass })
        filter->prepare (spec);
}

//==============================================================================
void V31::setParameter (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, (int) numSettings))
        return;

    // The value goes in before its bit. The release pairs with the acquire in
    // applyPendingSettings, so a thread that sees bit 3 also sees the bandGainDb stored before it.
    // Several writes between blocks collapse into the latest.
    settings[index].exchange (value);
    pendingSettings.fetch_or (1u << index, std::memory_order_release);
}

float V31::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numSettings) ? settings[index].load() : 0.0f;
}

void V31::applyPendingSettings() noexcept
{
    // Reading and clearing in one step loses no change: a bit set afterwards waits for the next
    // block. Pending 0b1010 applies settings 1 and 3, in index order rather than the order of
    // writing.
    const auto pending = pendingSettings.exchange (0, std::memory_order_acquire);

    for (int index = 0; pending != 0 && index < numSettings; ++index)
        if ((pending & (1u << index)) != 0)
            applySetting (index, settings[index].load (std::memory_order_relaxed));
}

template <typename Change>
void V31::changeGainComputers (Change&& change) noexcept
{
    for (auto& computer : gainComputers)
    {
        change (computer);
        computer.updateCoefficients();
    }
}

void V31::applySetting (int index, float value) noexcept
{
    switch (index)
    {
        case bandOn:
            bandFilter.setBypassed (value == 0.0f);
            break;
        case bandFrequency:
            bandFilter.setFrequency (value, -1.0f);
            break;
        case bandQ:
            bandFilter.q[0] = bandFilter.q[1] = value;
            bandFilter.updateCoefficients();
            break;
        case bandGainDb:
            // Sets the unmodulated base for the coming block; steerBell puts the reduction back on
            // when the block ends.
            bandFilter.gain[0] = bandFilter.gain[1] = decibelsToGain (value);
            bandFilter.updateCoefficients();
            break;
        case threshold:
            changeGainComputers ([value] (GainComputer& c)
                                 { c.threshold = value; });
            break;
        case attack:
            changeGainComputers ([value] (GainComputer& c)
                                 { c.attackTime = value; });
            break;
        case release:
            changeGainComputers ([value] (GainComputer& c)
                                 { c.releaseTime = value; });
            break;
        case ratio:
            changeGainComputers ([value] (GainComputer& c)
                                 { c.ratio = value; });
            break;
        case knee:
            changeGainComputers ([value] (GainComputer& c)
                                 { c.knee = value; });
            break;
        case detectorLowPassFrequency:
            detectorLowPass.setFrequency (value, -1.0f);
            break;
        case detectorHighPassFrequency:
            detectorHighPass.setFrequency (value, -1.0f);
            break;
        default: // the modulation direction is read per block; the listen setting is only kept
            break;
    }
}

//==============================================================================
void V31::process (juce::AudioBuffer<double>& io, juce::AudioBuffer<double>& detector) noexcept
{
    applyPendingSettings();

    // the detector filters read the block before the bell changes it, so no copy is needed
    detector.setSize (io.getNumChannels(), io.getNumSamples(), false, false, true);
    MFilter::processInto (detectorLowPass, detectorHighPass, juce::dsp::AudioBlock<double> (io), juce::dsp::AudioBlock<double> (detector));

    // the bell runs with the gains found at the end of the previous block
    bandFilter.process (io);

    analyse (detector);

    steerBell();
}

void V31::analyse (juce::AudioBuffer<double>& detector) noexcept
{
    if (detector.getNumChannels() == 0)
        return;

    // only the gain after the block's last sample steers the bell
    if (detector.getNumChannels() == 2)
        GainComputer::analysePair (gainComputers[0], gainComputers[1], detector.getReadPointer (0), detector.getReadPointer (1), detector.getNumSamples());
    else
        gainComputers[0].analyse (detector.getReadPointer (0), detector.getNumSamples());
}

void V31::steerBell() noexcept
{
    const auto baseDb = settings[bandGainDb].load (std::memory_order_relaxed);
    const auto followsDown = settings[modulationDirection].load (std::memory_order_relaxed) == 1.0f;
    float sectionGain[2];

    for (int section = 0; section < 2; ++section)
    {
        // A base of 6 dB and a last gain of -5 dB give a reduction of -3 dB: following down ends
        // at 3 dB (gain about 1.41), otherwise at 9 dB (about 2.82). A positive last gain counts
        // as no reduction.
        const auto reduction = juce::jlimit (-maximumModulationDb, 0.0f, gainComputers[section].getLastGainDb());
        sectionGain[section] = decibelsToGain (followsDown ? baseDb + reduction : baseDb - reduction);
    }

    bandFilter.gain[0] = sectionGain[0];
    // The second gain is zero at or below floorDb, for example a base of -98 dB lowered by 3 dB;
    // the first section's gain then stands in.
    bandFilter.gain[1] = sectionGain[1] > 0.0f ? sectionGain[1] : sectionGain[0];
    bandFilter.updateCoefficients();
}

float V31::decibelsToGain (float decibels) noexcept
{
    return decibels <= floorDb ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}
