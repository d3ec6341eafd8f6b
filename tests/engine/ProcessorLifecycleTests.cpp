/*
 * Checks what a processor tells its host before any audio runs: its fixed answers, its buses and
 * the channel layouts it accepts. The last two tests compare AAX and VST3 instances, which differ
 * in whether construction touches the preset folder and whether preparation starts the gain
 * reduction timer. That timer must not run before prepareToPlay.
 */
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

class ProcessorLifecycle : public ProcessorTest
{
};

TEST_F (ProcessorLifecycle, AnswersTheHost)
{
    auto processor = makeProcessor();

    EXPECT_EQ (processor->getName(), "Marvolt");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->isUsingDoublePrecision());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_TRUE (processor->getProgramName (0).isEmpty());
    // makeProcessor without an argument yields a VST3 instance; AAX has to be asked for.
    EXPECT_EQ (processor->wrapperTypeName, "VST3");
    EXPECT_EQ (processor->osName, juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (processor->referenceHeight, 552.0);
}

TEST_F (ProcessorLifecycle, DeclaresItsThreeBuses)
{
    auto processor = makeProcessor();

    // Asserted because getBus gives a null pointer for an index that does not exist, and the lines
    // below use the result directly.
    ASSERT_EQ (processor->getBusCount (true), 2);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (true, 1)->getName(), "sidechain");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");

    for (auto* bus : { processor->getBus (true, 0), processor->getBus (true, 1), processor->getBus (false, 0) })
    {
        EXPECT_TRUE (bus->isEnabled());
        // Two stereo inputs give four channels in the host's buffer: the main input on 0 and 1,
        // the side chain on 2 and 3.
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
}

TEST_F (ProcessorLifecycle, AcceptsOnlyMatchingMonoOrStereoLayoutsWithASideChain)
{
    using Set = juce::AudioChannelSet;
    auto processor = makeProcessor();

    // An empty side chain leaves the bus out of the layout altogether, while a disabled set adds a
    // bus without channels. They are separate cases, and both must be refused.
    const auto layout = [] (Set in, std::optional<Set> sideChain, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        if (sideChain)
            l.inputBuses.add (*sideChain);
        l.outputBuses.add (out);
        return l;
    };

    struct Case
    {
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
        const char* what;
    };

    // The main input and output must match and be mono or stereo. The side chain must be mono or
    // stereo too, but need not match them.
    const Case cases[] = {
        { layout (Set::stereo(), Set::stereo(), Set::stereo()), true, "stereo, stereo side chain" },
        { layout (Set::stereo(), Set::mono(), Set::stereo()), true, "stereo, mono side chain" },
        { layout (Set::mono(), Set::mono(), Set::mono()), true, "mono, mono side chain" },
        { layout (Set::mono(), Set::stereo(), Set::mono()), true, "mono, stereo side chain" },
        { layout (Set::mono(), Set::stereo(), Set::stereo()), false, "mono in, stereo out" },
        { layout (Set::stereo(), std::nullopt, Set::stereo()), false, "no side-chain bus" },
        { layout (Set::stereo(), Set::disabled(), Set::stereo()), false, "side chain disabled" },
        { layout (Set::create5point1(), Set::stereo(), Set::create5point1()), false, "surround" },
        { layout (Set::stereo(), Set::create5point1(), Set::stereo()), false, "surround side chain" },
    };

    // JUCE's check also compares the number of buses with those the processor has, so the layout
    // with a single input is turned down for that reason alone.
    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST_F (ProcessorLifecycle, AaxConstructionLeavesThePresetFolderAlone)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);

    // Looks one level above the presets, since even an empty parent folder would mean that
    // construction had touched the disk.
    EXPECT_FALSE (home.documents().getChildFile ("Veltrona").exists());
    EXPECT_FALSE (processor->presetStore.isConnected());
    EXPECT_FALSE (processor->isTimerRunning (PluginProcessor::gainReductionTimer));

    // The timer starts with preparation, not construction, so an instance that is merely created
    // has no callbacks running.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor->isTimerRunning (PluginProcessor::gainReductionTimer));
}

TEST_F (ProcessorLifecycle, Vst3PrepareStartsNoGainReductionTimer)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);

    // The gain reduction parameter exists only in AAX instances, so here the timer would have
    // nothing to update.
    EXPECT_FALSE (processor->isTimerRunning (PluginProcessor::gainReductionTimer));
}
