#include <benchmark/benchmark.h>

#include "engine/PluginProcessor.h"
#include "helpers/TemporaryHome.h"
#include "plugin/Identifiers.h"

// The whole processor, one thread, as a host runs it. "realtime_factor" is audio seconds
// processed per CPU second (not wall time, which other load on the machine disturbs), so that
// Marvolt can be compared with other compressors run the same way. Arguments: sample rate, block size, oversampling (-1 off, else "OS Type").
namespace
{
void setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void WholeProcessor (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto oversampling = (int) state.range (2);

    // the processor reads and writes the preset folder: keep it away from the user's
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setParameter (processor, ParamIds::ratio, 4.0f);

    if (oversampling >= 0)
    {
        setParameter (processor, ParamIds::oversamplingType, (float) oversampling);
        setParameter (processor, ParamIds::oversampling, 1.0f);
    }

    juce::AudioBuffer<double> buffer (4, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (42);
    int64_t position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < blockSize; ++i, ++position)
            for (int c = 0; c < 4; ++c)
                buffer.setSample (c, i, 0.5 * std::sin (0.02 * (double) position + c) + 0.1 * (random.nextDouble() - 0.5));
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (WholeProcessor)
    ->ArgNames ({ "rate", "block", "os" })
    ->ArgsProduct ({ { 48000 }, { 512, 64 }, { -1, 0, 1, 2 } })
    ->ArgsProduct ({ { 44100, 96000 }, { 512 }, { -1, 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
