#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/ResidentMemory.h"
#include "helpers/TemporaryHome.h"

#include <valgrind/callgrind.h>

// Loads the built Marvolt.vst3 as a host does and processes pink-ish noise at -18 dBFS RMS in
// stereo. Under callgrind (started with --collect-atstart=no) only the processBlock calls of
// the measured part are counted, so the instruction total divided by the audio seconds is the
// plug-in's cost per second of audio. Without valgrind it prints the wall-clock time instead.
// With "automated" every knob and switch gets a new value before every block (seeded), as
// host automation sends it; only oversampling and bypass, which change the latency, stay.
//
//     MarvoltHostBench <rate> <block size> <OS: -1 off, else OS Type> <seconds> [automated]
//
// With "editor-memory" it prints the resident memory that the plug-in's first editor adds once
// opened and painted at that width (the artwork included: nothing of it is decoded before),
// with freed heap pages handed back to the system and without; a bundle path, if given,
// replaces the built one.
//
//     MarvoltHostBench editor-memory <width> [bundle]
namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    if (auto* parameter = parameterNamed (instance, name))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** White noise through a pinking filter, scaled to an RMS of -18 dBFS. */
juce::AudioBuffer<float> pinkNoise (int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random random (2026);

    for (int c = 0; c < 2; ++c)
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        double squares = 0.0;
        auto* samples = signal.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const auto pink = b0 + b1 + b2 + white * 0.1848;
            samples[i] = (float) pink;
            squares += pink * pink;
        }

        const auto rms = std::sqrt (squares / numSamples);
        signal.applyGain (c, 0, numSamples, (float) (std::pow (10.0, -18.0 / 20.0) / rms));
    }

    return signal;
}

/** Gives every automated parameter a new value; the plug-in rounds it to the parameter's steps. */
class Automation
{
public:
    explicit Automation (juce::AudioPluginInstance& instance)
    {
        for (const auto* name : { "Attack", "Release", "Ratio", "IN", "Out", "Mix", "Sc/HPF", "Phase Flip", "SC SW", "Sub SW", "Hammer SW" })
            if (auto* parameter = parameterNamed (instance, name))
                parameters.push_back (parameter);
    }

    void moveAll()
    {
        // the hosted parameter queues the value for the next block; the plug-in applies it there
        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
    }

private:
    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::Random random { 20261227 };
};

std::unique_ptr<juce::AudioPluginInstance> loadFrom (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        std::cerr << "no plug-in at " << bundle.getFullPathName() << std::endl;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        std::cerr << "cannot load the plug-in: " << error << std::endl;

    return instance;
}

int measureEditorMemory (int width, const juce::File& bundle)
{
    auto instance = loadFrom (bundle, 44100.0, 512);

    if (instance == nullptr)
        return 1;

    instance->prepareToPlay (44100.0, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto before = ResidentMemory::megabytes (false);
    const auto beforeTrimmed = ResidentMemory::megabytes (true);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cerr << "the plug-in has no editor" << std::endl;
        return 1;
    }

    // a host's resize to the width asked for, then the first frame
    editor->setSize (width, (int) std::round (width * 552.0 / 285.0));
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    frame = {};

    const auto after = ResidentMemory::megabytes (false);
    const auto afterTrimmed = ResidentMemory::megabytes (true);
    std::cout << "editor " << editor->getWidth() << " x " << editor->getHeight() << "\n"
              << "resident_before_mb " << beforeTrimmed << "\n"
              << "editor_resident_mb " << afterTrimmed - beforeTrimmed << "\n"
              << "editor_resident_untrimmed_mb " << after - before << std::endl;

    editor.reset();
    instance->releaseResources();
    return 0;
}

int run (double sampleRate, int blockSize, int oversampling, double seconds, bool automated)
{
    auto instance = loadFrom (juce::File (MARVOLT_VST3_PATH), sampleRate, blockSize);

    if (instance == nullptr)
        return 1;

    // main input and output in stereo, no side chain
    auto layout = instance->getBusesLayout();

    for (int bus = 1; bus < layout.inputBuses.size(); ++bus)
        layout.inputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

    instance->setBusesLayout (layout);
    instance->prepareToPlay (sampleRate, blockSize);

    if (oversampling >= 0)
    {
        setParameter (*instance, "OS Type", (float) oversampling / 2.0f);
        setParameter (*instance, "OS SW", 1.0f);
    }

    const auto warmUpBlocks = (int) std::ceil (0.5 * sampleRate / blockSize);
    const auto measuredBlocks = (int) std::ceil (seconds * sampleRate / blockSize);
    const auto signal = pinkNoise ((warmUpBlocks + measuredBlocks) * blockSize);

    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    Automation automation (*instance);

    const auto processBlockAt = [&] (int block)
    {
        buffer.clear();

        if (automated)
            automation.moveAll();

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, block * blockSize, blockSize);

        CALLGRIND_TOGGLE_COLLECT;
        instance->processBlock (buffer, midi);
        CALLGRIND_TOGGLE_COLLECT;
    };

    for (int block = 0; block < warmUpBlocks; ++block)
        processBlockAt (block);

    CALLGRIND_ZERO_STATS;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int block = warmUpBlocks; block < warmUpBlocks + measuredBlocks; ++block)
        processBlockAt (block);

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "audio_seconds " << (double) (measuredBlocks * blockSize) / sampleRate << "\n"
              << "wall_ms " << elapsed << std::endl;

    instance->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && juce::String (argv[1]) == "editor-memory")
    {
        const TemporaryHome home;
        const juce::ScopedJuceInitialiser_GUI juce;
        return measureEditorMemory (std::atoi (argv[2]), juce::File (argc >= 4 ? argv[3] : MARVOLT_VST3_PATH));
    }

    const auto automated = argc == 6 && juce::String (argv[5]) == "automated";

    if (argc != 5 && ! automated)
    {
        std::cerr << "usage: MarvoltHostBench <rate> <block size> <OS: -1 off, else OS Type> <seconds> [automated]\n"
                  << "       MarvoltHostBench editor-memory <width> [bundle]" << std::endl;
        return 2;
    }

    // the plug-in reads and writes its preset folder: keep it away from the user's
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;

    return run (std::atof (argv[1]), std::atoi (argv[2]), std::atoi (argv[3]), std::atof (argv[4]), automated);
}
