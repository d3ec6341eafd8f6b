#pragma once

#include "engine/dsp/EnvelopeDetector.h"
#include "engine/dsp/MCompressor.h"
#include "engine/dsp/MFilter.h"
#include "engine/dsp/MOversampler.h"
#include "engine/dsp/VUV5500.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/** The dynamics core: the side-chain detector path with its filters, the compressor acting on
    the main signal, the two colouring units "TXTR" and "TXHP", a slow random drift of the
    compressor ratio, optional oversampling of the whole dynamics section, and the gain-reduction
    values the meters show. prepare, then setParameter by index, then process once per block.

    Threads. setParameter may run on any thread while a block runs. It only stores the value
    (an atomic) and, for a setting that must redesign filters, recompute detector coefficients or
    re-prepare units (2, 6, 7, 8, 10, 11, 12, 13, 14), raises that work's bit in a pending mask.
    The audio thread takes the mask at the start of its next block (applyPendingSettings) and
    does the work itself, so no unit is touched while it processes and the audio thread never
    waits; a change takes effect within one block. prepare applies pending work too, since no
    block runs then. The latency that a setting gives is worked out on the calling thread from
    the stored settings, the prepared rate and the oversampler's fixed stage latencies, without
    touching audio-thread state, so the processor can report it right after setting 12 or 13.

    Memory. prepare sizes every buffer for the largest oversampling factor at the prepared rate
    and the oversampler builds every kind and stage, so switching oversampling only selects and
    re-prepares units that keep their storage: nothing allocates on the audio thread. A block
    longer than the prepared size is processed in chunks of that size.
*/
class SubProcessor
{
public:
    //==============================================================================
    /** The setting numbers of setParameter. 3, 4, 9, 15 and 16 are accepted and change nothing. */
    enum Setting
    {
        scSwitch = 0,          ///< external side chain on; stored only
        ratioTableSelect = 1,  ///< 0: compressor ratios from ratioValuesA, otherwise ratioValuesB
        hpfTableSelect = 2,    ///< 0: side-chain high-pass from scHpfFrequenciesA, otherwise B
        ratioIndex = 5,        ///< Ratio step 0 ... 6
        attack = 6,            ///< attack scale 0.05 ... 2
        release = 7,           ///< release scale 0.05 ... 2
        kneeControl = 8,       ///< Ratio step 0 ... 6, sets the knee width
        hpfIndex = 10,         ///< Sc/HPF step 0 ... 9
        hammer = 11,           ///< "Hammer SW"
        oversamplingOn = 12,   ///< "OS SW"
        oversamplingType = 13, ///< "OS Type" 0 ... 2
        detectorControl = 14,  ///< Ratio step × 10 / 6, sets the detector speed
        subSwitch = 17,        ///< "Sub SW": 0 runs the colouring units
        numSettings = 18
    };

    /** The name the engine gives its instance; only this name takes the compressor ratio from
        the ratio tables.
    */
    static constexpr const char* engineName = "processor1";

    explicit SubProcessor (const juce::String& name);
    ~SubProcessor();

    /** Prepares every unit for the process spec's rate, block size and channels and re-applies the
        stored oversampling setting. Allocates: message thread, while no block runs.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** The channel count of the main input until prepare sets it from the process spec. While no
        block runs.
    */
    void setNumChannels (int newNumChannels) noexcept { numChannels = newNumChannels; }

    //==============================================================================
    /** Stores a setting and marks its work for the next block. Any thread; lock-free, never
        waits, allocates nothing. Unknown indices are ignored.
    */
    void setParameter (int index, float value) noexcept;

    /** The stored value of a setting (0 for an unknown index). Any thread. */
    float getParameter (int index) const noexcept;

    /** The latency in samples that the stored oversampling settings give at the prepared rate;
        0 while oversampling is off. Any thread.
    */
    float getLatencySamples() const noexcept;

    /** While 0 the side-chain high-pass of the Sc/HPF control does not run. Any thread. */
    void setSideChainHighPassEnabled (int enabled) noexcept { scHpfEnabled.store (enabled); }

    //==============================================================================
    /** Processes `main` in place with `sideChain` (read only, at least as long) as the detector
        input. Any block length. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& sideChain) noexcept;

    /** The same with the caller's own side chain as the stage's scratch, which saves copying it:
        on return it holds nothing useful. Audio thread, noexcept.
    */
    void processSpoilingSideChain (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain) noexcept;

    /** Does the work that settings changed since the last block asked for. process does it
        first; call it before using the oversampler's delay lines outside process (the host's
        bypass) so that a latency change reaches them. Audio thread, noexcept.
    */
    void applyPendingSettings() noexcept;

    /** Starts every unit's state again from silence, keeping the settings: the colouring
        units, the oversampler in use, the side-chain filters, the compressor and the
        gain-reduction values. process does it itself after a block that left a detector NaN
        or infinite. Allocates nothing. Audio thread, noexcept.
    */
    void reset() noexcept;

    //==============================================================================
    /** Gain reduction in dB (positive = reduction) of channel 0, channel 1 and the value the
        meters show; -50 after every preparation. Written by the audio thread; any thread.
    */
    double getGainReductionLeft() const noexcept { return publishedGainReduction[0].load (std::memory_order_relaxed); }
    double getGainReductionRight() const noexcept { return publishedGainReduction[1].load (std::memory_order_relaxed); }
    double getGainReductionDisplay() const noexcept { return publishedGainReduction[2].load (std::memory_order_relaxed); }

    /** The oversampler, for its latency delay lines (delayLines[0], delayLines[1]). */
    MOversampler& getOversampler() noexcept { return *oversampler; }

    //==============================================================================
    /** The side-chain detector path alone, in place on a block of at most the prepared block
        size times the oversampling factor: process runs it on every block. Audio thread, noexcept.
    */
    void processSideChain (juce::dsp::AudioBlock<double> sideChain) noexcept;

    /** For inspection on the processing thread. */
    const MCompressor& getCompressor() const noexcept { return *compressor; }
    const MFilter& getSideChainHighPass() const noexcept { return *scHighPass; }
    const MFilter& getDynamicHighPass() const noexcept { return dynamicHighPass; }
    const EnvelopeDetector& getSideChainEnvelope (int channel) const noexcept { return scEnvelope[channel == 1 ? 1 : 0]; }
    const juce::String& getName() const noexcept { return name; }

    /** Sets a colouring unit up as "TXHP" (the gentle 22.99 Hz high-pass) or "TXTR" (the band
        around 18 Hz added to the signal) for a spec, and starts its drift. Message thread.
    */
    static void setUpHighPassColour (VUV5500<double>& unit, const juce::dsp::ProcessSpec& spec);
    static void setUpTextureColour (VUV5500<double>& unit, const juce::dsp::ProcessSpec& spec);

private:
    //==============================================================================
    // the work that settings hand to the audio thread, one bit each
    enum Work : juce::uint32
    {
        sideChainHighPassWork = 1u << 0,
        attackWork = 1u << 1,
        releaseWork = 1u << 2,
        kneeWork = 1u << 3,
        hammerWork = 1u << 4,
        oversamplingWork = 1u << 5,
        detectorSpeedWork = 1u << 6
    };

    static juce::uint32 workFor (int index) noexcept;

    // settings work
    void reconfigure() noexcept;
    void applySideChainHighPass() noexcept;
    void applyHammer() noexcept;
    void applyKnee() noexcept;
    void applyDetectorSpeed() noexcept;
    bool isOversampling() const noexcept;

    // preparation
    void allocateScratch();
    void prepareDynamics (const juce::dsp::ProcessSpec& s) noexcept;
    void prepareSideChainEq (const juce::dsp::ProcessSpec& s) noexcept;
    void prepareDetectorFilters (const juce::dsp::ProcessSpec& s) noexcept;
    void setupColourUnits();

    // processing
    template <typename SideChainFor>
    void processInChunks (juce::AudioBuffer<double>& main, SideChainFor&& sideChainFor) noexcept;
    void colourAndDrift (juce::AudioBuffer<double>& main) noexcept;
    void processChunk (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& side) noexcept;
    int numSideChannels() const noexcept;
    void copySideChain (const juce::AudioBuffer<double>& sideChain, int start, int numSamples) noexcept;
    void processDynamics (juce::dsp::AudioBlock<double>& main, juce::dsp::AudioBlock<double>& sideChain) noexcept;
    void processCompressor (juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& sideChain) noexcept;
    void followDynamicHighPass (const juce::dsp::AudioBlock<double>& sideChain) noexcept;
    void linkStereo (juce::dsp::AudioBlock<double>& sideChain) const noexcept;
    void updateDrift() noexcept;
    void publishGainReduction() noexcept;

    static void followGainReduction (juce::SmoothedValue<double>& ramp, double reduction, int numSamples) noexcept;

    //==============================================================================
    juce::String name;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    std::atomic<double> baseSampleRate { 44100.0 };
    int numChannels = 2;
    int hpfMode = 0;

    // settings and their hand-over to the audio thread
    std::atomic<float> settings[numSettings];
    std::atomic<juce::uint32> pendingWork { 0 };
    std::atomic<int> scHpfEnabled { 1 };
    const double threshold = -14.0;
    const double stereoLinkAmount = 100.0;
    const int stereoLinkEnabled = 1;

    // ratio drift
    juce::uint32 driftClock = 0;

    // the compressor
    std::unique_ptr<MCompressor> compressor;

    // side-chain copies: the detector copy, the whole side chain and the two peak paths, sized
    // in prepare for the largest oversampled block
    juce::AudioBuffer<double> scCopy, detectorCopy, scratchA, scratchB;

    // side-chain filters
    std::unique_ptr<MFilter> scHighPass;
    std::unique_ptr<MFilter> peak639, peak757, shelfHigh10080, shelfLow9000, shelfHigh45, peak45;
    MFilter detectorHighPass131 { MFilter::highPass };
    MFilter detectorLowPass20 { MFilter::lowPass };
    MFilter dynamicHighPass { MFilter::highPass };
    EnvelopeDetector scEnvelope[2];

    // colouring
    VUV5500<double> colourTxtr { "TXTR" };
    VUV5500<double> colourTxhp { "TXHP" };

    // oversampling, the callback it runs (built once, so a block allocates nothing) and
    // whether the last reconfigure switched it on
    std::unique_ptr<MOversampler> oversampler;
    MOversampler::Callback oversampledCallback;
    bool oversamplingActive = false;

    // gain reduction: ramps on the audio thread, and their published copies
    juce::SmoothedValue<double> gainReductionLeft, gainReductionRight, gainReductionDisplay;
    std::atomic<double> publishedGainReduction[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubProcessor)
};
