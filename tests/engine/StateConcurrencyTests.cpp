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
