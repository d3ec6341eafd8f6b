#include <gtest/gtest.h>

#include <thread>

#include "editor/EditorFixture.h"

// The editor in the real world: opened and closed while audio runs, two at once, destroyed in
// the middle of a menu or a drag. Under AddressSanitizer these also show that nothing leaks and
// nothing freed is touched.

namespace
{
constexpr int blockSize = 512;

double inputAt (int channel, int64_t n)
{
    // quiet enough to stay below the threshold, where the ratio's random drift matters least
    return 0.1 * std::sin (0.013 * (double) n + channel) + 0.05 * std::sin (0.31 * (double) n);
}

/** Processes blocks of the test signal on a thread of its own, as a host's audio thread does. */
std::vector<double> processOnAudioThread (PluginProcessor& processor, int blocks, std::function<void()> messageThreadWork)
{
    std::vector<double> output;
    output.reserve ((size_t) (blocks * blockSize));
    std::atomic<bool> done { false };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<double> buffer (4, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, c < 2 ? inputAt (c, (int64_t) b * blockSize + i) : 0.0);

            processor.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
                output.push_back (buffer.getSample (0, i) + buffer.getSample (1, i));

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        done = true; });

    messageThreadWork();

    while (! done)
        EditorTest::runMessageLoop (5);

    audio.join();
    return output;
}

/** Counts the change gestures a host is told about. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    int begun = 0, ended = 0;
};

double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    auto worst = 0.0;

    for (size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        worst = std::max (worst, std::abs (a[n] - b[n]));

    return a.size() == b.size() ? worst : 1.0;
}
} // namespace

class EditorLifecycle : public EditorFixture
{
protected:
    std::unique_ptr<PluginProcessor> preparedWithoutDrift()
    {
        auto p = makeProcessor();
        p->prepareToPlay (44100.0, blockSize);
        setValue (*p, ParamIds::subSwitch, 1.0f);
        return p;
    }
};

// run under ThreadSanitizer too: the editor's construction and teardown meet the audio thread
using EditorConcurrency = EditorLifecycle;

TEST_F (EditorConcurrency, OpeningAndClosingTwentyTimesWhileAudioRunsLeavesTheAudioAlone)
{
    constexpr int blocks = 600;
    auto plain = preparedWithoutDrift();
    auto edited = preparedWithoutDrift();

    const auto reference = processOnAudioThread (*plain, blocks, [] {});
    const auto withEditor = processOnAudioThread (*edited, blocks, [&]
                                                  {
        for (int i = 0; i < 20; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (edited->createEditorIfNeeded());
            EditorTest::OnScreen screen (*editor);
            EditorTest::runMessageLoop (15);
        } });

    // Two instances differ by the ratio's random drift alone (about 2e-5 over these seconds);
    // a dropped, repeated or changed block would differ by the size of the signal (0.1).
    EXPECT_LT (largestDifference (reference, withEditor), 1.0e-3);
    EXPECT_EQ (edited->getActiveEditor(), nullptr);
}

TEST_F (EditorLifecycle, TwoInstancesWithEditorsOpenAtOnceKeepTheirOwnSettings)
{
    auto other = makeProcessor();
    auto first = openEditor();
    std::unique_ptr<juce::AudioProcessorEditor> second (other->createEditorIfNeeded());
    EditorTest::OnScreen screenA (*first);
    EditorTest::OnScreen screenB (*second);

    auto& secondPanel = dynamic_cast<PluginEditor&> (*second).mainPanel;
    secondPanel.abButton.setToggleState (true, juce::sendNotificationSync);
    second->setSize (400, 774);
    EditorTest::runMessageLoop (100);

    EXPECT_EQ (processor->abSlot, 0);
    EXPECT_EQ (other->abSlot, 1);
    EXPECT_EQ (first->getWidth(), 285);

    second.reset();
    EXPECT_EQ ((int) other->getStateProperty (StateIds::width, StateIds::settingsGroup), 400);
    EXPECT_NE ((int) entry (StateIds::width), 400);
    EditorTest::runMessageLoop (50);
}

TEST_F (EditorLifecycle, DestroyedWhileAKnobIsBeingDraggedEndsTheHostsGesture)
{
    GestureCounter host;
    processor->addListener (&host);

    {
        auto editor = openEditor();
        auto& knob = editor->mainPanel.attackKnob;
        const auto start = knob.getBounds().getCentre().toFloat();
        EditorTest::OnScreen screen (*editor);

        screen.press (start);
        screen.drag (start + juce::Point<float> (0.0f, -30.0f));
        EditorTest::runMessageLoop (30);
        ASSERT_TRUE (knob.isMouseButtonDown());
        EXPECT_EQ (host.begun, 1);
        EXPECT_EQ (host.ended, 0);

        // the host closes the window in the middle of the gesture
        screen.window().removeAllChildren();
        editor.reset();
        screen.release (start + juce::Point<float> (0.0f, -30.0f));
        EditorTest::runMessageLoop (60);
    }

    // a host that saw the gesture begin must see it end, or it keeps the control touched
    EXPECT_EQ (host.ended, host.begun);
    processor->removeListener (&host);

    auto reopened = openEditor();
    EXPECT_EQ (reopened->getWidth(), 285);
}

TEST_F (EditorLifecycle, DestroyedWhileAMenuIsOpen)
{
    auto editor = openEditor();
    EditorTest::OnScreen screen (*editor);
    juce::Component::SafePointer<PluginEditor> watched (editor.get());
    auto callbackRan = std::make_shared<bool> (false);

    editor->settingsMenu.addItem (1, "Item");
    editor->settingsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor->settingsButton),
                                        [watched, callbackRan] (int)
                                        {
        *callbackRan = true;
        // a callback arriving after the editor went must find it gone
        EXPECT_EQ (watched.getComponent(), nullptr);
    });
    // the host closes the editor while the menu is up
    const auto windowsWithMenu = juce::Desktop::getInstance().getNumComponents();
    ASSERT_GT (windowsWithMenu, 1);
    editor.reset();
    EditorTest::runMessageLoop (80);

    EXPECT_TRUE (*callbackRan);
    EXPECT_LT (juce::Desktop::getInstance().getNumComponents(), windowsWithMenu);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (EditorLifecycle, ClosedWhileCtrlAltHoldAKnobOffSwitchesItOnAgain)
{
    // the release of the keys that would switch the control on again reaches no closed editor
    for (const auto* id : { &ParamIds::scHpf, &ParamIds::mix })
    {
        SCOPED_TRACE (id->toStdString());

        {
            auto editor = openEditor();
            auto& panel = editor->mainPanel;
            auto& knob = *id == ParamIds::mix ? panel.mixKnob : panel.scHpfKnob;
            EditorTest::OnScreen screen (*editor);

            screen.move (juce::Point<float> ((float) knob.getBounds().getCentreX(), (float) knob.getY() + 5.0f));
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
            EditorTest::runMessageLoop (250);
            ASSERT_FALSE (processor->isParameterEnabled (*id));

            screen.window().removeAllChildren();
        }

        EXPECT_TRUE (processor->isParameterEnabled (*id));
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }
}
