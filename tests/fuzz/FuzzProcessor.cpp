/*
 * Keeps one pair of processors alive across inputs and judges them after each one. The temporary
 * home and JUCE have to be set up before the first processor is built; the pair is then made on
 * first use and its starting state captured, and each reset loads that state back. The checks look
 * at parameters, audio and saved state, and the first one that fails ends the process.
 */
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
    // The documents folder is looked up at the moment of the call, so this must not run before
    // initialise has moved the home folder.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Veltrona/Marvolt/Presets");
}

std::unique_ptr<PluginProcessor> FuzzProcessor::make()
{
    // what the framework's plug-in clients do around createPluginFilter
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    // A processor takes its wrapper type while it is being constructed, so the type is set before
    // make_unique and put back to undefined straight after, leaving later processors unaffected.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

FuzzProcessor::Instances& FuzzProcessor::instances()
{
    // never destroyed: see initialise
    static auto* shared = []
    {
        // The member initialisers call make() twice, so both processors are already prepared when
        // the state is captured from the first.
        auto* made = new Instances();
        made->processor->getStateInformation (made->initialState);
        return made;
    }();

    return *shared;
}

void FuzzProcessor::resetInstances()
{
    // These names refer to the shared object itself, so nothing is copied. One block serves both
    // processors because they are built alike.
    auto& [processor, other, initialState] = instances();
    processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
    other->setStateInformation (initialState.getData(), (int) initialState.getSize());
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

        // NaN passes both range comparisons as false, so it has to be caught by isfinite.
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail ("a parameter is not a finite value in its range");
    }

    // Raw values are in each parameter's own units rather than 0 to 1, so only finiteness is
    // tested here.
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
        // Counting samples across blocks keeps the sine continuous: block 1 starts at sample 64,
        // phase 3.2, where block 0 left off. The side chain channels get the same signal.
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

namespace
{
// A parameter's child may keep the text it was loaded with (an out-of-range number, say) while
// the parameter holds the clamped value: the values count, not their text.
std::unique_ptr<juce::XmlElement> withoutParameterValues (const juce::MemoryBlock& block, const juce::StringArray& parameterIds)
{
    auto xml = StateBlock::decode (block);

    if (xml == nullptr)
        FuzzProcessor::fail ("the processor's own block is refused");

    // removeAttribute drops one match per call, so the loop also clears an attribute that appears
    // twice.
    for (auto* child : xml->getChildIterator())
        if (parameterIds.contains (child->getStringAttribute ("id")))
            while (child->hasAttribute ("value"))
                child->removeAttribute ("value");

    return xml;
}
} // namespace

void FuzzProcessor::checkStateRoundTrip (PluginProcessor& processor, PluginProcessor& other)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    other.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    other.getStateInformation (again);

    // Compared without a tolerance: writing a value out and reading it back must give exactly the
    // same float.
    for (const auto& id : processor.parameterIds)
        if (processor.parameters.getRawParameterValue (id)->load() != other.parameters.getRawParameterValue (id)->load())
            fail ("a saved block loads to different parameter values");

    // Passing false makes the order of attributes count as well as their values.
    if (! withoutParameterValues (saved, processor.parameterIds)->isEquivalentTo (withoutParameterValues (again, processor.parameterIds).get(), false))
    {
        std::fprintf (stderr, "saved: %s\nagain: %s\n", (const char*) saved.getData() + 8, (const char*) again.getData() + 8);
        fail ("a saved block loads to different settings");
    }

    // the editor and the preset manager read these settings as numbers
    for (const auto* key : { &StateIds::width, &StateIds::height, &StateIds::modified, &StateIds::theme, &StateIds::globalTheme, &StateIds::labels, &StateIds::version })
    {
        const auto value = processor.getStateProperty (*key, StateIds::settingsGroup);
        // The conversions are themselves the test, with no result to compare. Storing them in
        // volatile variables keeps the compiler from dropping them.
        [[maybe_unused]] const volatile auto asInt = (int) value;
        [[maybe_unused]] const volatile auto asDouble = (double) value;
        [[maybe_unused]] const volatile auto asFloat = (float) value;
    }
}
