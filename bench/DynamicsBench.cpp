/*
 * Measures two larger processing stages on a sine with noise, restoring their input from a
 * constant copy before each pass so that every iteration starts from the same signal. Each stage
 * is prepared first and then given its parameters by index, all outside the timed loop. The copies
 * inside the loop count towards the reported time. The second benchmark repeats with oversampling
 * off and with three types, so the rows show what each type adds.
 */
#include <benchmark/benchmark.h>

#include "engine/dsp/MOversampler.h"
#include "engine/dsp/SubProcessor.h"
#include "engine/dsp/V31.h"

// Cost of the dynamics core and the band stage at 48 kHz stereo in blocks of 512, set up as the
// processor sets them up. "time_per_sample" is the time per stereo sample frame.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// The sine advances 0.031 radians a sample, about 237 Hz at 48 kHz, and is the same in both
// channels; the noise differs between them. The peak stays within 0.6 + 0.15 = 0.75.
juce::AudioBuffer<double> programBuffer (juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<double> buffer (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 0.6 * std::sin (0.031 * i) + 0.3 * (random.nextDouble() - 0.5));

    return buffer;
}

void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["time_per_sample"] = benchmark::Counter ((double) blockSize,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BandStage (benchmark::State& state)
{
    V31 stage;
    stage.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });

    // Pairs of parameter index and value, applied in ascending index order.
    const std::pair<int, float> settings[] = { { 0, 1.0f }, { 1, 130.155f }, { 2, 1.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, -14.0f }, { 6, 24.1f }, { 7, 5.3f }, { 8, 4.23606f }, { 9, 0.0f }, { 10, 320.31f }, { 11, 60.0f }, { 12, 0.0f } };

    for (auto [index, value] : settings)
        stage.setParameter (index, value);

    const auto input = programBuffer (1);
    auto io = input;
    auto detector = input;

    for (auto _ : state)
    {
        io.makeCopyOf (input, true);
        // The stage gets the detector signal as a second writable buffer, so it is refilled along
        // with the audio.
        detector.makeCopyOf (input, true);
        stage.process (io, detector);
        benchmark::DoNotOptimize (io.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (BandStage);

/** The dynamics core with oversampling off (range(0) = -1) or of the type range(0). */
void DynamicsCore (benchmark::State& state)
{
    const auto type = (int) state.range (0);

    SubProcessor core (SubProcessor::engineName);
    core.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    core.setParameter (SubProcessor::oversamplingOn, type < 0 ? 0.0f : 1.0f);
    // With oversampling off the argument is -1, which is raised to 0 so that the type index stays
    // valid.
    core.setParameter (SubProcessor::oversamplingType, (float) juce::jmax (0, type));
    core.setParameter (SubProcessor::ratioTableSelect, 1.0f);
    core.setParameter (SubProcessor::hpfTableSelect, 1.0f);
    core.setParameter (SubProcessor::ratioIndex, 2.0f);
    core.setParameter (SubProcessor::kneeControl, 2.0f);
    // Comes to about 3.33; the float operands keep the division from truncating.
    core.setParameter (SubProcessor::detectorControl, 2.0f * 10.0f / 6.0f);
    core.setParameter (SubProcessor::hpfIndex, 3.0f);

    const auto input = programBuffer (2);
    auto main = input;
    const auto side = input;

    for (auto _ : state)
    {
        main.makeCopyOf (input, true);
        core.process (main, side);
        // The first delay line runs on the core's output inside the timed loop, so its cost
        // belongs to the result for every argument.
        core.getOversampler().delayLines[0]->process (main);
        benchmark::DoNotOptimize (main.getReadPointer (0));
    }

    state.SetLabel (type < 0 ? "oversampling off" : "OS Type " + std::to_string (type));
    reportPerSample (state);
}
// -1 is the run without oversampling; 0, 1 and 2 select the type.
BENCHMARK (DynamicsCore)->Arg (-1)->Arg (0)->Arg (1)->Arg (2);
} // namespace
