#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/LevelMeters.h"
#include "engine/PresetStore.h"
#include "engine/SharedSettings.h"
#include "engine/dsp/DryWetStage.h"
#include "engine/dsp/MFilter.h"
#include "engine/dsp/RampedGain.h"
#include "engine/dsp/SubProcessor.h"
#include "engine/dsp/V31.h"

/** Marvolt's audio processor: the parameters and state of one instance, its DSP units, the
    meter values the editor reads, the flags through which editor and engine talk, and the A/B
    slots. The host's clients create it through createPluginFilter.
*/
class PluginProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener, public juce::MultiTimer
{
public:
    //==============================================================================
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return true; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Writes the value of the state entry with this id and type, creating it when missing.
        Keys and types match ignoring letter case; every matching entry is written.
    */
    void setStateProperty (juce::var value, juce::String id, juce::String type);

    /** The value of the first state entry with this id and type, or "Invalid Tree!!". */
    juce::var getStateProperty (juce::String id, juce::String type);

    /** A setting shared by all instances, read from the first top-level preset file. */
    juce::var getDefaultPresetProperty (juce::String id, juce::String type);

    /** Writes a setting shared by all instances into every top-level preset file. */
    void setDefaultPresetProperty (juce::var value, juce::String id, juce::String type);

    //==============================================================================
    /** Called on whichever thread changed a parameter, and once per parameter by prepareToPlay. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Enables or disables Sc/HPF, IN, Out or Mix; other ids are ignored. Message thread. */
    void setParameterEnabled (juce::String parameterID, int enabled);

    /** The enable flag of Sc/HPF, IN, Out or Mix; true for every other id. */
    bool isParameterEnabled (juce::String parameterID);

    /** Reads the wrapper type's and the operating system's names again. */
    void updateHostInfo();

    void timerCallback (int timerID) override;

    /** Notes the main input bus's channel count for the editor's meters. */
    void processorLayoutsChanged() override;

    /** Starts one of the processor's timers. Hides the MultiTimer call so that the audio thread
        can ask whether timer 0 runs from an atomic, without MultiTimer's lock.
    */
    void startTimer (int timerID, int intervalInMilliseconds);

    /** Stops one of the processor's timers; see startTimer. */
    void stopTimer (int timerID);

    /** Starts timer 0 one second from now, so that the changes a preset load makes are not
        counted as edits. Kept here rather than in the editor, which may close within that second.
    */
    void startModifiedWatchSoon();

    //==============================================================================
    juce::StringArray parameterIds;

    // parameter mirrors, written by parameterChanged on any thread
    std::atomic<float> infoDump { 0.0f }, bypass { 0.0f }, phaseFlip { 0.0f }, oversampling { 0.0f },
        oversamplingType { 0.0f }, sideChain { 0.0f };
    float stageLevel = -14.0f;
    std::atomic<float> ratio { 2.0f };
    std::atomic<float> attack { 0.0f }, release { 0.0f }, inputGain { 0.0f }, outputGain { 0.0f }, mix { 0.0f },
        scHpf { 0.0f }, gainReduction { 0.0f }, subSwitch { 0.0f }, hammerSwitch { 0.0f };

    double referenceHeight = 552.0;
    juce::String wrapperTypeName;
    juce::String osName;

    PresetStore presetStore;

    // message-thread flags shared with the editor and the preset manager
    bool presetModified = false;
    std::atomic<bool> modifiedPending { false };
    juce::MemoryBlock abStateB, abStateA;
    int abSlot = 0;

    // Without an undo manager: nothing in Marvolt undoes, and a history would be written on
    // every thread that changes the tree, a host's saving thread among them.
    juce::AudioProcessorValueTreeState parameters;

    bool nonParameterEditPending = false;

    juce::AudioBuffer<double> dryBuffer;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    /** spec's channel count, for the editor's meters, which read it while a host may prepare
        the instance on another thread.
    */
    std::atomic<int> preparedInputChannels { 2 };

    /** The main input bus's channel count now, for the same meters: a host may change the
        layout on its own thread while they read it.
    */
    std::atomic<int> mainInputBusChannels { 2 };
    juce::AudioBuffer<double> workBuffer;

    //==============================================================================
    // the DSP units, in the order the block chain runs them
    SubProcessor subProcessor { SubProcessor::engineName };
    std::unique_ptr<RampedGain> inputGainMain = RampedGain::create();
    std::unique_ptr<RampedGain> inputGainSideChain = RampedGain::create();
    std::unique_ptr<RampedGain> outputGainStage = RampedGain::create();
    std::unique_ptr<DryWetStage> dryWet = std::make_unique<DryWetStage> (4);
    MFilter outputLowPass { MFilter::lowPass };

    /** Input and output level meters, read by the editor's value suppliers. */
    LevelMeters meters;

    V31 bandStage;
    juce::AudioBuffer<double> sideChainBuffer;

    /** Enable flags of Sc/HPF, IN, Out and Mix, in that order. */
    std::array<std::atomic<int>, 4> parameterEnabled { 1, 1, 1, 1 };

    //==============================================================================
    /** Timer ids of the processor. */
    enum TimerIds
    {
        modifiedTimer = 0,
        modifiedWatchDelayTimer = 1,
        meterTimer = 5,
        gainReductionTimer = 10,
        latencyTimer = 15
    };

    bool isAaxWrapper() const;

    /** Connects the preset store to this instance's state and loads the Default preset into it,
        creating the preset when it is missing. Message thread.
    */
    void connectPresetStore();

    /** The AAX gain-reduction meter's normalised value for a reduction in dB: 0 to 35 dB,
        shaped by a power of 0.43.
    */
    static float gainReductionMeterValue (float reductionDb);

private:
    //==============================================================================
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& id,
                            const juce::String& name,
                            std::atomic<float>& mirror,
                            juce::NormalisableRange<float> range,
                            std::function<juce::String (float, int)> valueToText,
                            std::function<float (const juce::String&)> textToValue);

    void markModifiedIfPending();
    void resendAllParameters();
    void readyForBlocksBeforePreparation();
    void allocateBlockBuffers();
    void prepareBandStage();
    /** Works out the latency after a change of OS SW or OS Type, on whichever thread made it.
        Reported at once on the message thread; from any other thread (a host's audio thread
        among them), by the latency timer within a tick.
    */
    void updateLatency() noexcept;

    /** Tells the host the latency last worked out, if it differs from what it has heard.
        Message thread, or prepareToPlay's thread while no block runs.
    */
    void reportLatency();
    void sendGainReductionToHost();

    //==============================================================================
    /** One host block of at most the prepared size: buses, side chain, dry copy, meters and
        bypass around processCore. Audio thread.
    */
    void processAudio (juce::AudioBuffer<double>& buffer, bool listensToSideChain) noexcept;

    /** True when the side-chain bus is present with channels and SC SW is on: the compressor then
        listens to that bus instead of the main input. Read once per host block. Audio thread.
    */
    bool listensToSideChainBus() const noexcept;

    /** The processing chain proper, in place on the block's main channels. Audio thread. */
    void processCore (juce::AudioBuffer<double>& block) noexcept;

    /** Starts the stages of the wet signal again from silence, keeping their settings. Audio thread. */
    void resetWetStages() noexcept;

    /** Fills the side-chain buffer for a block: the side-chain bus when it is switched on and
        present, else the main input. Audio thread.
    */
    void selectSideChain (const juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& main, bool listensToSideChain) noexcept;

    /** Runs the oversampler's first latency delay line over the main channels, so that a
        bypassed signal lines up with a processed one. Audio thread.
    */
    void delayLikeTheProcessedSignal (juce::AudioBuffer<double>& buffer) noexcept;

    /** Calls process for consecutive pieces of at most the prepared block size, so that a
        block longer than the prepared size needs no new memory here. It cannot make a host's
        oversized block safe: the framework's VST3 client and the Standalone's player copy each
        block into buffers of the announced size before this runs. Audio thread.
    */
    template <typename Process>
    void forEachPreparedChunk (juce::AudioBuffer<double>& buffer, Process&& process) noexcept;

    /** The same for a single-precision host block: the first channelsRead channels of each
        piece are converted to double, the piece is processed, its first channelsWritten channels
        are written back and the others cleared. Audio thread.
    */
    template <typename Process>
    void forEachChunkInDoublePrecision (juce::AudioBuffer<float>& buffer, int channelsRead, int channelsWritten, Process&& process) noexcept;

    // block buffers, sized in prepareToPlay so that no block allocates
    juce::AudioBuffer<double> widenedSideChain, bandDetectorInput, hostCopy;

    // the channels hostCopy was sized for; its own count follows the last host block
    int hostCopyCapacity = 0;

    SharedSettings sharedSettings { presetStore };

    // the latency the delay lines have, handed to the thread that reports it
    std::atomic<int> latencyToReport { 0 };
    std::atomic<bool> latencyPending { false };
    juce::CriticalSection latencyReportLock;

    // steps the peak meters fall per meter tick: 0.1 s at the prepared rate
    std::atomic<int> meterStepsPerTick { 4410 };

    std::atomic<bool> modifiedTimerRunning { false };
    mutable std::atomic<juce::AudioProcessorParameter*> bypassParameter { nullptr };
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
