#include "editor/EditorTestSupport.h"
#include "engine/StateBlock.h"
#include "helpers/ProcessorTest.h"
#include "plugin/Identifiers.h"

#include <thread>

// A host may save an instance's state on a thread of its own at any moment. Every change of the
// state tree on the message thread must hold the same lock as that save. Run under
// ThreadSanitizer, which reports any change that does not.

namespace
{
const juce::String extra { "EXTRA" };

/** Saves the state over and over on a thread of its own, as a host's autosave would, and checks
    that every block it got restores.
*/
class SavingHost
{
public:
    explicit SavingHost (PluginProcessor& processorToSave)
        : processor (processorToSave)
        , thread ([this]
                  { saveUntilStopped(); })
    {
    }

    ~SavingHost() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int saves() const noexcept { return count; }
    int unreadableSaves() const noexcept { return unreadable; }

private:
    void saveUntilStopped()
    {
        while (running)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
            unreadable += (xml == nullptr || ! StateBlock::isStateRoot (*xml)) ? 1 : 0;
            ++count;
        }
    }

    PluginProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 }, unreadable { 0 };
    std::thread thread;
};

/** Waits until the host has saved a few more times, so that the threads really overlap. */
void letTheHostSave (const SavingHost& host)
{
    const auto target = host.saves() + 3;

    while (host.saves() < target)
        std::this_thread::yield();
}
} // namespace

class StateConcurrency : public ProcessorTest
{
};

TEST_F (StateConcurrency, HostSavesWhileSettingsAreWritten)
{
    auto processor = makeProcessor();
    SavingHost host (*processor);

    for (int i = 0; i < 200; ++i)
    {
        processor->setStateProperty (i, StateIds::width, extra);               // an existing entry changes
        processor->setStateProperty (i, "key" + juce::String (i % 20), extra); // new entries are appended
        letTheHostSave (host);
    }

    host.stop();
    EXPECT_EQ (host.unreadableSaves(), 0);
    EXPECT_EQ (processor->getStateProperty (StateIds::width, extra).toString(), "199");
}

TEST_F (StateConcurrency, HostSavesWhileAMissingDefaultPresetIsCreated)
{
    auto processor = makeProcessor();
    SavingHost host (*processor);

    for (int i = 0; i < 30; ++i)
    {
        ASSERT_TRUE (defaultPreset().deleteFile());

        // reading a shared setting creates the Default preset again, with its entries in the live state
        processor->getDefaultPresetProperty (StateIds::labels, extra);
        ASSERT_TRUE (defaultPreset().existsAsFile());
        letTheHostSave (host);
    }

    host.stop();
    EXPECT_EQ (host.unreadableSaves(), 0);
    EXPECT_EQ (processor->getStateProperty (StateIds::presetName, extra).toString(), "Default");
}

namespace
{
/** A block that lists every parameter in reverse layout order, with a setting between them,
    each value a step away from the one before: restoring it reorders the live children.
*/
juce::MemoryBlock reversedBlock (const PluginProcessor& processor, int round)
{
    juce::XmlElement state (StateIds::stateType);

    for (int i = processor.parameterIds.size(); --i >= 0;)
    {
        const auto& id = processor.parameterIds[i];
        const auto* parameter = processor.parameters.getParameter (id);
        auto* child = state.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", parameter->convertFrom0to1 ((float) ((round + i) % 4) / 3.0f));

        if (i == 7)
        {
            auto* setting = state.createNewChildElement (extra);
            setting->setAttribute ("id", StateIds::presetName);
            setting->setAttribute ("value", "round " + juce::String (round));
        }
    }

    return StateBlock::fromXml (state);
}

/** Restores reversed blocks on a thread of its own, as a host does at session load or undo. */
class RestoringHost
{
public:
    RestoringHost (PluginProcessor& processorToRestore, int roundsToRun)
        : processor (processorToRestore)
        , rounds (roundsToRun)
        , thread ([this]
                  { restoreAll(); })
    {
    }

    ~RestoringHost() { join(); }

    bool isRunning() const noexcept { return ! finished; }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    void restoreAll()
    {
        for (int round = 0; round < rounds; ++round)
        {
            const auto block = reversedBlock (processor, round);
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        finished = true;
    }

    PluginProcessor& processor;
    const int rounds;
    std::atomic<bool> finished { false };
    std::thread thread;
};

/** Moves parameters, saves the state as a host does and lets the framework's timer write the
    tree, on this (the message) thread, until the host has restored every block.
*/
void changeParametersWhileTheHostRestores (PluginProcessor& processor, const RestoringHost& host)
{
    juce::Random random (26);

    for (int i = 0; host.isRunning() || i < 20; ++i)
    {
        const auto& id = processor.parameterIds[random.nextInt (processor.parameterIds.size())];
        processor.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        processor.parameters.copyState();

        if (i % 8 == 0)
            EditorTest::runMessageLoop (1);
    }
}

/** Every parameter is listed once, in the layout's order, and the block restores. */
void expectAWholeState (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = StateBlock::toXml (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    juce::StringArray listed;

    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        listed.add (child->getStringAttribute ("id"));

    EXPECT_EQ (listed, processor.parameterIds);
}
} // namespace

TEST_F (StateConcurrency, HostRestoresWhileParametersChangeOnTheMessageThread)
{
    auto processor = makeProcessor();
    RestoringHost host (*processor, 60);
    changeParametersWhileTheHostRestores (*processor, host);
    host.join();

    expectAWholeState (*processor);
}

class StateStress : public ProcessorTest
{
};

TEST_F (StateStress, ManyRestoresOnAHostThreadWhileParametersChange)
{
    // without sanitizers, where a tree written from two threads at once crashes or hangs
    for (int instance = 0; instance < 4; ++instance)
    {
        auto processor = makeProcessor();
        RestoringHost host (*processor, 400);
        changeParametersWhileTheHostRestores (*processor, host);
        host.join();

        expectAWholeState (*processor);
    }
}
