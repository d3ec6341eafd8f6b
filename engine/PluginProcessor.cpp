#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/ParameterText.h"
#include "engine/StateBlock.h"
#include "engine/dsp/FiniteGuard.h"
#include "plugin/Identifiers.h"

#include <algorithm>
#include <vector>

#include "engine/dsp/SimdDispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if MARVOLT_AVX2_AVAILABLE
#include <immintrin.h>
#endif

namespace
{
#if MARVOLT_AVX2_AVAILABLE
// Returns how many samples it converted, a multiple of four, so that the caller can finish the
// rest: 10 samples return 8.
MARVOLT_TARGET_AVX2 int convertFourAtATimeToDouble (const float* source, double* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        _mm256_storeu_pd (destination + i, _mm256_cvtps_pd (_mm_loadu_ps (source + i)));

    return i;
}

MARVOLT_TARGET_AVX2 int convertFourAtATimeToFloat (const double* source, float* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_ps (destination + i, _mm256_cvtpd_ps (_mm256_loadu_pd (source + i)));

    return i;
}
#endif

// the host's samples to and from double precision, two or four at a time where the CPU has vectors
void convertToDouble (const float* source, double* destination, int numSamples) noexcept
{
    // The index runs on through the three loops. With AVX2, 7 samples are converted as four, then
    // two, then one; without it the pairs start at 0.
    int i = 0;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
        i = convertFourAtATimeToDouble (source, destination, numSamples);
#endif

#if defined(__SSE2__)
    // The load takes eight bytes, which are two floats here, and the loop condition keeps both
    // inside the source.
    for (; i + 2 <= numSamples; i += 2)
        _mm_storeu_pd (destination + i, _mm_cvtps_pd (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (source + i)))));
#endif

    for (; i < numSamples; ++i)
        destination[i] = (double) source[i];
}

void convertToFloat (const double* source, float* destination, int numSamples) noexcept
{
    int i = 0;

#if MARVOLT_AVX2_AVAILABLE
    if (SimdDispatch::useAvx2())
        i = convertFourAtATimeToFloat (source, destination, numSamples);
#endif

#if defined(__SSE2__)
    // The conversion leaves its two floats in the lower half of the register, so storing that half
    // writes exactly two samples.
    for (; i + 2 <= numSamples; i += 2)
        _mm_store_sd (reinterpret_cast<double*> (destination + i), _mm_castps_pd (_mm_cvtpd_ps (_mm_loadu_pd (source + i))));
#endif

    for (; i < numSamples; ++i)
        destination[i] = (float) source[i];
}

/** Asks without the lock that the message manager's own question takes, so the audio thread can ask. */
bool isMessageThread() noexcept
{
    const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// Gives the parameter's place in parameterEnabled, ignoring case, or -1 for a parameter that has
// no enable flag. Callers must test for -1 before they index the array.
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

/** Puts the parameters' children of a state tree into the layout's order, in the places they
    hold now, so that other children keep theirs. The framework adds them sorted by id.
*/
void putParametersInLayoutOrder (juce::ValueTree& state, const juce::StringArray& layoutOrder)
{
    const juce::Identifier parameterType ("PARAM");
    std::vector<int> places;
    std::vector<juce::ValueTree> parameters;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        if (state.getChild (i).hasType (parameterType))
        {
            places.push_back (i);
            parameters.push_back (state.getChild (i));
        }
    }

    const auto rank = [&layoutOrder] (const juce::ValueTree& parameter)
    {
        const auto index = layoutOrder.indexOf (parameter.getProperty ("id").toString());
        // Ids the layout does not know rank behind the known ones, and the stable sort keeps them
        // in the order they came in.
        return index < 0 ? layoutOrder.size() : index;
    };

    std::stable_sort (parameters.begin(), parameters.end(), [&rank] (const auto& a, const auto& b)
                      { return rank (a) < rank (b); });

    for (size_t k = 0; k < places.size(); ++k)
    {
        // The places before this one are settled, so the wanted child is here or further back.
        // With A B C and C wanted first, the first move gives C A B and the second C B A.
        const auto place = places[k];
        const auto current = state.indexOf (parameters[k]);

        if (current == place)
            continue;

        // swap the two children; the two moves leave every child between them where it was
        state.moveChild (current, place, nullptr);
        state.moveChild (place + 1, current, nullptr);
    }
}

/** Gives every parameter that a restored state does not list a child holding its current value,
    so that it keeps that value: the framework would otherwise set it to its default.
*/
void keepValuesOfUnlistedParameters (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids)
{
    for (const auto& id : ids)
    {
        // the framework takes any child with the id as the parameter's
        if (state.getChildWithProperty ("id", id).isValid())
            continue;

        if (const auto* value = parameters.getRawParameterValue (id))
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", id, nullptr);
            child.setProperty ("value", value->load(), nullptr);
            state.appendChild (child, nullptr);
        }
    }
}
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("sidechain", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier (StateIds::stateType), createParameterLayout())
{
    updateHostInfo();
    subProcessor.setNumChannels (getMainBusNumInputChannels());
    meters.resetMeterSmoothers (spec);
    readyForBlocksBeforePreparation();

    for (const auto& id : parameterIds)
        parameters.addParameterListener (id, this);

    putParametersInLayoutOrder (parameters.state, parameterIds);

    // Hosts build short-lived instances to describe the plug-in; connecting the store is safe to
    // repeat. An AAX instance leaves it to its editor.
    if (! isAaxWrapper())
        connectPresetStore();

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    for (const auto id : { modifiedTimer, modifiedWatchDelayTimer, meterTimer, gainReductionTimer, latencyTimer })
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

    // The arguments are start, end, interval, skew and whether the skew is symmetric about the
    // centre.
    const Range toggle (0.0f, 1.0f, 1.0f, 1.0f, false);
    // The symmetric skew of 0.6 keeps 0 in the middle of the control and gives small values more
    // of its travel: three quarters of the way up is about 31.5, not 50.
    const Range bipolar (-100.0f, 100.0f, 0.1f, 0.6f, true);
    const Range gain (-24.0f, 24.0f, 0.01f, 1.0f, false);

    // The order of these calls is the order of parameterIds, which later sets the order of the
    // parameters in a saved state.
    addFloatParameter (layout, ParamIds::infoDump, "InfoDump", infoDump, toggle, Text::generalNumber, Text::number);

    // Bypass is a bool parameter and does not go through addFloatParameter, so its id has to be
    // listed by hand. Without that it would get no listener and no place in the state's order.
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

    // Needed here already, because this runs before the constructor's body calls updateHostInfo,
    // and the test below depends on the name.
    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);

    // In other wrappers this parameter does not exist, so code that looks it up has to expect a
    // null pointer.
    if (isAaxWrapper())
        addFloatParameter (layout, ParamIds::gainReduction, "GR", gainReduction, Range (0.0f, 1.0f, 0.001f, 1.0f, false), nullptr, nullptr);

    return layout;
}

// Lists the id and adds the parameter, with the atomic's present value as its default. The atomic
// and the parameter thus start out equal, before any change has been reported.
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

    // The meter is written by the engine and read by the host, so it is not automatable, and the
    // two text functions are left unused for it.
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
    // a host's wrapper asks for it on every block: look it up by id once
    auto* parameter = bypassParameter.load (std::memory_order_acquire);

    // Two threads may both find the pointer empty. They then look up the same parameter and store
    // the same address, so the race costs no more than a second lookup.
    if (parameter == nullptr)
    {
        parameter = parameters.getParameter (ParamIds::bypass);
        bypassParameter.store (parameter, std::memory_order_release);
    }

    return parameter;
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::connectPresetStore()
{
    presetStore.connect (parameters, stateLock);
    presetStore.refreshPresetList (*this);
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

// Accepts mono or stereo, with equal main input and output, plus a side-chain bus that is itself
// mono or stereo. Mono in and out with a stereo side chain passes; mono in with stereo out does
// not.
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (mainOutput))
        return false;

    // A disabled side-chain bus has neither of the two channel sets, so a layout that switches it
    // off is refused here as well.
    if (layouts.inputBuses.size() < 2 || ! isMonoOrStereo (layouts.getChannelSet (true, 1)))
        return false;

    return layouts.getMainInputChannelSet() == mainOutput;
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    spec = { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) juce::jmax (1, getMainBusNumInputChannels()) };
    preparedInputChannels = (int) spec.numChannels;
    allocateBlockBuffers();

    subProcessor.prepare (spec);

    outputLowPass.prepare (spec);
    outputLowPass.q[0] = outputLowPass.q[1] = 0.707f;
    outputLowPass.updateCoefficients();
    outputLowPass.setFrequency (31100.0f, 31100.0f);

    dryWet->prepare (spec);

    meters.resetMeterSmoothers (spec);
    meterStepsPerTick = (int) (float) (sampleRate * 0.1);
    startTimer (meterTimer, 50);
    meters.prepareMeters (spec);

    prepareBandStage();
    resendAllParameters();

    // a host asks for the latency as soon as it has prepared, on whichever thread it prepared
    reportLatency();
    startTimer (latencyTimer, 10);

    if (isAaxWrapper())
        startTimer (gainReductionTimer, 50);

    // the second ratio table and the second side-chain high-pass table
    subProcessor.setParameter (SubProcessor::ratioTableSelect, 1.0f);
    subProcessor.setParameter (SubProcessor::hpfTableSelect, 1.0f);
}

void PluginProcessor::readyForBlocksBeforePreparation()
{
    // A host may process before it prepares. The units then run at the construction spec, like
    // the dynamics core, which readies itself; both precisions take the one path without allocating.
    allocateBlockBuffers();
    dryWet->prepare (spec);
    bandStage.prepare (spec);
    outputLowPass.prepare (spec);
}

void PluginProcessor::allocateBlockBuffers()
{
    const auto samples = (int) spec.maximumBlockSize;
    // At least two channels even for a mono spec, so that a stereo block or side chain later fits
    // into the memory reserved here and the audio thread need not allocate.
    const auto mainChannels = juce::jmax (2, (int) spec.numChannels);
    // Four channels hold a stereo main bus and a stereo side chain. The count is kept in
    // hostCopyCapacity, which limits how many channels of a float block are converted.
    const auto hostChannels = juce::jmax (4, getTotalNumInputChannels(), getTotalNumOutputChannels());

    for (auto* buffer : { &sideChainBuffer, &widenedSideChain, &dryBuffer, &workBuffer, &bandDetectorInput })
    {
        buffer->setSize (mainChannels, samples);
        buffer->clear();
    }

    hostCopy.setSize (hostChannels, samples);
    hostCopy.clear();
    hostCopyCapacity = hostChannels;
}

void PluginProcessor::prepareBandStage()
{
    bandStage.prepare (spec);

    // setting 8, the ratio, comes from the Ratio parameter
    const std::pair<int, float> settings[] = {
        { 0, 1.0f },
        { 1, 130.155f },
        { 2, 1.0f },
        { 3, 0.0f },
        { 4, 0.0f },
        { 5, stageLevel },
        { 6, 24.1f },
        { 7, 5.3f },
        { 9, 0.0f },
        { 10, 320.31f },
        { 11, 60.0f },
        { 12, 0.0f },
    };

    for (const auto& [index, value] : settings)
        bandStage.setParameter (index, value);
}

// Sends the current values down the same path as an edit, so the units and the atomics match the
// parameters after a preparation.
void PluginProcessor::resendAllParameters()
{
    for (const auto& id : parameterIds)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
}

// Hands the block over in pieces no longer than the prepared size, since the work buffers hold no
// more than that. With 512 prepared, 1200 samples become 512, 512 and 176.
template <typename Process>
void PluginProcessor::forEachPreparedChunk (juce::AudioBuffer<double>& buffer, Process&& process) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto chunk = juce::jmax (1, (int) spec.maximumBlockSize);

    // A block that fits is passed on as it is, without a second buffer object around it.
    if (total <= chunk)
    {
        process (buffer);
        return;
    }

    for (int start = 0; start < total; start += chunk)
    {
        // refers to the host's samples; up to 32 channels this allocates nothing
        juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (chunk, total - start));
        process (piece);
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    // decaying detector states would otherwise sink into slow subnormal arithmetic; the
    // host's floating-point mode comes back when the block ends
    const juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() == 0)
        return;

    // Decided once for the whole block, so that its pieces do not change their side-chain source
    // halfway through.
    const auto listens = listensToSideChainBus();
    forEachPreparedChunk (buffer, [this, listens] (juce::AudioBuffer<double>& piece)
                          { processAudio (piece, listens); });
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto listens = listensToSideChainBus();
    // The host's buffer may have fewer channels than the bus claims, so the smaller count is used.
    const auto mainChannels = juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels());

    // the side-chain channels are read only when the compressor listens to them, and processing
    // leaves every channel past the main ones silent
    forEachChunkInDoublePrecision (buffer, listens ? buffer.getNumChannels() : mainChannels, mainChannels, [this, listens] (juce::AudioBuffer<double>& piece)
                                   { processAudio (piece, listens); });
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // With oversampling off the reported latency is zero and the block passes unchanged. With it
    // on, the bypassed signal has to be as late as the processed one.
    if (buffer.getNumSamples() > 0 && oversampling.load() != 0.0f)
        delayLikeTheProcessedSignal (buffer);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Reads and writes the full channel count, so that channels past the main ones come back as
    // they were and are not silenced; the delay itself touches the main channels.
    if (oversampling.load() != 0.0f)
        forEachChunkInDoublePrecision (buffer, buffer.getNumChannels(), buffer.getNumChannels(), [this] (juce::AudioBuffer<double>& piece)
                                       { delayLikeTheProcessedSignal (piece); });
}

// Channels below channelsRead are converted for process, those below channelsWritten are converted
// back, and the remaining ones up to the capacity are cleared in the host's buffer. With 4
// channels, 2 read and 2 written, channels 2 and 3 end silent. Since unread channels of hostCopy
// hold leftovers from earlier blocks, process must not use them.
template <typename Process>
void PluginProcessor::forEachChunkInDoublePrecision (juce::AudioBuffer<float>& buffer, int channelsRead, int channelsWritten, Process&& process) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto chunk = juce::jmax (1, (int) spec.maximumBlockSize);
    const auto channels = juce::jmin (buffer.getNumChannels(), hostCopyCapacity);
    const auto read = juce::jmin (channelsRead, channels);
    const auto written = juce::jmin (channelsWritten, channels);

    for (int start = 0; start < total; start += chunk)
    {
        const auto length = juce::jmin (chunk, total - start);
        // Keeps the memory that was reserved and changes just the sizes, so a shorter last piece
        // does not allocate.
        hostCopy.setSize (channels, length, false, false, true);

        for (int c = 0; c < read; ++c)
            convertToDouble (buffer.getReadPointer (c, start), hostCopy.getWritePointer (c), length);

        process (hostCopy);

        for (int c = 0; c < written; ++c)
            convertToFloat (hostCopy.getReadPointer (c), buffer.getWritePointer (c, start), length);

        for (int c = written; c < channels; ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c, start), length);
    }
}

void PluginProcessor::delayLikeTheProcessedSignal (juce::AudioBuffer<double>& buffer) noexcept
{
    // a latency change made since the last block must reach the delay lines first
    subProcessor.applyPendingSettings();

    const auto mainChannels = juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels());
    juce::AudioBuffer<double> main (buffer.getArrayOfWritePointers(), mainChannels, buffer.getNumSamples());
    FiniteGuard::silenceNonFinite (main, 0, mainChannels);
    subProcessor.getOversampler().delayLines[0]->process (main);
}

bool PluginProcessor::listensToSideChainBus() const noexcept
{
    // The bus count is checked before bus 1 is asked for its channels. The switch alone is not
    // enough: without side-chain channels the compressor falls back to its own input.
    const auto sideChainChannels = getBusCount (true) >= 2 ? getChannelCountOfBus (true, 1) : 0;
    return sideChainChannels > 0 && sideChain.load() != 0.0f;
}

void PluginProcessor::processAudio (juce::AudioBuffer<double>& buffer, bool listensToSideChain) noexcept
{
    const auto mainInputs = getMainBusNumInputChannels();
    const auto m = juce::jmin (mainInputs, buffer.getNumChannels());
    const auto n = buffer.getNumSamples();
    const auto oversamplingOn = oversampling.load() != 0.0f;
    const auto preparedChannels = (int) spec.numChannels;

    // the main channels are processed where they arrived; up to 32 channels this refers to them
    // without allocating
    juce::AudioBuffer<double> main (buffer.getArrayOfWritePointers(), m, n);

    // a NaN or infinite sample from the host (another plug-in's fault, a broken file) would
    // stay in every filter and detector it reached, so it becomes silence before it reaches one
    FiniteGuard::silenceNonFinite (buffer, 0, listensToSideChain ? buffer.getNumChannels() : m);

    subProcessor.applyPendingSettings();
    selectSideChain (buffer, main, listensToSideChain);
    inputGainSideChain->process (sideChainBuffer);

    dryBuffer.makeCopyOf (main, true);

    if (oversamplingOn)
        subProcessor.getOversampler().delayLines[0]->process (dryBuffer);

    meters.measureInputLeft (main, mainInputs);
    meters.measureInputRight (main, mainInputs);
    meters.holdInputRms (main, preparedChannels);

    processCore (main);

    meters.measureOutputLeft (main, mainInputs);
    meters.measureOutputRight (main, mainInputs);
    meters.holdOutputRms (main, preparedChannels);
    meters.pushRmsLevels();

    if (bypass.load() != 0.0f)
        for (int c = 0; c < m; ++c)
            main.copyFrom (c, 0, dryBuffer, c, 0, n);

    // the chain works in place and never resizes the block, so the main channels hold the
    // result, even one it cleared
    jassert (m == 0 || main.getReadPointer (0) == buffer.getReadPointer (0));

    for (int c = m; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);
}

// Fills sideChainBuffer with what the compressor's detector hears: a copy of the main input, or
// the side-chain channels, which follow the main ones in the host's buffer.
void PluginProcessor::selectSideChain (const juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& main, bool listensToSideChain) noexcept
{
    const auto m = main.getNumChannels();
    const auto n = buffer.getNumSamples();

    if (! listensToSideChain)
    {
        // the compressor listens to its own input
        sideChainBuffer.makeCopyOf (main, true);
        return;
    }

    if (! sideChainBuffer.hasBeenCleared())
        sideChainBuffer.clear();

    const auto k = getChannelCountOfBus (true, 1) > m ? m : 1;
    sideChainBuffer.setSize (k, n, false, false, true);

    for (int i = 0; i < k; ++i)
    {
        // A channel that the bus has but the host's buffer lacks is silent.
        if (m + i < buffer.getNumChannels())
            sideChainBuffer.copyFrom (i, 0, buffer, m + i, 0, n);
        else
            sideChainBuffer.clear (i, 0, n);
    }

    // A single side-chain channel is spread over the main channels, so that it is as wide as the
    // signal it controls. The copy goes through a second buffer because resizing sideChainBuffer
    // here would not keep its contents.
    if (sideChainBuffer.getNumChannels() == 1 && main.getNumChannels() >= 2)
    {
        widenedSideChain.setSize (main.getNumChannels(), n, false, false, true);

        for (int c = 0; c < widenedSideChain.getNumChannels(); ++c)
            widenedSideChain.copyFrom (c, 0, sideChainBuffer, 0, 0, n);

        sideChainBuffer.makeCopyOf (widenedSideChain, true);
    }
}

void PluginProcessor::resetWetStages() noexcept
{
    bandStage.reset();
    subProcessor.reset();
    outputLowPass.reset();
}

void PluginProcessor::processCore (juce::AudioBuffer<double>& block) noexcept
{
    workBuffer.makeCopyOf (block, true);
    inputGainMain->process (workBuffer);

    bandStage.process (workBuffer, bandDetectorInput);

    // the dry signal for the mixer waits as long as the oversampled wet one
    if (oversampling.load() != 0.0f)
        subProcessor.getOversampler().delayLines[1]->process (block);

    // nothing reads the side chain after the compressor
    subProcessor.processSpoilingSideChain (workBuffer, sideChainBuffer);
    outputGainStage->process (workBuffer);

    if (spec.sampleRate > 48000.0)
        outputLowPass.process (workBuffer);

    // a state that overflowed on a huge but finite input gives a quiet moment, not the end of
    // the sound: the wet signal's bad samples are dropped and its units start again
    if (FiniteGuard::silenceNonFinite (workBuffer, 0, workBuffer.getNumChannels()))
        resetWetStages();

    dryWet->process (block, workBuffer);

    if (phaseFlip.load() != 0.0f)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::negate (block.getWritePointer (c), block.getReadPointer (c), block.getNumSamples());

        block.setNotClear();
    }
}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // the engine's own writes of the gain-reduction meter are no edit of the preset
    if (modifiedTimerRunning && parameterID != ParamIds::gainReduction)
        modifiedPending = true;

    const auto v = newValue;
    const auto& id = parameterID;

    // the arithmetic stays in single precision: presets and the sound rely on its exact results
    const auto timeScale = [] (float x)
    { return (x + 100.0f) * 1.95f / 200.0f + 0.05f; };
    // 0 dB gives 1, -6 dB about 0.501 and 24 dB about 15.85. From -100 dB down the gain is exactly
    // zero.
    const auto gainOf = [] (float db)
    { return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f; };

    // Stores the value for the audio code and passes it to the units concerned. Ids without a
    // branch, such as the gain-reduction meter, change nothing in the engine.
    if (id == ParamIds::bypass)
        bypass = v;
    else if (id == ParamIds::phaseFlip)
        phaseFlip = v;
    else if (id == ParamIds::oversampling)
    {
        // Both the atomic and the unit must have the new value before updateLatency, which reads
        // the one and asks the other.
        oversampling = v;
        subProcessor.setParameter (SubProcessor::oversamplingOn, v);
        updateLatency();
    }
    else if (id == ParamIds::oversamplingType)
    {
        oversamplingType = v;
        subProcessor.setParameter (SubProcessor::oversamplingType, v);
        updateLatency();
    }
    else if (id == ParamIds::attack)
    {
        attack = v;
        // Maps -100 to 0.05, 0 to 1.025 and 100 to 2.0.
        subProcessor.setParameter (SubProcessor::attack, timeScale (v));
    }
    else if (id == ParamIds::release)
    {
        release = v;
        subProcessor.setParameter (SubProcessor::release, timeScale (v));
    }
    else if (id == ParamIds::ratio)
    {
        ratio = v;
        // The step is clamped because it indexes a table; the dynamics core receives the value
        // unclamped.
        const auto step = juce::jlimit (0, ValueTables::ratioValuesA.size() - 1, (int) v);
        subProcessor.setParameter (SubProcessor::ratioIndex, v);
        bandStage.setParameter (8, ValueTables::ratioValuesA[step]);
        subProcessor.setParameter (SubProcessor::kneeControl, v);
        // Stretches the steps 0 to 6 over 0 to 10: step 3 gives 5.
        subProcessor.setParameter (SubProcessor::detectorControl, v * 10.0f / 6.0f);
    }
    else if (id == ParamIds::inputGain)
    {
        inputGain = v;
        // The two gains must share one target, or the detector would judge a different level from
        // the one being compressed.
        inputGainMain->setTargetGain ((double) gainOf (v));
        inputGainSideChain->setTargetGain ((double) gainOf (v));
    }
    else if (id == ParamIds::outputGain)
    {
        outputGain = v;
        outputGainStage->setTargetGain ((double) gainOf (v));
    }
    else if (id == ParamIds::mix)
    {
        mix = v;
        // The parameter is the dry share: 25 gives a wet proportion of 0.75. With the Mix flag off
        // the share is 0, so the output is fully wet whatever the value.
        const auto dryShare = parameterEnabled[3] != 0 ? v / 100.0f : 0.0f;
        dryWet->setWetProportion ((double) juce::jlimit (0.0f, 1.0f, 1.0f - dryShare));
    }
    else if (id == ParamIds::scHpf)
    {
        scHpf = v;
        subProcessor.setParameter (SubProcessor::hpfIndex, v);
    }
    else if (id == ParamIds::sideChain)
    {
        sideChain = v;
        subProcessor.setParameter (SubProcessor::scSwitch, v);
    }
    else if (id == ParamIds::subSwitch)
    {
        subSwitch = v;
        subProcessor.setParameter (SubProcessor::subSwitch, v);
    }
    else if (id == ParamIds::hammerSwitch)
    {
        hammerSwitch = v;
        subProcessor.setParameter (SubProcessor::hammer, v);
    }
}

void PluginProcessor::updateLatency() noexcept
{
    // The delay lines follow the setting at the next block. Telling the host takes the
    // framework's locks and posts a message, which a host's audio thread, where automation
    // arrives, must not do.
    latencyToReport = oversampling.load() == 0.0f ? 0 : (int) subProcessor.getLatencySamples();

    if (isMessageThread())
        reportLatency();
    else
        latencyPending = true;
}

void PluginProcessor::reportLatency()
{
    const juce::ScopedLock lock (latencyReportLock);
    latencyPending = false;
    const auto latency = latencyToReport.load();

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

// Stores the flag of one of the four parameters that have one and ignores other ids. The flags of
// Sc/HPF and Mix act on the sound from here; the two gain flags are just stored.
void PluginProcessor::setParameterEnabled (juce::String parameterID, int enabled)
{
    const auto index = enableFlagIndex (parameterID);

    if (index < 0)
        return;

    parameterEnabled[(size_t) index] = enabled;

    if (index == 0)
        subProcessor.setSideChainHighPassEnabled (enabled);

    // The flag is read while the mix is worked out, so sending the present value again makes the
    // new flag take effect now and not at the next edit.
    if (index == 3)
        parameterChanged (ParamIds::mix, mix.load());
}

bool PluginProcessor::isParameterEnabled (juce::String parameterID)
{
    const auto index = enableFlagIndex (parameterID);
    // A parameter without a flag counts as enabled.
    return index < 0 || parameterEnabled[(size_t) index] != 0;
}

//==============================================================================
void PluginProcessor::startTimer (int timerID, int intervalInMilliseconds)
{
    // parameterChanged notes edits only while this is set, so changes made before the modified
    // timer starts do not mark the preset.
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

void PluginProcessor::startModifiedWatchSoon()
{
    startTimer (modifiedWatchDelayTimer, 1000);
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == modifiedTimer)
        markModifiedIfPending();
    else if (timerID == modifiedWatchDelayTimer)
    {
        stopTimer (modifiedWatchDelayTimer);
        startTimer (modifiedTimer, 1000);
    }
    else if (timerID == meterTimer)
        meters.advancePeakMeters (meterStepsPerTick.load());
    else if (timerID == gainReductionTimer)
        sendGainReductionToHost();
    else if (timerID == latencyTimer && latencyPending)
        reportLatency();
}

void PluginProcessor::processorLayoutsChanged()
{
    mainInputBusChannels = getMainBusNumInputChannels();
}

// Maps 0 to 35 dB of reduction onto 0 to 1, with anything outside clamped. The exponent below one
// lifts small amounts: 10 dB gives about 0.58, where a straight line would give 0.29.
float PluginProcessor::gainReductionMeterValue (float reductionDb)
{
    const auto x = juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 35.0f, reductionDb) / 35.0f);
    return std::pow (x, 0.43f);
}

void PluginProcessor::sendGainReductionToHost()
{
    const auto y = gainReductionMeterValue ((float) subProcessor.getGainReductionDisplay());

    if (auto* parameter = parameters.getParameter (ParamIds::gainReduction))
    {
        // The parameter's range is 0 to 1, so the same number serves as its normalised value.
        // parameterChanged does not count this write as an edit.
        parameter->setValue (y);
        parameter->sendValueChangedMessageToListeners (y);
    }
}

// Edits just raise a flag, and the tree is written here, on the timer. Many edits between two
// ticks thus become one write, and parameterChanged need not take stateLock for it.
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
    // The lock keeps the copy from catching the tree halfway through a restore or a property
    // change.
    const juce::ScopedLock lock (stateLock);
    destData = StateBlock::fromTree (parameters.copyState());
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StateBlock::decode (data, sizeInBytes);

    if (xml == nullptr || ! StateBlock::isStateRoot (*xml))
        return;

    StateBlock::dropNonFiniteParameterValues (*xml, parameterIds);

    auto state = juce::ValueTree::fromXml (*xml);
    keepValuesOfUnlistedParameters (state, parameters, parameterIds);

    // Blocks list the parameters in the layout's order, whatever order this one had. The tree
    // is put in order before it goes live: once replaced, the framework's timer writes it on
    // the message thread while this may run on a host's thread.
    putParametersInLayoutOrder (state, parameterIds);

    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (state);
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
            child.setProperty ("value", value, nullptr);
            matched = true;
        }
    }

    if (matched)
        return;

    juce::ValueTree entry (type);
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    root.appendChild (entry, nullptr);
}

juce::var PluginProcessor::getStateProperty (juce::String id, juce::String type)
{
    const juce::ScopedLock lock (stateLock);
    const auto root = parameters.state;

    if (! root.getChildWithName (type).isValid())
        return StateIds::missingStateEntry;

    // The first match wins, although setStateProperty updates every one.
    for (const auto child : root)
        if (child.getType().toString().equalsIgnoreCase (type) && child.getProperty ("id").toString().equalsIgnoreCase (id))
            return child.getProperty ("value");

    return StateIds::missingStateEntry;
}

juce::var PluginProcessor::getDefaultPresetProperty (juce::String id, juce::String type)
{
    // Goes to the shared settings and not to this instance's tree, so stateLock is not taken here.
    return sharedSettings.read (id, type);
}

void PluginProcessor::setDefaultPresetProperty (juce::var value, juce::String id, juce::String type)
{
    sharedSettings.write (value, id, type);
}
