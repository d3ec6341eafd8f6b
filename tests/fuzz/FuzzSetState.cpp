#include "FuzzProcessor.h"

// Arbitrary bytes as the host hands them to setStateInformation.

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
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto& [processor, other, initialState] = instances();

    // every input starts from the same state
    processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
    other->setStateInformation (initialState.getData(), (int) initialState.getSize());
    processor->setStateInformation (data, (int) size);

    FuzzProcessor::checkParameters (*processor);
    FuzzProcessor::checkStateRoundTrip (*processor, *other);
    FuzzProcessor::checkAudio (*processor);
    return 0;
}
