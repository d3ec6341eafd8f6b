#include "FuzzProcessor.h"

#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"

#include <cstdio>
#include <cstdlib>

void FuzzProcessor::initialise()
{
    // deleted when libFuzzer exits
    static const TemporaryHome home;
    // never shut down: libFuzzer exits with processors alive, after JUCE's own statics are gone
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

juce::File FuzzProcessor::presetRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Veltrona/Marvolt/Presets");
}

std::unique_ptr<PluginProcessor> FuzzProcessor::make()
{
    // what the framework's plug-in clients do around createPluginFilter
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

void FuzzProcessor::fail (const char* reason)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", reason);
    std::abort();
}

void FuzzProcessor::checkParameters (PluginProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail ("a parameter is not a finite value in its range");
    }

    for (const auto& id : processor.parameterIds)
        if (! std::isfinite (processor.parameters.getRawParameterValue (id)->load()))
            fail ("a parameter's raw value is not finite");
}

void FuzzProcessor::checkAudio (PluginProcessor& processor)
{
    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5 * std::sin (0.05 * (block * blockSize + i)));

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    fail ("the output holds a non-finite sample");
    }
}

void FuzzProcessor::checkStateRoundTrip (PluginProcessor& processor, PluginProcessor& other)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (StateBlock::decode (saved) == nullptr)
        fail ("the processor's own block is refused");

    other.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    other.getStateInformation (again);

    if (again != saved)
    {
        std::fprintf (stderr, "saved: %s\nagain: %s\n", (const char*) saved.getData() + 8, (const char*) again.getData() + 8);
        fail ("a saved block loads to a different state");
    }

    // the editor and the preset manager read these settings as numbers
    for (const auto* key : { &StateIds::width, &StateIds::height, &StateIds::modified, &StateIds::theme, &StateIds::globalTheme, &StateIds::labels, &StateIds::version })
    {
        const auto value = processor.getStateProperty (*key, StateIds::settingsGroup);
        [[maybe_unused]] const volatile auto asInt = (int) value;
        [[maybe_unused]] const volatile auto asDouble = (double) value;
        [[maybe_unused]] const volatile auto asFloat = (float) value;
    }
}
