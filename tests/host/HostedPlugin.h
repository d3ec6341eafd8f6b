#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads the built Marvolt.vst3 through JUCE's own VST3 hosting, the way a host does. */
class HostedPlugin
{
public:
    /** The description the VST3 factory gives of the bundle. */
    static std::unique_ptr<juce::PluginDescription> describe();

    /** A new instance for the given rate and block size; prepared to play unless asked not to
        (a VST3 host can only negotiate bus layouts with an instance that is not active).
    */
    static std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512, bool prepare = true);

    /** The parameter with this VST3 parameter name. */
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

    /** Sets a parameter from its normalised value, as a host's automation does, and lets the
        plug-in's messages arrive, a latency report among them.
    */
    static void setNormalised (juce::AudioPluginInstance& instance, const juce::String& name, float normalised);

    /** Runs the message loop briefly, so that what the plug-in posts reaches the host. */
    static void deliverPendingMessages();

    /** The same, and waits for a latency change that the plug-in may still be handing to its
        message thread: until the latency changes, or for as long as a report can take.
    */
    static void deliverLatencyReport (juce::AudioPluginInstance& instance);
};
