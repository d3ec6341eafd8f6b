#include "engine/PluginProcessor.h"

#include "engine/ParameterText.h"
#include "engine/StateBlock.h"
#include "plugin/Identifiers.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

int enableFlagIndex (const juce::String& id)
{
    if (id.equalsIgnoreCase (ParamIds::scHpf))
        return 0;
    if (id.equalsIgnoreCase (ParamIds::inputGain))
        return 1;
    if (id.equalsIgnoreCase (ParamIds::outputGain))
        return 2;
    if (id.equalsIgnoreCase (ParamIds::mix))
        return 3;
    return -1;
}
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("sidechain", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, &undoManager, juce::Identifier (StateIds::stateType), createParameterLayout())
{
    updateHostInfo();
    meters.resetMeterSmoothers (spec);

    for (const auto& id : parameterIds)
        parameters.addParameterListener (id, this);

    // Hosts build short-lived instances to describe the plug-in; connecting the store is safe to
    // repeat. An AAX instance leaves it to its editor.
    if (! isAaxWrapper())
    {
        presetStore.connect (parameters, undoManager);
        presetStore.refreshPresetList (*this);
    }

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    for (const auto id : { modifiedTimer, meterTimer, gainReductionTimer })
        stopTimer (id);

    for (const auto& id : parameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    namespace Text = ParameterText;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const Range toggle (0.0f, 1.0f, 1.0f, 1.0f, false);
    const Range bipolar (-100.0f, 100.0f, 0.1f, 0.6f, true);
    const Range gain (-24.0f, 24.0f, 0.01f, 1.0f, false);

    addFloatParameter (layout, ParamIds::infoDump, "InfoDump", infoDump, toggle, Text::generalNumber, Text::number);

    parameterIds.add (ParamIds::bypass);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIds::bypass, 1 }, "Bypass", bypass.load() != 0.0f));

    addFloatParameter (layout, ParamIds::phaseFlip, "Phase Flip", phaseFlip, toggle, Text::generalNumber, Text::number);
    addFloatParameter (layout, ParamIds::oversampling, "OS SW", oversampling, toggle, Text::generalNumber, Text::number);
    addFloatParameter (layout, ParamIds::oversamplingType, "OS Type", oversamplingType, Range (0.0f, 2.0f, 1.0f, 1.0f, false), Text::generalNumber, Text::number);
    addFloatParameter (layout, ParamIds::sideChain, "SC SW", sideChain, toggle, Text::generalNumber, Text::number);
    addFloatParameter (layout, ParamIds::attack, "Attack", attack, bipolar, Text::oneDecimal, Text::number);
    addFloatParameter (layout, ParamIds::release, "Release", release, bipolar, Text::oneDecimal, Text::number);
    addFloatParameter (layout, ParamIds::ratio, "Ratio", ratio, Range (0.0f, 6.0f, 1.0f, 1.0f, false), Text::ratio, Text::nearestRatio);
    addFloatParameter (layout, ParamIds::inputGain, "IN", inputGain, gain, Text::decibels, Text::number);
    addFloatParameter (layout, ParamIds::outputGain, "Out", outputGain, gain, Text::decibels, Text::number);
    addFloatParameter (layout, ParamIds::mix, "Mix", mix, Range (0.0f, 100.0f, 0.1f, 1.0f, false), Text::mix, Text::number);
    addFloatParameter (layout, ParamIds::scHpf, "Sc/HPF", scHpf, Range (0.0f, 9.0f, 1.0f, 1.0f, false), Text::highPass, Text::nearestHighPassStep);
    addFloatParameter (layout, ParamIds::subSwitch, "Sub SW", subSwitch, toggle, Text::onOff, Text::number);
    addFloatParameter (layout, ParamIds::hammerSwitch, "Hammer SW", hammerSwitch, toggle, Text::onOff, Text::number);

    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);

    if (isAaxWrapper())
        addFloatParameter (layout, ParamIds::gainReduction, "GR", gainReduction, Range (0.0f, 1.0f, 0.001f, 1.0f, false), nullptr, nullptr);

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id,
                                         const juce::String& name,
                                         std::atomic<float>& mirror,
                                         juce::NormalisableRange<float> range,
                                         std::function<juce::String (float, int)> valueToText,
                                         std::function<float (const juce::String&)> textToValue)
{
    parameterIds.add (id);

    auto attributes = juce::AudioParameterFloatAttributes();

    if (id == ParamIds::gainReduction)
        attributes = attributes.withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                         .withAutomatable (false);
    else
        attributes = attributes.withLabel ({})
                         .withCategory (juce::AudioProcessorParameter::genericParameter)
                         .withAutomatable (true)
                         .withStringFromValueFunction (std::move (valueToText))
                         .withValueFromStringFunction (std::move (textToValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, mirror.load(), attributes));
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return StateIds::productName;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamIds::bypass);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProcessor::isAaxWrapper() const
{
    return wrapperTypeName.equalsIgnoreCase (Identity::aaxWrapperName);
}

void PluginProcessor::updateHostInfo()
{
    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
    osName = juce::SystemStats::getOperatingSystemName();
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (mainOutput))
        return false;

    if (layouts.inputBuses.size() < 2 || ! isMonoOrStereo (layouts.getChannelSet (true, 1)))
        return false;

    return layouts.getMainInputChannelSet() == mainOutput;
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) juce::jmax (1, getMainBusNumInputChannels()) };

    meters.resetMeterSmoothers (spec);
    startTimer (meterTimer, 50);
    meters.prepareMeters (spec);

    resendAllParameters();

    if (isAaxWrapper())
        startTimer (gainReductionTimer, 50);
}

void PluginProcessor::resendAllParameters()
{
    for (const auto& id : parameterIds)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
}

// Until the block chain is wired in, audio passes through untouched.
void PluginProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (modifiedTimerRunning)
        modifiedPending = true;

    const std::pair<const juce::String*, std::atomic<float>*> mirrors[] = {
        { &ParamIds::bypass, &bypass },
        { &ParamIds::phaseFlip, &phaseFlip },
        { &ParamIds::oversampling, &oversampling },
        { &ParamIds::oversamplingType, &oversamplingType },
        { &ParamIds::sideChain, &sideChain },
        { &ParamIds::attack, &attack },
        { &ParamIds::release, &release },
        { &ParamIds::ratio, &ratio },
        { &ParamIds::inputGain, &inputGain },
        { &ParamIds::outputGain, &outputGain },
        { &ParamIds::mix, &mix },
        { &ParamIds::scHpf, &scHpf },
        { &ParamIds::subSwitch, &subSwitch },
        { &ParamIds::hammerSwitch, &hammerSwitch },
    };

    for (const auto& [id, mirror] : mirrors)
    {
        if (parameterID == *id)
        {
            mirror->store (newValue);
            return;
        }
    }
}

void PluginProcessor::setParameterEnabled (juce::String parameterID, int enabled)
{
    const auto index = enableFlagIndex (parameterID);

    if (index < 0)
        return;

    parameterEnabled[(size_t) index] = enabled;

    if (index == 3)
        parameterChanged (ParamIds::mix, mix.load());
}

bool PluginProcessor::isParameterEnabled (juce::String parameterID)
{
    const auto index = enableFlagIndex (parameterID);
    return index < 0 || parameterEnabled[(size_t) index] != 0;
}

//==============================================================================
void PluginProcessor::startTimer (int timerID, int intervalInMilliseconds)
{
    if (timerID == modifiedTimer)
        modifiedTimerRunning = true;

    juce::MultiTimer::startTimer (timerID, intervalInMilliseconds);
}

void PluginProcessor::stopTimer (int timerID)
{
    juce::MultiTimer::stopTimer (timerID);

    if (timerID == modifiedTimer)
        modifiedTimerRunning = false;
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == modifiedTimer)
        markModifiedIfPending();
    else if (timerID == meterTimer)
        meters.advancePeakMeters ((int) (float) (spec.sampleRate * 0.1));
}

void PluginProcessor::markModifiedIfPending()
{
    if (! modifiedPending)
        return;

    setStateProperty (1, StateIds::modified, StateIds::settingsGroup);
    presetModified = true;
    modifiedPending = false;
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    destData = StateBlock::fromTree (parameters.copyState());
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateBlock::toXml (data, sizeInBytes);

    if (xml == nullptr || ! StateBlock::isStateRoot (*xml))
        return;

    StateBlock::dropNonFiniteParameterValues (*xml);

    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void PluginProcessor::setStateProperty (juce::var value, juce::String id, juce::String type)
{
    const juce::ScopedLock lock (stateLock);
    auto root = parameters.state;
    auto matched = false;

    for (auto child : root)
    {
        if (child.getType().toString().equalsIgnoreCase (type) && child.getProperty ("id").toString().equalsIgnoreCase (id))
        {
            child.setProperty ("value", value, &undoManager);
            matched = true;
        }
    }

    if (matched)
        return;

    juce::ValueTree entry (type);
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    root.appendChild (entry, &undoManager);
}

juce::var PluginProcessor::getStateProperty (juce::String id, juce::String type)
{
    const juce::ScopedLock lock (stateLock);
    const auto root = parameters.state;

    if (! root.getChildWithName (type).isValid())
        return StateIds::missingStateEntry;

    for (const auto child : root)
        if (child.getType().toString().equalsIgnoreCase (type) && child.getProperty ("id").toString().equalsIgnoreCase (id))
            return child.getProperty ("value");

    return StateIds::missingStateEntry;
}

juce::var PluginProcessor::getDefaultPresetProperty (juce::String id, juce::String type)
{
    return sharedSettings.read (id, type);
}

void PluginProcessor::setDefaultPresetProperty (juce::var value, juce::String id, juce::String type)
{
    sharedSettings.write (value, id, type);
}
