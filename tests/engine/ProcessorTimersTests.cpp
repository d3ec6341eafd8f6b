#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <thread>

class ProcessorTimers : public ProcessorTest
{
};

TEST_F (ProcessorTimers, ParameterChangesMarkThePresetModifiedOnlyWhileTimerZeroRuns)
{
    auto processor = makeProcessor();

    // With the timer stopped, a change leaves no flag behind.
    setValue (*processor, ParamIds::ratio, 4.0f);
    EXPECT_FALSE (processor->modifiedPending.load());

    processor->startTimer (PluginProcessor::modifiedTimer, 1000);
    // A tick with nothing pending writes no setting.
    processor->timerCallback (PluginProcessor::modifiedTimer);
    EXPECT_EQ (processor->getStateProperty (StateIds::modified, "EXTRA").toString(), "Invalid Tree!!");
    EXPECT_FALSE (processor->presetModified);

    setValue (*processor, ParamIds::attack, 10.0f);
    EXPECT_TRUE (processor->modifiedPending.load());

    // This tick writes the setting and clears the flag, but the timer runs on for later changes.
    processor->timerCallback (PluginProcessor::modifiedTimer);
    EXPECT_EQ ((int) processor->getStateProperty (StateIds::modified, "EXTRA"), 1);
    EXPECT_TRUE (processor->presetModified);
    EXPECT_FALSE (processor->modifiedPending.load());
    EXPECT_TRUE (processor->isTimerRunning (PluginProcessor::modifiedTimer));

    processor->stopTimer (PluginProcessor::modifiedTimer);
    setValue (*processor, ParamIds::attack, 20.0f);
    EXPECT_FALSE (processor->modifiedPending.load());
}

TEST_F (ProcessorTimers, PrepareStartsTheMeterTimerWhichLetsPeaksFall)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (processor->isTimerRunning (PluginProcessor::meterTimer));

    juce::AudioBuffer<double> loud (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (loud.getWritePointer (c), 0.5, 512);

    juce::AudioBuffer<double> silence (2, 512);
    silence.clear();

    processor->meters.measureInputLeft (loud, 2);
    processor->meters.measureInputLeft (silence, 2);
    const auto peak = processor->meters.peakInputLeft.getLevel();

    // each tick moves the fall on by a tenth of a second of samples: 4410 of 176400 steps
    processor->timerCallback (PluginProcessor::meterTimer);
    // One tick covers 2.5 % of the way to -60, so a peak at -6 would read -7.35.
    EXPECT_NEAR (processor->meters.peakInputLeft.getLevel(), peak + (-60.0 - peak) * 4410.0 / 176400.0, 1.0e-9);
}

TEST_F (ProcessorTimers, TheAaxGainReductionMeterDoesNotMarkThePresetModified)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    processor->prepareToPlay (44100.0, 512);
    processor->startTimer (PluginProcessor::modifiedTimer, 1000);

    processor->timerCallback (PluginProcessor::gainReductionTimer);
    processor->parameterChanged (ParamIds::gainReduction, 0.5f);
    EXPECT_FALSE (processor->modifiedPending.load());

    // An ordinary parameter still raises the flag here, so the check above did not pass merely
    // because the timer was stopped.
    setValue (*processor, ParamIds::ratio, 5.0f);
    EXPECT_TRUE (processor->modifiedPending.load());
}

TEST_F (ProcessorTimers, ConcurrencyTheMeterTimerTicksWhileAHostPrepares)
{
    // A host may prepare the instance again on its own thread while the message thread's
    // meter timer runs.
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 512);
    std::atomic<bool> done { false };

    std::thread host ([&]
                      {
        for (int i = 0; i < 40; ++i)
            processor->prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 512);

        done = true; });

    for (int ticks = 0; ! done || ticks < 10; ++ticks)
    {
        processor->timerCallback (PluginProcessor::meterTimer);
        EXPECT_LE (processor->meters.peakInputLeft.getLevel(), 0.0);
    }

    host.join();
}
