#include "FuzzProcessor.h"

// Arbitrary bytes as the first top-level preset file, read for a shared setting.

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzProcessor::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock content (data, size);

    for (const auto* key : { &StateIds::labels, &StateIds::globalTheme })
    {
        const auto value = SharedSettings::readEntry (content, *key, StateIds::settingsGroup);

        if (! value.isString() && ! (value.isInt() && (int) value == -1))
            FuzzProcessor::fail ("a setting reads as neither text nor -1");

        // the editor reads the settings as numbers
        [[maybe_unused]] const volatile auto asInt = (int) value;
        [[maybe_unused]] const volatile auto asDouble = (double) value;
    }

    return 0;
}
