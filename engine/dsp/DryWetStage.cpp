#include "engine/dsp/DryWetStage.h"

DryWetStage::DryWetStage (int rule)
    : mixingRule (rule)
{
    mixer.setWetMixProportion (appliedWetProportion);
    mixer.setMixingRule (static_cast<juce::dsp::DryWetMixingRule> (mixingRule));
    mixer.setWetLatency (0);
}

void DryWetStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    mixer.reset();
    mixer.prepare (spec);
    preparedChannels = spec.numChannels;

    // the mixer starts on its gains and glides over 50 ms after a change; a little longer
    // here, so that its ramp has surely ended
    rampLength = (int) (0.05 * spec.sampleRate) + 2;
    samplesSinceChange = rampLength;
}

void DryWetStage::setWetProportion (double wetProportion) noexcept
{
    pendingWetProportion.store (juce::jlimit (0.0, 1.0, wetProportion));
}

void DryWetStage::applyPendingWetProportion() noexcept
{
    const auto wanted = pendingWetProportion.load();

    if (wanted != appliedWetProportion)
    {
        mixer.setWetMixProportion (wanted);
        appliedWetProportion = wanted;
        samplesSinceChange = 0;
    }
}

void DryWetStage::process (juce::AudioBuffer<double>& dryInOut, juce::AudioBuffer<double>& wet) noexcept
{
    dryInOut.setNotClear();
    wet.setNotClear();
    applyPendingWetProportion();

    // the mixer holds dry samples for the prepared channels only; more would be written past them
    jassert ((juce::uint32) dryInOut.getNumChannels() <= preparedChannels
             && (juce::uint32) wet.getNumChannels() <= preparedChannels);
    const auto dryChannels = juce::jmin ((size_t) dryInOut.getNumChannels(), (size_t) preparedChannels);
    const auto wetChannels = juce::jmin ((size_t) wet.getNumChannels(), (size_t) preparedChannels);

    // All wet with the gains settled: the mix is the wet signal itself (wet · 1 + dry · 0), and
    // the mixer keeps no history of its dry input to miss, as it has no wet latency.
    if (appliedWetProportion == 1.0 && samplesSinceChange >= rampLength)
    {
        dryInOut.makeCopyOf (wet, true);
        return;
    }

    samplesSinceChange = juce::jmin (rampLength, samplesSinceChange + dryInOut.getNumSamples());

    const juce::dsp::AudioBlock<const double> dry (dryInOut.getArrayOfReadPointers(), dryChannels, (size_t) dryInOut.getNumSamples());
    mixer.pushDrySamples (dry);
    mixer.mixWetSamples (juce::dsp::AudioBlock<double> (wet.getArrayOfWritePointers(), wetChannels, (size_t) wet.getNumSamples()));

    dryInOut.makeCopyOf (wet, true);
}
