#include "engine/LevelMeters.h"

namespace
{
constexpr double levelFloorDb = -100.0;

float toDb (double level) noexcept
{
    return (float) (level > 0.0 ? juce::jmax (20.0 * std::log10 (level), levelFloorDb) : levelFloorDb);
}
} // namespace

void LevelMeters::resetMeterSmoothers (const juce::dsp::ProcessSpec& spec)
{
    const auto rampSteps = (int) std::floor (4.0 * spec.sampleRate);

    for (auto* meter : { &peakInputLeft, &peakInputRight, &peakOutputLeft, &peakOutputRight })
        meter->reset (meterFloor, rampSteps);
}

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

float LevelMeters::rmsDb (const juce::AudioBuffer<double>& buffer, int channel) noexcept
{
    return toDb (buffer.getRMSLevel (channel, 0, buffer.getNumSamples()));
}

void LevelMeters::measureChannel (PeakMeter& meter, const juce::AudioBuffer<double>& buffer, int channel, int neededChannels, int mainInputChannels) noexcept
{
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
    const auto c = preparedChannels > 1 ? channel : 0;
    level.push (c < buffer.getNumChannels() ? rmsDb (buffer, c) : (float) levelFloorDb);
}

void LevelMeters::advancePeakMeters (int n)
{
    for (auto* meter : { &peakInputLeft, &peakInputRight, &peakOutputLeft, &peakOutputRight })
        meter->advance (n);
}
