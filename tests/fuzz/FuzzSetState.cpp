#include "FuzzProcessor.h"

// Arbitrary bytes as the host hands them to setStateInformation.

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzProcessor::initialise();
    FuzzProcessor::instances();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto& run = FuzzProcessor::instances();

    // every input starts from the same state
    FuzzProcessor::resetInstances();
    run.processor->setStateInformation (data, (int) size);

    FuzzProcessor::checkParameters (*run.processor);
    FuzzProcessor::checkStateRoundTrip (*run.processor, *run.other);
    FuzzProcessor::checkAudio (*run.processor);
    return 0;
}
