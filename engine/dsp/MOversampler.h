#pragma once

#include "engine/dsp/HalfBandOversampler.h"
#include "engine/dsp/MDelayLine.h"
#include "engine/dsp/MResampler.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <memory>

/** Runs a callback at a higher sample rate: brings the main and the side-chain signal up,
    hands both oversampled blocks to the callback and brings the main one back down. Type 0 is our own
    2× resampler with 20 samples of latency; types 1 and 2 use the framework's half-band FIR
    oversampler, type 1 always at 2×, type 2 at 8×, 4× or 2× depending on the sample rate. The
    oversampler also owns the delay lines that keep the dry and the bypassed signal aligned.

    Every kind and stage is built and sized in prepare, for the prepared maximum block size, so
    that switching (update) only selects one and processing never allocates. Blocks shorter than
    the prepared size are processed as they are; longer ones in chunks of the prepared size, so
    no filter state or delay is lost when a host varies its block length.

    Threads: prepare on the message thread while no block runs; update and process on the audio
    thread (or while no block runs). latencyFor reads only what construction fixed, so any
    thread may ask it what a setting would report.
*/
class MOversampler
{
public:
    //==============================================================================
    using Callback = std::function<void (juce::dsp::AudioBlock<double>& mainUp, juce::dsp::AudioBlock<double>& sideUp)>;

    /** The kinds that "OS Type" selects. */
    enum Type
    {
        resamplerType = 0,
        halfBand2xType = 1,
        halfBandByRateType = 2
    };

    static constexpr int numDelayLines = 3;
    static constexpr int maximumDelay = 500;
    static constexpr int numStages = 4;
    static constexpr int resamplerLatency = 20;

    MOversampler();

    /** Sizes every kind for the process spec's maximum block size, clears all state and selects the
        stage for the current setting. Allocates: message thread, while no block runs.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    //==============================================================================
    /** Switches oversampling on or off ("OS SW"); takes effect at update. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }

    /** Selects "OS Type" 0, 1 or 2; takes effect at update. */
    void setType (int newType) noexcept { type = (juce::uint32) juce::jmax (0, newType); }

    /** Chooses the stage and the latency for the current setting and rate, and hands a changed
        latency to the delay lines. A newly selected kind starts from silence. Audio thread,
        noexcept.
    */
    void update() noexcept;

    /** Clears the state of the kind in use; the delay lines keep theirs. Audio thread, noexcept. */
    void reset() noexcept { resetSelectedKind(); }

    //==============================================================================
    /** The latency in host samples of the current setting (0 while off). */
    int getLatency() const noexcept { return latency; }

    /** The framework stage in use: its factor is 2^stage. */
    int getStageIndex() const noexcept { return (int) stageIndex; }

    /** The stage that a setting selects at a rate. */
    static int stageIndexFor (bool isEnabled, int oversamplingType, double sampleRate) noexcept;

    /** How much faster than the host rate the callback runs for a setting (1 while off). */
    static int rateFactorFor (bool isEnabled, int oversamplingType, double sampleRate) noexcept;

    /** The latency in host samples that a setting gives at a rate. Reads only values fixed at
        construction: safe on any thread.
    */
    int latencyFor (bool isEnabled, int oversamplingType, double sampleRate) const noexcept;

    //==============================================================================
    /** Brings both buffers up, calls the callback with the oversampled blocks and brings the
        main one back down, in place; the side chain, which nobody reads afterwards, keeps its
        input. Call it only while oversampling is on. Audio thread, noexcept.
    */
    void process (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept;

    //==============================================================================
    /** Latency compensation: [0] for the dry copy and the bypass path, [1] for the mixer's dry
        path, [2] follows the same delay unused.
    */
    std::unique_ptr<MDelayLine> delayLines[numDelayLines];

private:
    //==============================================================================
    void processChunk (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept;
    void processHalfBand (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept;
    void processResampler (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain, const Callback& callback) noexcept;
    void resetSelectedKind() noexcept;

    static std::unique_ptr<juce::dsp::Oversampling<double>> makeHalfBandOversampler (int stage);

    //==============================================================================
    // the current selection
    juce::uint32 stageIndex = 0;
    bool enabled = false;
    juce::uint32 type = 1;
    int latency = 0;

    // what update last selected, so that a switch can clear the kind it starts
    bool selectedEnabled = false;
    juce::uint32 selectedType = 1;
    juce::uint32 selectedStage = 0;

    // framework oversamplers, index k = factor 2^k, and their latencies (fixed by construction);
    // the same stages computed faster, used whenever their designs came out as expected
    std::unique_ptr<juce::dsp::Oversampling<double>> mainOversamplers[numStages], sideOversamplers[numStages];
    double stageLatencies[numStages] = {};
    std::unique_ptr<HalfBandOversampler> mainHalfBands[numStages], sideHalfBands[numStages];
    bool useOwnHalfBands = true;

    // type 0
    std::unique_ptr<MResampler> mainResampler, sideResampler;
    juce::AudioBuffer<double> mainUpBuffer, sideUpBuffer;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MOversampler)
};
