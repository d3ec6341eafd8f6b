/*
 * Feeds repeatable noise through one DSP unit per benchmark and reports the time each stereo frame
 * takes. A benchmark builds and prepares its unit and fills its buffers before the timed loop, so
 * that setup stays out of the figure, then hands results to DoNotOptimize so that the compiler
 * can't drop the work. Many units run in place, so an iteration's input is what the previous one
 * left in the buffer. The shared reporting helper runs after the loop, when the iteration count is
 * final.
 */
#include <benchmark/benchmark.h>

#include "engine/dsp/DryWetStage.h"
#include "engine/dsp/EnvelopeDetector.h"
#include "engine/dsp/LevelDetector.h"
#include "engine/dsp/MCompressor.h"
#include "engine/dsp/MFilter.h"
#include "engine/dsp/RampedGain.h"
#include "engine/dsp/RandomPercent.h"
#include "engine/dsp/VUV5500.h"

// Cost of each DSP unit at 48 kHz stereo in blocks of 512. "time_per_sample" is the time per
// stereo sample frame; items are sample frames.
namespace
{
constexpr int blockSize = 512;
const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) blockSize, 2 };

// The fixed seed gives the same samples on every run, so timings compare like with like. Values
// lie from -0.25 up to just below 0.25, and the channels differ because both draw from one
// generator in turn.
juce::AudioBuffer<double> noiseBuffer (juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<double> buffer (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextDouble() * 0.5 - 0.25);

    return buffer;
}

void reportPerSample (benchmark::State& state, int samplesPerIteration = blockSize)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    // The rate flag multiplies the value by the iterations and divides by the elapsed time; the
    // invert flag turns that into seconds per frame. For example, 1000 iterations of 512 frames in
    // 2.56 ms give 512000 frames, or 5 ns each.
    state.counters["time_per_sample"] = benchmark::Counter ((double) samplesPerIteration,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MFilterPeak (benchmark::State& state)
{
    MFilter filter (MFilter::peak);
    filter.setFrequency (639.0f, -1.0f);
    filter.gain[0] = filter.gain[1] = 0.8093f;
    filter.prepare (spec);
    auto buffer = noiseBuffer();

    for (auto _ : state)
    {
        filter.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (MFilterPeak);

void MFilterRedesignedEveryBlock (benchmark::State& state)
{
    MFilter filter (MFilter::highPass);
    filter.prepare (spec);
    auto buffer = noiseBuffer();
    float cutoff = 20.0f;

    for (auto _ : state)
    {
        // Climbs in steps of 0.1 from 20.1 to just past 50, then returns to 20, so no two
        // successive blocks share a cutoff and each pays for a new setting.
        cutoff = cutoff > 50.0f ? 20.0f : cutoff + 0.1f;
        filter.setFrequency (cutoff, -1.0f);
        filter.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (MFilterRedesignedEveryBlock);

void MFilterRedesignedEverySample (benchmark::State& state)
{
    MFilter filter (MFilter::peak);
    filter.prepare (spec);
    auto buffer = noiseBuffer();

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Both channels get the same gain, rising from 1.0 to 1.511 across the block. It must
            // be set before the coefficients are updated, or the new design would use the previous
            // sample's gain.
            filter.gain[0] = filter.gain[1] = 1.0f + 0.001f * (float) i;
            filter.updateCoefficients();
            // Points at frame i of both channels, so the block below is a view one sample long
            // into the buffer and nothing is copied.
            double* channels[] = { buffer.getWritePointer (0) + i, buffer.getWritePointer (1) + i };
            filter.process (juce::dsp::AudioBlock<double> (channels, 2, 1));
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (MFilterRedesignedEverySample);

void EnvelopeDetectorWithAutoTimes (benchmark::State& state)
{
    EnvelopeDetector detector;
    detector.autoAttack = detector.autoRelease = true;
    detector.prepare (spec);
    auto input = noiseBuffer();
    juce::AudioBuffer<double> output (2, blockSize);
    // These blocks only refer to the buffers' samples, so both buffers must outlive the loop.
    juce::dsp::AudioBlock<double> in (input), out (output);

    for (auto _ : state)
    {
        // The times are updated from the left channel alone, once per block and ahead of the
        // processing; this cost is part of the figure.
        detector.updateAutoTimes (input.getReadPointer (0), blockSize);
        detector.process (juce::dsp::ProcessContextNonReplacing<double> (in, out));
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (EnvelopeDetectorWithAutoTimes);

void LevelDetectorMeanSquare (benchmark::State& state)
{
    // One detector per channel, so that neither channel's samples enter the other's running state.
    LevelDetector detectors[2];

    for (auto& detector : detectors)
        detector.prepare (spec);

    const auto input = noiseBuffer();

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                benchmark::DoNotOptimize (detectors[c].processSample (input.getSample (c, i)));
    }

    reportPerSample (state);
}
BENCHMARK (LevelDetectorMeanSquare);

void MCompressorProcess (benchmark::State& state)
{
    MCompressor compressor;
    compressor.threshold = -14.0;
    compressor.ratio = 4.0;
    compressor.knee = 6.0;
    compressor.prepare (spec);
    auto main = noiseBuffer();
    // A different seed from the main signal's, so the side chain isn't a copy of it.
    const auto sideChain = noiseBuffer (7);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (compressor.process (main, sideChain));
        main.applyGain (1.5); // keeps the level from sinking block after block
    }

    reportPerSample (state);
}
BENCHMARK (MCompressorProcess);

void VUV5500Process (benchmark::State& state)
{
    VUV5500<double> unit ("TXTR");
    unit.prepare (spec);
    unit.frequency = 18.0;
    unit.q = 1.41;
    // Follows the writes to frequency and q, which are plain assignments, so that the coefficients
    // are computed from these values.
    unit.updateCoefficients();
    auto buffer = noiseBuffer();

    for (auto _ : state)
    {
        unit.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (VUV5500Process);

void RampedGainRamping (benchmark::State& state)
{
    const auto gain = RampedGain::create();
    auto buffer = noiseBuffer();
    int block = 0;

    for (auto _ : state)
    {
        // The first block aims at 1.1, the next at 0.9 and so on. The target differs from the last
        // one in every block, so the gain always has a change to make.
        gain->setTargetGain ((++block % 2) == 0 ? 0.9 : 1.1);
        gain->process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (RampedGainRamping);

void DryWetStageMix (benchmark::State& state)
{
    DryWetStage stage (4);
    stage.prepare (spec);
    stage.setWetProportion (0.5);
    const auto wet = noiseBuffer (3);
    const auto dry = noiseBuffer (4);
    auto work = dry;
    auto wetWork = wet;

    for (auto _ : state)
    {
        // Both inputs are restored each time, so every iteration mixes the same signals. The sizes
        // match, so the copies need no allocation, but their time is counted.
        wetWork.makeCopyOf (wet, true);
        work.makeCopyOf (dry, true);
        stage.process (work, wetWork);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (DryWetStageMix);

void RandomPercentDraw (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (randomPercent (0.15));

    // One draw per iteration, so here time_per_sample is the time of one call.
    reportPerSample (state, 1);
}
BENCHMARK (RandomPercentDraw);
} // namespace
