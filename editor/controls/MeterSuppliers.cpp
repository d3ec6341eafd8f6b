#include "editor/controls/MeterSuppliers.h"

#include "engine/PluginProcessor.h"

namespace
{
bool isBypassed (const PluginProcessor& processor)
{
    return processor.bypass.load() != 0.0f;
}

/** A channel's RMS maximum, taken when the engine has measured since the last take. The flag
    goes first, so a block that lands in between raises the reset maximum and flags it again.
*/
float takeChannel (AveragedLevel& level)
{
    if (level.isNew.exchange (false))
    {
        const auto taken = level.max.exchange ((double) LevelMeters::rmsResetLevel);
        level.last.store (taken);
        return (float) taken;
    }

    return (float) level.last.load();
}

float peakLevel (const PluginProcessor& processor, const PeakMeter& left, const PeakMeter& right)
{
    if (isBypassed (processor))
        return LevelMeters::meterFloor;

    if (processor.mainInputBusChannels.load() > 1)
        return (float) ((left.getLevel() + right.getLevel()) * 0.5);

    return (float) left.getLevel();
}
} // namespace

float MeterSuppliers::takeRms (PluginProcessor& processor, AveragedLevel& left, AveragedLevel& right)
{
    if (isBypassed (processor))
        return LevelMeters::rmsResetLevel;

    const auto value0 = takeChannel (left);
    const auto value1 = takeChannel (right);

    if (processor.preparedInputChannels.load() != 1)
        return (value0 + value1) * 0.5f;

    return value0;
}

MeterSuppliers MeterSuppliers::create (PluginProcessor& processor, const juce::Button& bypassSwitch)
{
    auto& meters = processor.meters;
    auto* p = &processor;
    auto* m = &meters;

    MeterSuppliers suppliers;
    suppliers.inputRms = [p, m]
    { return takeRms (*p, m->rmsInputLeft, m->rmsInputRight); };
    suppliers.inputPeak = [p, m]
    { return peakLevel (*p, m->peakInputLeft, m->peakInputRight); };
    suppliers.outputRms = [p, m]
    { return takeRms (*p, m->rmsOutputLeft, m->rmsOutputRight); };
    suppliers.outputPeak = [p, m]
    { return peakLevel (*p, m->peakOutputLeft, m->peakOutputRight); };

    // The engine keeps a mono instance's reduction on the left; the right one adds what it has.
    suppliers.reductionLevel = [p]
    {
        const auto left = (float) p->subProcessor.getGainReductionLeft();

        if (p->mainInputBusChannels.load() > 1)
            return left;

        return (float) p->subProcessor.getGainReductionRight() + left;
    };

    // The switch, not the engine's mirror: the lamps go dark the moment it is clicked.
    suppliers.bypassed = [b = &bypassSwitch]
    { return b->getToggleState(); };
    return suppliers;
}
