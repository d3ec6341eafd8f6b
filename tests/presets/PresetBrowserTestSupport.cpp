/*
 * Gives the preset tests a hand-driven message loop, simulated keys, a record of the alerts shown,
 * a watch for stray files, and a processor with its manager. Waiting goes through pumpUntil, which
 * pumpMessages and AlertRecorder::dismissAll build on. The helper classes work by lifetime: their
 * constructors install a look and feel or take a snapshot, and their destructors undo it, so the
 * scope in which a test declares them matters.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "plugin/Identifiers.h"

namespace juce
{
// the framework's own step of its message loop
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace PresetBrowserTest
{
// The condition never holds, so pumpUntil runs for the full time.
void pumpMessages (int milliseconds)
{
    pumpUntil ([]
               { return false; },
               milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // The deadline is looked at between messages, so one slow handler can make the call last
    // longer than the timeout.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (condition())
            return true;

        // Passing true makes the step return at once when nothing is queued. The short sleep then
        // keeps the loop from using a whole core while it waits for timers.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    // The last message handled before the deadline may have made the condition true, so it is
    // tested once more. This also gives a timeout of 0 one test.
    return condition();
}

void pressKey (juce::Component& window, const juce::KeyPress& key)
{
    // A component has a peer only once it is on the desktop; before that the key is dropped
    // without a failure.
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (key);
}

void typeText (juce::Component& window, const juce::String& text)
{
    // Characters go out without modifiers, so a capital arrives as its own character and not as
    // shift plus a letter.
    for (auto c : text)
        pressKey (window, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
}

struct AlertRecorder::Recording : public juce::LookAndFeel_V4
{
    explicit Recording (AlertRecorder& ownerToUse)
        : owner (ownerToUse)
    {
    }

    juce::AlertWindow* createAlertWindow (const juce::String& title,
                                          const juce::String& message,
                                          const juce::String& button1,
                                          const juce::String& button2,
                                          const juce::String& button3,
                                          juce::MessageBoxIconType icon,
                                          int numButtons,
                                          juce::Component* associated) override
    {
        // The text is noted first and the normal window is still built, so the code under test
        // gets a real alert to show.
        owner.alerts.push_back ({ title, message });
        return juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, icon, numButtons, associated);
    }

    AlertRecorder& owner;
};

AlertRecorder::AlertRecorder()
    : look (std::make_unique<Recording> (*this))
{
    // The order matters: the old look has to be fetched, and its typeface copied, before the new
    // one replaces it as the default. JUCE keeps just a pointer to the default, so the recorder
    // remains the owner of its look.
    previous = &juce::LookAndFeel::getDefaultLookAndFeel();
    look->setDefaultSansSerifTypeface (previous->getTypefaceForFont (juce::Font()));
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());
}

AlertRecorder::~AlertRecorder()
{
    // Open alerts go while the recorder's look still exists, and the default is put back before
    // the member look is destroyed, so nothing is left pointing to it.
    dismissAll();
    juce::LookAndFeel::setDefaultLookAndFeel (previous == look.get() ? nullptr : previous);
}

void AlertRecorder::dismissAll()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Cancelled windows end their modal state through the message loop, so it has to run before
    // they are gone.
    pumpMessages (50);
}

juce::Point<float> centreOf (juce::Component& child)
{
    auto* top = child.getTopLevelComponent();
    return top->getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
}

// matchingEntries reads folders and fragment, so before has to stay the last of the three members;
// initialisation follows the order of declaration.
StrayWatch::StrayWatch (const juce::File& home, const juce::String& nameFragment)
    : folders ({ home, home.getParentDirectory(), juce::File::getCurrentWorkingDirectory() })
    , fragment (nameFragment)
    , before (matchingEntries())
{
}

// The list is worked out again at this point, so entries made after the last check go too. Links
// are not followed: the link is removed and its target stays.
StrayWatch::~StrayWatch()
{
    // only what this test made: names carrying its fragment that were not there before
    for (const auto& path : juce::StringArray::fromLines (appeared()))
        if (path.isNotEmpty())
            juce::File (path).deleteRecursively (false);
}

// Looks at direct children only, files and folders alike, and compares the fragment with case.
juce::StringArray StrayWatch::matchingEntries() const
{
    juce::StringArray paths;

    for (const auto& folder : folders)
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName().contains (fragment))
                paths.add (entry.getFile().getFullPathName());

    return paths;
}

// Entries are compared by path, so one that was there at the start and has been rewritten since is
// not reported.
juce::String StrayWatch::appeared() const
{
    juce::StringArray paths;

    for (const auto& path : matchingEntries())
        if (! before.contains (path))
            paths.add (path);

    return paths.joinIntoString ("\n");
}
} // namespace PresetBrowserTest

//==============================================================================
PresetManagerTest::PresetManagerTest() = default;

PresetManagerTest::~PresetManagerTest()
{
    // The manager holds a plain pointer to the processor, so it has to go first.
    manager.reset();
    processor.reset();
}

void PresetManagerTest::makeManager()
{
    // On a repeated call the new manager is constructed before the old one is destroyed, so for a
    // moment two of them share the processor.
    manager = std::make_unique<MPresetManager> (processor.get());
    manager->setBounds (0, 0, 552, 285);
}

juce::File PresetManagerTest::savePreset (const juce::String& relativePath, const juce::String& parameterId, float value)
{
    // The value stays set in the live processor after the file is written, so later states and
    // presets carry it as well.
    if (parameterId.isNotEmpty())
        setValue (*processor, parameterId, value);

    const auto file = root().getChildFile (relativePath + StateIds::presetExtension);
    file.getParentDirectory().createDirectory();
    const auto block = stateOf (*processor);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

juce::MemoryBlock PresetManagerTest::contentOf (const juce::File& file)
{
    // A file that cannot be read gives an empty block, just as an empty file does.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::String PresetManagerTest::storedName()
{
    return processor->getStateProperty (StateIds::presetName, "EXTRA").toString();
}
