/*
 * Writes each input over the Default preset, resets the shared instances, refreshes the preset
 * list on the first one, and then runs the parameter, round-trip and audio checks on whatever
 * state that left.
 */
#include "FuzzProcessor.h"

// Arbitrary bytes as the Default preset file that the preset store loads into an instance.

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzProcessor::initialise();
    FuzzProcessor::instances();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& run = FuzzProcessor::instances();
    const auto defaultPreset = FuzzProcessor::presetRoot().getChildFile ("Default" + StateIds::presetExtension);

    if (! defaultPreset.replaceWithData (data, size))
        FuzzProcessor::fail ("cannot write the Default preset");

    // Must precede the refresh, or settings left by the previous input would mix with this one.
    FuzzProcessor::resetInstances();
    run.processor->presetStore.refreshPresetList (*run.processor);

    FuzzProcessor::checkParameters (*run.processor);
    FuzzProcessor::checkStateRoundTrip (*run.processor, *run.other);
    FuzzProcessor::checkAudio (*run.processor);
    return 0;
}
