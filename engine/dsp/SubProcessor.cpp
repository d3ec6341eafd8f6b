#include "engine/dsp/SubProcessor.h"

#include "engine/dsp/RandomPercent.h"
#include "platform/MillisecondClock.h"
#include "plugin/Identifiers.h"

#include <utility>

namespace
{
// side-chain equaliser
constexpr float peak639Frequency = 639.0f, peak757Frequency = 757.0f, hammerPeakGain = 0.8093f;
// The gains are linear factors: 1.30903 is about +2.34 dB, and the 0.8093 of the two peaks about
// -1.84 dB.
constexpr float shelfHigh10080Frequency = 10080.0f, hammerShelfGain = 1.30903f;
constexpr float shelfLow9000Frequency = 9000.0f, shelfHigh45Frequency = 45.0f, peak45Frequency = 45.0f;
const float shelfLow9000Gain = (float) std::pow (10.0, 0.2315); // +4.63 dB
const float shelfHigh45Gain = (float) std::pow (10.0, 0.0015);  // +0.03 dB
const float peak45Gain = (float) std::pow (10.0, 0.002);        // +0.04 dB

// detector filters and the dynamic high-pass, which glides from 20 Hz for a silent side chain
// to 50 Hz at -3 dBFS
constexpr float detectorHighPassFrequency = 131.0f, detectorLowPassFrequency = 20.0f;
// The span is a factor and not a distance in hertz: 20 × 2.5 gives the upper end of 50 Hz.
constexpr double dynamicHighPassLowest = 20.0, dynamicHighPassSpan = 2.5;
const double dynamicQuietLevel = std::pow (10.0, -3.6); // -72 dB
const double dynamicLoudLevel = std::pow (10.0, -0.15); // -3 dB

// side-chain envelope followers
constexpr double scEnvelopeAttack = 1.0, scEnvelopeRelease = 100.0;
constexpr float scEnvelopeSpeed = 100.0f;

// side-chain high-pass for a step without a frequency
constexpr float fallbackHighPassFrequency = 5.0f;

// the compressor's detectors and gain-reduction meters
constexpr float autoTimeScale = 0.9f;
// Low enough that a first reduction above -50 counts as a rise in followGainReduction and shows at
// once.
constexpr double gainReductionRest = -50.0;
constexpr double channelRampSeconds = 0.5, displayRampSeconds = 0.4;

// ratio drift: up by less than 0.1 % about every 39 ms
constexpr double driftIntervalMs = 39.0;

// Indexed by setting number; the entry at index 12 starts at 1, the others at 0.
constexpr float defaultSettings[SubProcessor::numSettings] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0 };
} // namespace

SubProcessor::SubProcessor (const juce::String& processorName)
    : name (processorName)
{
    // The settings need their defaults before prepare runs below, because it already reads them.
    for (int i = 0; i < numSettings; ++i)
        settings[i].store (defaultSettings[i]);

    for (auto& published : publishedGainReduction)
        published.store (0.0);

    compressor = std::make_unique<MCompressor>();

    scHighPass = std::make_unique<MFilter> (MFilter::highPass);
    peak639 = std::make_unique<MFilter> (MFilter::peak);
    peak757 = std::make_unique<MFilter> (MFilter::peak);
    shelfHigh10080 = std::make_unique<MFilter> (MFilter::highShelf);
    shelfLow9000 = std::make_unique<MFilter> (MFilter::lowShelf);
    shelfHigh45 = std::make_unique<MFilter> (MFilter::highShelf);
    peak45 = std::make_unique<MFilter> (MFilter::peak);

    for (auto& envelope : scEnvelope)
    {
        envelope.attackTime = scEnvelopeAttack;
        envelope.releaseTime = scEnvelopeRelease;
        envelope.speed = scEnvelopeSpeed;
        envelope.updateCoefficients();
    }

    oversampler = std::make_unique<MOversampler>();
    // Built once and kept, so that no block has to construct a function object. It captures this,
    // which ties it to the object's address.
    oversampledCallback = [this] (juce::dsp::AudioBlock<double>& mainUp, juce::dsp::AudioBlock<double>& sideUp)
    { processDynamics (mainUp, sideUp); };

    // ready for blocks even before the host prepares, with the default spec; nothing has been
    // measured yet, so the meters read 0
    prepare (spec);

    // Has to follow prepare, which leaves the ramps at their rest value of -50.
    for (auto* ramp : { &gainReductionLeft, &gainReductionRight, &gainReductionDisplay })
        ramp->setCurrentAndTargetValue (0.0);

    publishGainReduction();
}

SubProcessor::~SubProcessor() = default;

//==============================================================================
void SubProcessor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    numChannels = (int) spec.numChannels;
    // An atomic copy of the rate, so getLatencySamples can work without reading spec.
    baseSampleRate.store (spec.sampleRate);

    allocateScratch();
    // This first pass uses the host rate. The reconfigure at the end of prepare repeats it at the
    // rate the callback really runs at.
    prepareDynamics (spec);
    setupColourUnits();
    oversampler->prepare (spec);

    for (auto& detector : compressor->detectors)
    {
        detector.autoAttack = true;
        detector.autoRelease = true;
    }

    compressor->threshold = threshold;
    compressor->updateCoefficients();

    prepareDetectorFilters (spec);

    // no block runs now: bring the oversampling (and anything else pending) in line at once
    pendingWork.fetch_or (oversamplingWork);
    // The bit raised just above guarantees that reconfigure runs here, after the oversampler has
    // been prepared. Bits that setters raised earlier are used up in the same call.
    applyPendingSettings();
}

// Sizes the scratch for the largest factor that any of the three types reaches at this rate, so a
// later switch of type needs no allocation on the audio thread. With a block of 512 and a factor
// of 8 that is 4096 samples.
void SubProcessor::allocateScratch()
{
    auto largestFactor = 1;

    for (int type = 0; type < 3; ++type)
        largestFactor = juce::jmax (largestFactor, MOversampler::rateFactorFor (true, type, spec.sampleRate));

    // At least one channel and one sample, so the views made from these buffers have something to
    // refer to.
    const auto numScratchChannels = juce::jmax (1, numChannels);
    const auto numScratchSamples = juce::jmax (1, (int) spec.maximumBlockSize * largestFactor);

    for (auto* buffer : { &scCopy, &detectorCopy, &scratchA, &scratchB })
    {
        buffer->setSize (numScratchChannels, numScratchSamples);
        buffer->clear();
    }
}

// Takes the spec as an argument because it runs at two rates: the host's from prepare and the
// multiplied one from reconfigure. It clears the detectors and puts the meters back to rest, so a
// change of oversampling restarts both.
void SubProcessor::prepareDynamics (const juce::dsp::ProcessSpec& s) noexcept
{
    compressor->prepare (s);

    for (auto& detector : compressor->detectors)
        detector.reset();

    scHighPass->prepare (s);
    scHighPass->updateCoefficients();

    // The ramp length is counted in samples of the rate in s: 24000 steps at 48 kHz, 48000 at 96
    // kHz, half a second either way.
    gainReductionLeft.reset ((int) std::floor (s.sampleRate * channelRampSeconds));
    gainReductionRight.reset ((int) std::floor (s.sampleRate * channelRampSeconds));
    gainReductionDisplay.reset ((int) std::floor (s.sampleRate * displayRampSeconds));

    for (auto* ramp : { &gainReductionLeft, &gainReductionRight, &gainReductionDisplay })
        ramp->setCurrentAndTargetValue (gainReductionRest);

    // Readers see -50 from here until the next block has been compressed.
    publishGainReduction();
    prepareSideChainEq (s);
}

void SubProcessor::prepareSideChainEq (const juce::dsp::ProcessSpec& s) noexcept
{
    const auto prepareFilter = [&s] (MFilter& filter, float frequency, float gain)
    {
        filter.prepare (s);
        filter.frequency[0] = filter.frequency[1] = frequency;
        filter.gain[0] = filter.gain[1] = gain;
        // Comes last, so that the coefficients are worked out from the new rate, frequency and
        // gain. The two entries of each array get the same value.
        filter.updateCoefficients();
    };

    // Read from the setting instead of starting at unity, because reconfigure calls this without
    // the Hammer bit being raised, and the state of the switch must survive.
    const auto hammerOn = settings[hammer].load() != 0.0f;
    prepareFilter (*peak639, peak639Frequency, hammerOn ? hammerPeakGain : 1.0f);
    prepareFilter (*peak757, peak757Frequency, hammerOn ? hammerPeakGain : 1.0f);
    prepareFilter (*shelfHigh10080, shelfHigh10080Frequency, hammerOn ? hammerShelfGain : 1.0f);
    prepareFilter (*shelfLow9000, shelfLow9000Frequency, shelfLow9000Gain);
    prepareFilter (*shelfHigh45, shelfHigh45Frequency, shelfHigh45Gain);
    prepareFilter (*peak45, peak45Frequency, peak45Gain);
}

void SubProcessor::prepareDetectorFilters (const juce::dsp::ProcessSpec& s) noexcept
{
    for (auto& envelope : scEnvelope)
        envelope.prepare (s);

    detectorHighPass131.prepare (s);
    detectorHighPass131.setFrequency (detectorHighPassFrequency, -1.0f);

    detectorLowPass20.prepare (s);
    detectorLowPass20.setFrequency (detectorLowPassFrequency, -1.0f);

    dynamicHighPass.prepare (s);
    // Starts at the cutoff for a silent side chain; followDynamicHighPass moves it from the first
    // block on.
    dynamicHighPass.setFrequency ((float) dynamicHighPassLowest, -1.0f);
}

// These units use the host-rate spec because they run on the main signal before it is oversampled,
// which is also why reconfigure leaves them alone.
void SubProcessor::setupColourUnits()
{
    setUpHighPassColour (colourTxhp, spec);
    setUpTextureColour (colourTxtr, spec);
}

void SubProcessor::setUpHighPassColour (VUV5500<double>& unit, const juce::dsp::ProcessSpec& s)
{
    // a gentle high-pass at 22.99 Hz
    unit.mode = 1;
    unit.prepare (s);
    unit.frequency = 22.99;
    unit.q = 0.575;
    unit.updateCoefficients();
    unit.driftAmount = 0.1;
    unit.driftStep();
    unit.driftIntervalMs = 60.0;
    unit.driftStep();
    // The timer starts only once the frequency, the drift amount and the interval are in place.
    unit.startDriftTimer();
}

void SubProcessor::setUpTextureColour (VUV5500<double>& unit, const juce::dsp::ProcessSpec& s)
{
    // a resonant band around 18 Hz added to the signal
    unit.mode = 5;
    unit.prepare (s);
    unit.frequency = 18.0;
    unit.q = 1.41;
    unit.updateCoefficients();
    unit.levelBase = 1.377;
    unit.driftStep();
    unit.updateCoefficients();
    unit.driftAmount = 1.6;
    unit.driftStep();
    unit.driftIntervalMs = 30.0;
    unit.driftStep();
    unit.startDriftTimer();
}

//==============================================================================
juce::uint32 SubProcessor::workFor (int index) noexcept
{
    // Settings that feed the same calculation share a bit, so changing both before a block costs
    // one pass.
    switch (index)
    {
        case hpfTableSelect:
        case hpfIndex:
            return sideChainHighPassWork;
        case attack:
            return attackWork;
        case release:
            return releaseWork;
        case kneeControl:
            return kneeWork;
        case hammer:
            return hammerWork;
        case oversamplingOn:
        case oversamplingType:
            return oversamplingWork;
        case detectorControl:
            return detectorSpeedWork;
        // Such settings are read where they are used, as subSwitch is in colourAndDrift and
        // ratioIndex in updateDrift.
        default: // stored only
            return 0;
    }
}

void SubProcessor::setParameter (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, (int) numSettings))
        return;

    // The value must be stored before the bit is raised. The other way round, a block could take
    // the bit, apply the old value and leave the new one waiting for a change that may not come.
    settings[index].exchange (value);

    // The release pairs with the acquire in applyPendingSettings: a block that sees the bit also
    // sees the value. Several changes before the next block merge into one bit.
    if (const auto work = workFor (index); work != 0)
        pendingWork.fetch_or (work, std::memory_order_release);
}

float SubProcessor::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numSettings) ? settings[index].load() : 0.0f;
}

float SubProcessor::getLatencySamples() const noexcept
{
    // Worked out from the stored settings and not from the oversampler's present state, so the
    // answer already covers a change that no block has applied yet.
    return (float) oversampler->latencyFor (isOversampling(), (int) settings[oversamplingType].load(), baseSampleRate.load());
}

bool SubProcessor::isOversampling() const noexcept
{
    // The value is cut to a whole number first, so 0.5 counts as off.
    return (int) settings[oversamplingOn].load() != 0;
}

void SubProcessor::applyPendingSettings() noexcept
{
    // Takes and clears the bits in one step; a bit raised after this stays for the next block.
    const auto work = pendingWork.exchange (0, std::memory_order_acquire);

    if (work == 0)
        return;

    // re-preparing first: the settings below survive it, as they live in the units' fields
    if ((work & oversamplingWork) != 0)
        reconfigure();

    if ((work & sideChainHighPassWork) != 0)
        applySideChainHighPass();

    // The factor is scaled by 0.9, here and for the release below: a setting of 2 becomes 1.8.
    if ((work & attackWork) != 0)
        for (auto& detector : compressor->detectors)
            detector.autoAttackFactor = autoTimeScale * settings[attack].load();

    if ((work & releaseWork) != 0)
        for (auto& detector : compressor->detectors)
            detector.autoReleaseFactor = autoTimeScale * settings[release].load();

    if ((work & kneeWork) != 0)
        applyKnee();

    if ((work & hammerWork) != 0)
        applyHammer();

    if ((work & detectorSpeedWork) != 0)
        applyDetectorSpeed();
}

void SubProcessor::reconfigure() noexcept
{
    const auto isOn = isOversampling();
    const auto type = (int) settings[oversamplingType].load();

    // The two setters take effect only at update, so it has to follow them.
    oversampler->setEnabled (isOn);
    oversampler->setType (type);
    oversampler->update();
    // processChunk goes by this flag, which keeps its choice of path in step with the rate the
    // filters were prepared for.
    oversamplingActive = isOn;

    // the dynamics run at the callback's rate, so every time and frequency keeps its value
    const auto factor = (juce::uint32) MOversampler::rateFactorFor (isOn, type, spec.sampleRate);
    // Rate and block size grow together: 48000 Hz and 512 samples at factor 2 become 96000 Hz and
    // 1024 samples, the same stretch of time.
    const juce::dsp::ProcessSpec dynamicsSpec { spec.sampleRate * factor, spec.maximumBlockSize * factor, spec.numChannels };

    prepareDynamics (dynamicsSpec);
    prepareDetectorFilters (dynamicsSpec);
}

void SubProcessor::reset() noexcept
{
    colourTxtr.reset();
    colourTxhp.reset();
    oversampler->reset();
    reconfigure();
    publishGainReduction();
}

void SubProcessor::applySideChainHighPass() noexcept
{
    // A setting of 0 picks the first table, other values the second. A mode other than 0 or 1
    // yields 0 Hz and so ends at the 5 Hz fallback below.
    const auto& table = settings[hpfTableSelect].load() == 0.0f ? ValueTables::scHpfFrequenciesA : ValueTables::scHpfFrequenciesB;
    auto frequency = (hpfMode == 0 || hpfMode == 1) ? table[(int) settings[hpfIndex].load()] : 0.0f;

    if (frequency <= 0.0f)
        frequency = fallbackHighPassFrequency;

    scHighPass->setFrequency (frequency, -1.0f);
}

void SubProcessor::applyHammer() noexcept
{
    const auto hammerOn = settings[hammer].load() != 0.0f;

    // Only the gains change, as the frequencies stay as prepareSideChainEq set them. At a gain of
    // 1 processSideChain can leave the peaks out.
    for (auto* peak : { peak639.get(), peak757.get() })
    {
        peak->gain[0] = peak->gain[1] = hammerOn ? hammerPeakGain : 1.0f;
        peak->updateCoefficients();
    }

    shelfHigh10080->gain[0] = shelfHigh10080->gain[1] = hammerOn ? hammerShelfGain : 1.0f;
    shelfHigh10080->updateCoefficients();
}

void SubProcessor::applyKnee() noexcept
{
    const auto& table = ValueTables::kneeTable;
    // An empty table makes both ends 0, which gives a knee of 0.
    const auto first = table.isEmpty() ? 0.0f : table.getFirst();
    const auto last = table.isEmpty() ? 0.0f : table.getLast();

    // 12 dB at Ratio step 0 down to 0 dB at step 6
    compressor->knee = last - (first + (last - first) * settings[kneeControl].load() / 6.0f);
    // The result shrinks in a straight line: with ends of 0 and 12, step 3 gives 12 - 6 = 6.
    compressor->updateCoefficients();
}

// Each unit of the setting adds 1.7 / 10 × 900 / 10 = 15.3 to a base of 100, so 3 gives 145.9 and
// 10 gives 253; the result is held between 10 and 1000.
void SubProcessor::applyDetectorSpeed() noexcept
{
    // 100 at Ratio step 0 up to 253 at step 6
    const auto speed = juce::jlimit (10.0f, 1000.0f, settings[detectorControl].load() * 1.7f / 10.0f * 900.0f / 10.0f + 100.0f);

    for (auto& detector : compressor->detectors)
    {
        detector.speed = speed;
        detector.updateCoefficients();
    }
}

//==============================================================================
void SubProcessor::process (juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& sideChain) noexcept
{
    // The side chain is filtered in place later on, so a read-only one is copied first. The copy
    // begins at sample 0 of scCopy for each chunk, hence the offset of 0 in the buffer handed
    // back.
    processInChunks (main, [this, &sideChain] (int start, int length)
                     {
        copySideChain (sideChain, start, length);
        return juce::AudioBuffer<double> (scCopy.getArrayOfWritePointers(), numSideChannels(), 0, length); });
}

void SubProcessor::processSpoilingSideChain (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain) noexcept
{
    // a side chain with fewer channels or samples than needed is completed in the copy
    if (sideChain.getNumChannels() < numSideChannels() || sideChain.getNumSamples() < main.getNumSamples())
    {
        process (main, std::as_const (sideChain));
        return;
    }

    // Here the chunks refer straight to the caller's samples, which saves the copy and lets the
    // equaliser overwrite them.
    processInChunks (main, [this, &sideChain] (int start, int length)
                     { return juce::AudioBuffer<double> (sideChain.getArrayOfWritePointers(), numSideChannels(), start, length); });
}

int SubProcessor::numSideChannels() const noexcept
{
    // At least one channel, and no more than the scratch was sized for.
    return juce::jmin (juce::jmax (1, numChannels), scCopy.getNumChannels());
}

template <typename SideChainFor>
void SubProcessor::processInChunks (juce::AudioBuffer<double>& main, SideChainFor&& sideChainFor) noexcept
{
    applyPendingSettings();

    const auto numSamples = main.getNumSamples();

    if (main.getNumChannels() == 0 || numSamples == 0)
        return;

    main.setNotClear();

    // a block longer than prepared runs in prepared-size chunks, so every buffer fits; up to 32
    // channels the chunks refer to the samples without allocating
    const auto chunkLength = juce::jmax (1, (int) spec.maximumBlockSize);

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, numSamples - start);
        juce::AudioBuffer<double> chunk (main.getArrayOfWritePointers(), main.getNumChannels(), start, length);
        colourAndDrift (chunk);

        // taken only now, so a side chain that is the main signal itself is heard coloured
        auto side = sideChainFor (start, length);
        processChunk (chunk, side);
    }

    // a side chain that overflowed inside the filters leaves a detector NaN or infinite, which
    // would silence the compressor or stop it for good
    if (! compressor->hasFiniteState())
        reset();
}

void SubProcessor::colourAndDrift (juce::AudioBuffer<double>& main) noexcept
{
    // The switch works in reverse: 0 lets the colour units run, other values leave them out.
    if (settings[subSwitch].load() == 0.0f)
        VUV5500<double>::processCascade (colourTxtr, colourTxhp, main);

    updateDrift();
}

void SubProcessor::processChunk (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& side) noexcept
{
    // the oversampling in force is the one the last reconfigure set up, not a setting that
    // arrived during this block
    if (! oversamplingActive)
    {
        // The blocks only refer to the buffers, so the result lands in main without a copy.
        juce::dsp::AudioBlock<double> mainBlock (main);
        juce::dsp::AudioBlock<double> sideBlock (side);
        processDynamics (mainBlock, sideBlock);
    }
    else
    {
        oversampler->process (main, side, oversampledCallback);
    }
}

void SubProcessor::copySideChain (const juce::AudioBuffer<double>& sideChain, int start, int numSamples) noexcept
{
    // What is left of the side chain from start on, between 0 and the chunk length: 300 samples
    // against a chunk of 512 give 300 to copy and 212 to clear.
    const auto available = juce::jlimit (0, numSamples, sideChain.getNumSamples() - start);

    for (int channel = 0; channel < scCopy.getNumChannels(); ++channel)
    {
        auto* destination = scCopy.getWritePointer (channel);

        // a side chain with fewer channels than the main input lends its last one
        if (sideChain.getNumChannels() > 0 && available > 0)
            juce::FloatVectorOperations::copy (destination, sideChain.getReadPointer (juce::jmin (channel, sideChain.getNumChannels() - 1), start), available);

        if (available < numSamples)
            juce::FloatVectorOperations::clear (destination + available, numSamples - available);
    }
}

void SubProcessor::processDynamics (juce::dsp::AudioBlock<double>& main, juce::dsp::AudioBlock<double>& sideChain) noexcept
{
    processSideChain (sideChain);
    // Runs after processSideChain and therefore after the stereo link, as the last filter before
    // the compressor.
    peak45->process (sideChain);
    processCompressor (main, sideChain);
}

//==============================================================================
void SubProcessor::processSideChain (juce::dsp::AudioBlock<double> sideChain) noexcept
{
    jassert (sideChain.getNumSamples() <= (size_t) detectorCopy.getNumSamples());

    const auto numSamples = juce::jmin (sideChain.getNumSamples(), (size_t) detectorCopy.getNumSamples());
    const auto numSideChannels = juce::jmin (sideChain.getNumChannels(), (size_t) detectorCopy.getNumChannels());
    // A view and not a copy: each filter below changes the caller's samples, which
    // processCompressor then reads.
    auto sc = sideChain.getSubsetChannelBlock (0, numSideChannels).getSubBlock (0, numSamples);

    // Measured before the filter it controls, so the cutoff follows the level of this very block
    // and is not affected by what the filter removes from it.
    followDynamicHighPass (sc);
    dynamicHighPass.process (sc);

    // Index 0 means no high-pass, so the frequency stored for it is not heard.
    if (settings[hpfIndex].load() > 0.0f && scHpfEnabled.load() != 0)
        scHighPass->process (sc);

    // the side chain becomes the sum of itself and two peak-filtered copies
    auto pathA = juce::dsp::AudioBlock<double> (scratchA).getSubsetChannelBlock (0, numSideChannels).getSubBlock (0, numSamples);
    auto pathB = juce::dsp::AudioBlock<double> (scratchB).getSubsetChannelBlock (0, numSideChannels).getSubBlock (0, numSamples);
    // Either branch adds three signals of similar level: with the peaks at unity a sample of 0.1
    // leaves as 0.3.
    if (peak639->passesUnchanged() && peak757->passesUnchanged())
    {
        // both copies would equal the side chain itself (Hammer off): x + x + x, in that order
        for (size_t c = 0; c < numSideChannels; ++c)
        {
            auto* x = sc.getChannelPointer (c);

            for (size_t i = 0; i < numSamples; ++i)
                x[i] = (x[i] + x[i]) + x[i];
        }
    }
    else
    {
        // Both copies have to be taken before the sum below overwrites their common source.
        peak639->processInto (sc, pathA);
        peak757->processInto (sc, pathB);

        for (size_t c = 0; c < numSideChannels; ++c)
        {
            auto* x = sc.getChannelPointer (c);
            const auto* a = pathA.getChannelPointer (c);
            const auto* b = pathB.getChannelPointer (c);

            for (size_t i = 0; i < numSamples; ++i)
                x[i] = (x[i] + a[i]) + b[i];
        }
    }

    shelfHigh10080->process (sc);
    MFilter::process (*shelfHigh45, *shelfLow9000, sc);

    // Linking needs a pair: two prepared channels and two in this block.
    if (stereoLinkEnabled != 0 && numChannels == 2 && numSideChannels >= 2)
        linkStereo (sc);
}

void SubProcessor::followDynamicHighPass (const juce::dsp::AudioBlock<double>& sideChain) noexcept
{
    const auto numSamples = sideChain.getNumSamples();

    if (numSamples == 0 || sideChain.getNumChannels() == 0)
        return;

    // The filtered signal goes to scratch, so the measurement leaves the side chain itself as it
    // was.
    auto detected = juce::dsp::AudioBlock<double> (detectorCopy).getSubsetChannelBlock (0, sideChain.getNumChannels()).getSubBlock (0, numSamples);
    MFilter::processInto (detectorHighPass131, detectorLowPass20, sideChain, detected);

    double envelope = 0.0;
    // The early return above makes this at least 1, so the unsigned followed - 1 below cannot wrap
    // round.
    const auto followed = juce::jmin ((size_t) 2, detected.getNumChannels());

    // only the last followed channel's envelope sets the cutoff, and the channel count stays as
    // prepared: with two channels the first one's follower would be read by nobody
    for (size_t channel = followed - 1; channel < followed; ++channel)
    {
        const auto* samples = detected.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
            envelope = scEnvelope[channel].processSample (0, samples[i]);
    }

    // only the last sample of the last channel sets the cutoff, once per block
    const auto position = (juce::jlimit (dynamicQuietLevel, dynamicLoudLevel, envelope) - dynamicQuietLevel) / (dynamicLoudLevel - dynamicQuietLevel);
    // The position is linear in amplitude and the cutoff exponential in the position: an envelope
    // of about 0.354 lies halfway and gives 20 × √2.5, about 31.6 Hz.
    auto cutoff = dynamicHighPassLowest * std::pow (dynamicHighPassSpan, position);

    if (cutoff <= 0.0)
        cutoff = fallbackHighPassFrequency;

    dynamicHighPass.setFrequency ((float) cutoff, -1.0f);
}

void SubProcessor::linkStereo (juce::dsp::AudioBlock<double>& sideChain) const noexcept
{
    // An amount of 100 makes both channels equal to their mean, 0 keeps them apart.
    const auto weight = stereoLinkAmount / 100.0;
    auto* left = sideChain.getChannelPointer (0);
    auto* right = sideChain.getChannelPointer (1);

    // worked with both channels offset by +1, as the link was voiced
    for (size_t i = 0; i < sideChain.getNumSamples(); ++i)
    {
        const auto l = left[i] + 1.0;
        const auto r = right[i] + 1.0;
        const auto mean = (l + r) / 2.0;
        // The offset cancels out except for rounding. At an amount of 50, samples of 0.4 and 0
        // have a shifted mean of 1.2 and come out as 0.3 and 0.1.
        left[i] = l + weight * (mean - l) - 1.0;
        right[i] = r + weight * (mean - r) - 1.0;
    }
}

void SubProcessor::processCompressor (juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& sideChain) noexcept
{
    // Counted at the callback's rate, as are the ramp lengths set in prepareDynamics, so the
    // meters move at the same speed with or without oversampling.
    const auto numSamples = (int) main.getNumSamples();

    if (main.getNumChannels() == 0 || numSamples == 0)
        return;

    // the automatic times follow the main input before compression
    if (numChannels > 1 && main.getNumChannels() > 1)
        EnvelopeDetector::updateAutoTimes (compressor->detectors[0], compressor->detectors[1], main.getChannelPointer (0), main.getChannelPointer (1), numSamples);
    else
        compressor->detectors[0].updateAutoTimes (main.getChannelPointer (0), numSamples);

    const auto reduction = compressor->processBlock (main, sideChain);

    followGainReduction (gainReductionLeft, reduction.left, numSamples);
    followGainReduction (gainReductionRight, reduction.right, numSamples);
    // The display shows the mean of a pair, -3 for -2 and -4, and just the left value for a single
    // channel.
    followGainReduction (gainReductionDisplay, numChannels > 1 ? (reduction.left + reduction.right) / 2.0 : reduction.left, numSamples);
    publishGainReduction();
}

void SubProcessor::followGainReduction (juce::SmoothedValue<double>& ramp, double reduction, int numSamples) noexcept
{
    // a rise shows at once, a fall glides down
    ramp.skip (numSamples);

    // The ramp has moved on by this block before the comparison. Standing at -2, it starts gliding
    // towards a reduction of -6, but jumps straight to one of -1.
    if (ramp.getCurrentValue() > reduction)
        ramp.setTargetValue (reduction);
    else if (reduction > ramp.getCurrentValue())
        ramp.setCurrentAndTargetValue (reduction);
}

void SubProcessor::publishGainReduction() noexcept
{
    // Relaxed stores suffice because no other data is handed over with these values; a reader may
    // catch them from two different blocks.
    publishedGainReduction[0].store (gainReductionLeft.getCurrentValue(), std::memory_order_relaxed);
    publishedGainReduction[1].store (gainReductionRight.getCurrentValue(), std::memory_order_relaxed);
    publishedGainReduction[2].store (gainReductionDisplay.getCurrentValue(), std::memory_order_relaxed);
}

void SubProcessor::updateDrift() noexcept
{
    // The first draw lies in [0, 0.0015) and stretches the interval to at most about 39.06 ms; the
    // second lies in [0, 0.001) and raises the ratio. Both are drawn on every chunk, even when the
    // step is not due.
    const auto r1 = randomPercent (0.15);
    const auto r2 = randomPercent (0.1);
    const auto now = MillisecondClock::now();

    // As an unsigned 32-bit difference the elapsed time survives a wrap of the counter: from
    // 4294967290 to 4 counts as 10 ms.
    if ((double) (juce::uint32) (now - driftClock) < (r1 + 1.0) * driftIntervalMs)
        return;

    double ratio = settings[ratioIndex].load();

    // Under this name the setting is a position in a ratio table; under another name it is the
    // ratio itself.
    if (name.equalsIgnoreCase (engineName))
    {
        const auto& table = settings[ratioTableSelect].load() != 0.0f ? ValueTables::ratioValuesB : ValueTables::ratioValuesA;
        ratio = table[(int) settings[ratioIndex].load()];
    }

    // Worked out from the setting each time and not from the previous ratio, so the drift cannot
    // add up: 4 stays below 4.004. The ratio has no work bit, so a new setting takes effect at the
    // next drift step.
    compressor->ratio = (float) ((r2 + 1.0) * ratio);
    compressor->updateCoefficients();
    driftClock = now;
}
