#include "FuzzProcessor.h"

// Arbitrary bytes as the Default preset file that the preset store loads into an instance.

namespace
{
struct Instances
{
    std::unique_ptr<PluginProcessor> processor = FuzzProcessor::make();
    std::unique_ptr<PluginProcessor> other = FuzzProcessor::make();
    juce::MemoryBlock initialState;
};

Instances& instances()
{
    // never destroyed: see FuzzProcessor::initialise
    static auto* shared = new Instances();
    return *shared;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzProcessor::initialise();
    instances().processor->getStateInformation (instances().initialState);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& [processor, other, initialState] = instances();
    const auto defaultPreset = FuzzProcessor::presetRoot().getChildFile ("Default" + StateIds::presetExtension);

    if (! defaultPreset.replaceWithData (data, size))
        FuzzProcessor::fail ("cannot write the Default preset");

    processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
    other->setStateInformation (initialState.getData(), (int) initialState.getSize());
    processor->presetStore.refreshPresetList (*processor);

    FuzzProcessor::checkParameters (*processor);
    FuzzProcessor::checkStateRoundTrip (*processor, *other);
    FuzzProcessor::checkAudio (*processor);
    return 0;
}
