/*
 * Builds processors under a chosen wrapper type and moves parameter values and state in and out of
 * them for the tests. Parameter ids must exist and XML text must parse, since the lookups and the
 * parse result are dereferenced unchecked.
 */
#include "helpers/ProcessorTest.h"

#include "engine/StateBlock.h"

std::unique_ptr<PluginProcessor> ProcessorTest::makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // what the framework's plug-in clients do around createPluginFilter
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<PluginProcessor>();
    // Both settings are put back once the constructor has read them, so a processor made later by
    // other means does not inherit this wrapper type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    return processor;
}

float ProcessorTest::valueOf (PluginProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void ProcessorTest::setValue (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock ProcessorTest::stateOf (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void ProcessorTest::writeState (const juce::File& file, const juce::String& xmlText)
{
    file.getParentDirectory().createDirectory();
    const auto block = StateBlock::fromXml (*juce::parseXML (xmlText));
    // A failed ASSERT returns from this function only; the calling test records the failure and
    // runs on.
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
}

juce::File ProcessorTest::defaultPreset() const
{
    return home.presetRoot().getChildFile ("Default.MarvoltPreset");
}
