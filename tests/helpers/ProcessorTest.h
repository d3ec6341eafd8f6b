#pragma once

#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "helpers/TemporaryHome.h"

/** A fixture with a fresh documents folder of its own, in which processors can be made. */
class ProcessorTest : public testing::Test
{
protected:
    /** A new processor built with the given wrapper type, as a plug-in client would build it. */
    static std::unique_ptr<PluginProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3);

    /** The value of a parameter in its own range. */
    static float valueOf (PluginProcessor& processor, const juce::String& id);

    /** Sets a parameter from a value in its own range, as a host would. */
    static void setValue (PluginProcessor& processor, const juce::String& id, float value);

    /** The processor's state block as the host gets it. */
    static juce::MemoryBlock stateOf (PluginProcessor& processor);

    /** Writes the state block of the XML text into the file, making its folder first. */
    static void writeState (const juce::File& file, const juce::String& xmlText);

    juce::File defaultPreset() const;

    TemporaryHome home;
};
