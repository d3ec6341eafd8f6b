/*
 * Measures peak and RMS levels of the input and output channels in decibels and feeds them to the
 * meters. Peaks go straight to their peak meter, which advancePeakMeters moves on. RMS levels take
 * two stages: holdInputRms and holdOutputRms store linear values in heldRms, then pushRmsLevels
 * converts all four at once and pushes them into the averaging windows. Both holds therefore
 * belong before the push, or it repeats older values.
 */
#include "engine/LevelMeters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <sleef.h>
#endif

namespace
{
constexpr double levelFloorDb = -100.0;

// A level of 1.0 gives 0 dB and 0.5 about -6 dB; 0.000001 would give -120 and is raised to -100.
// Zero, negative and NaN levels fail the comparison and give the floor.
float toDb (double level) noexcept
{
    return (float) (level > 0.0 ? juce::jmax (20.0 * std::log10 (level), levelFloorDb) : levelFloorDb);
}

/** toDb on four levels, two to a vector call: the four logarithms cost about what one does. */
void fourToDb (const double (&levels)[4], float (&decibels)[4]) noexcept
{
#if defined(__SSE2__)
    const auto twenty = _mm_set1_pd (20.0);
    const auto floor = _mm_set1_pd (levelFloorDb);

    for (int i = 0; i < 4; i += 2)
    {
        const auto level = _mm_loadu_pd (levels + i);
        const auto audible = _mm_cmpgt_pd (level, _mm_setzero_pd());
        const auto dB = _mm_max_pd (_mm_mul_pd (twenty, Sleef_log10d2_u10 (level)), floor);
        // Picks per lane: the decibels where the level is above zero, the floor elsewhere,
        // whatever the logarithm returned there. This matches the scalar toDb.
        const auto held = _mm_or_pd (_mm_and_pd (audible, dB), _mm_andnot_pd (audible, floor));
        decibels[i] = (float) _mm_cvtsd_f64 (held);
        // The conversion reads the low lane only, so the high one is moved down first.
        decibels[i + 1] = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (held, held));
    }
#else
    for (int i = 0; i < 4; ++i)
        decibels[i] = toDb (levels[i]);
#endif
}
} // namespace

void LevelMeters::resetMeterSmoothers (const juce::dsp::ProcessSpec& spec)
{
    // Four seconds of samples, 192000 steps at 48 kHz.
    const auto rampSteps = (int) std::floor (4.0 * spec.sampleRate);

    for (auto* meter : { &peakInputLeft, &peakInputRight, &peakOutputLeft, &peakOutputRight })
        meter->reset (meterFloor, rampSteps);
}

// Larger blocks get shorter windows: 64 samples give 2 * 16^0.2 = 3.48, so 3 entries, and 1024
// give 2. At 65536 the result, 0.87, is cut to 0 and 16 is used instead.
int LevelMeters::windowLengthFor (juce::uint32 maximumBlockSize)
{
    const auto length = (int) (2.0 * std::pow (1024.0 / (double) maximumBlockSize, 0.2));
    return length < 1 ? 16 : length;
}

void LevelMeters::prepareMeters (const juce::dsp::ProcessSpec& spec)
{
    rmsWindowLength = windowLengthFor (spec.maximumBlockSize);

    for (auto* level : { &rmsInputLeft, &rmsInputRight, &rmsOutputLeft, &rmsOutputRight })
        level->prepare (rmsWindowLength);
}

float LevelMeters::peakDb (const juce::AudioBuffer<double>& buffer, int channel) noexcept
{
    return toDb (buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
}

void LevelMeters::measureChannel (PeakMeter& meter, const juce::AudioBuffer<double>& buffer, int channel, int neededChannels, int mainInputChannels) noexcept
{
    // With no main input, the left meter is set to its floor. The right one needs two inputs and
    // is otherwise not measured at all, so with mono input just the left meter gets a new value.
    if (mainInputChannels < neededChannels)
    {
        if (channel == 0)
            meter.measure (meterFloor);

        return;
    }

    if (channel < buffer.getNumChannels())
        meter.measureMagnitude (buffer.getMagnitude (channel, 0, buffer.getNumSamples()), toDb);
    else
        meter.measure ((float) levelFloorDb);
}

void LevelMeters::measureInputLeft (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept
{
    measureChannel (peakInputLeft, buffer, 0, 1, mainInputChannels);
}

void LevelMeters::measureInputRight (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept
{
    measureChannel (peakInputRight, buffer, 1, 2, mainInputChannels);
}

void LevelMeters::measureOutputLeft (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept
{
    measureChannel (peakOutputLeft, buffer, 0, 1, mainInputChannels);
}

void LevelMeters::measureOutputRight (const juce::AudioBuffer<double>& buffer, int mainInputChannels) noexcept
{
    measureChannel (peakOutputRight, buffer, 1, 2, mainInputChannels);
}

void LevelMeters::updateAveragedLevel (const juce::AudioBuffer<double>& buffer, int channel, AveragedLevel& level, int preparedChannels) noexcept
{
    level.push (toDb (rmsOf (buffer, channel, preparedChannels)));
}

double LevelMeters::rmsOf (const juce::AudioBuffer<double>& buffer, int channel, int preparedChannels) noexcept
{
    // Prepared for one channel, both sides read channel 0, so a mono signal shows equally left and
    // right. A channel the buffer lacks counts as silence.
    const auto c = preparedChannels > 1 ? channel : 0;
    return c < buffer.getNumChannels() ? buffer.getRMSLevel (c, 0, buffer.getNumSamples()) : 0.0;
}

void LevelMeters::holdInputRms (const juce::AudioBuffer<double>& buffer, int preparedChannels) noexcept
{
    heldRms[0] = rmsOf (buffer, 0, preparedChannels);
    heldRms[1] = rmsOf (buffer, 1, preparedChannels);
}

void LevelMeters::holdOutputRms (const juce::AudioBuffer<double>& buffer, int preparedChannels) noexcept
{
    heldRms[2] = rmsOf (buffer, 0, preparedChannels);
    heldRms[3] = rmsOf (buffer, 1, preparedChannels);
}

void LevelMeters::pushRmsLevels() noexcept
{
    // The order is fixed by the two hold methods: input left, input right, output left, output
    // right.
    float decibels[4];
    fourToDb (heldRms, decibels);

    rmsInputLeft.push (decibels[0]);
    rmsInputRight.push (decibels[1]);
    rmsOutputLeft.push (decibels[2]);
    rmsOutputRight.push (decibels[3]);
}

void LevelMeters::advancePeakMeters (int n)
{
    for (auto* meter : { &peakInputLeft, &peakInputRight, &peakOutputLeft, &peakOutputRight })
        meter->advance (n);
}
