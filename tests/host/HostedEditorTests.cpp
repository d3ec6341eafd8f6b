#include <gtest/gtest.h>

#include <thread>

#include "HostedPlugin.h"
#include "SyntheticInput.h"
#include "helpers/TemporaryHome.h"

// Marvolt's editor as a VST3 host shows it: the host's window around the plug-in's view, opened,
// resized and closed through JUCE's VST3 hosting on the (virtual) display.

namespace
{
constexpr double aspectRatio = 285.0 / 552.0;

/** The host's editor window, on the desktop as a host shows it. */
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->addToDesktop (0);
        editor->setVisible (true);
        HostedPlugin::deliverPendingMessages();
    }

    ~HostWindow()
    {
        // JUCE's embedding of the plug-in's window answers a resize of it with a call posted for
        // later, which holds the embedding itself: let every such call run before it goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        editor.reset();
        HostedPlugin::deliverPendingMessages();
    }

    /** What a host does when the user drags its window's frame. */
    void resizeTo (int width, int height)
    {
        editor->setSize (width, height);
        HostedPlugin::deliverPendingMessages();
    }

    juce::Rectangle<int> size() const { return editor->getLocalBounds(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** A quiet stereo signal, below the threshold, where the ratio's random drift matters least. */
double inputAt (int channel, int64_t n)
{
    return 0.1 * std::sin (0.013 * (double) n + channel) + 0.05 * std::sin (0.31 * (double) n);
}

/** Processes blocks on a thread of its own while the message thread does its work. */
std::vector<float> processWhile (juce::AudioPluginInstance& instance, int blocks, const std::function<void()>& messageThreadWork)
{
    constexpr int blockSize = 512;
    std::vector<float> output;
    output.reserve ((size_t) blocks * blockSize);
    std::atomic<bool> done { false };

    std::thread audio ([&]
                       {
        const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, c < 2 ? (float) inputAt (c, (int64_t) b * blockSize + i) : 0.0f);

            instance.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
                output.push_back (buffer.getSample (0, i) + buffer.getSample (1, i));

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }

        done = true; });

    messageThreadWork();

    while (! done)
        HostedPlugin::deliverPendingMessages();

    audio.join();
    return output;
}

// Where the user points, in the editor at its reference size (285 x 552).
const juce::Point<int> mixKnob { 142, 386 };
const juce::Point<int> osTypeSelector { 147, 531 }; // its top rows: its value box lies over the rest

/** Lets the plug-in's timers see what the user did: the panel looks at the keys every 100 ms. */
void letThePanelLook()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

/** Counts what a host hears of one parameter's change gestures. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    int begun = 0, ended = 0;
};

/** Blocks of the quiet test signal through the instance on this thread; the largest difference
    of the left output from the left input in the last half.
*/
float largestChangeOfTheInput (juce::AudioPluginInstance& instance, int blocks)
{
    constexpr int blockSize = 512;
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    auto largest = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, c < 2 ? (float) inputAt (c, (int64_t) b * blockSize + i) : 0.0f);

        instance.processBlock (buffer, midi);

        if (b >= blocks / 2)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (0, i) - (float) inputAt (0, (int64_t) b * blockSize + i)));
    }

    return largest;
}
} // namespace

class HostedEditor : public testing::Test
{
protected:
    TemporaryHome home;
};

TEST_F (HostedEditor, OpensMarvoltsOwnEditorAtTheReferenceSize)
{
    auto instance = HostedPlugin::load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    HostWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);

    // the framework's generic editor would be a list of sliders of another size
    EXPECT_EQ (window.size(), juce::Rectangle<int> (0, 0, 285, 552));
}

TEST_F (HostedEditor, AHostResizeKeepsTheAspectRatioAndTheLimits)
{
    auto instance = HostedPlugin::load();
    HostWindow window (*instance);
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    struct Case
    {
        int width, height;
    };

    const Case cases[] = { { 700, 700 }, { 300, 900 }, { 100, 100 }, { 8000, 8000 }, { 570, 1104 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        window.resizeTo (c.width, c.height);
        const auto size = window.size();
        EXPECT_NEAR ((double) size.getWidth() / (double) size.getHeight(), aspectRatio, 0.005);
        EXPECT_GE (size.getWidth(), 285);
        EXPECT_GE (size.getHeight(), 552);
        EXPECT_LE (size.getHeight(), juce::jmax (552, display.getHeight()));
    }

    window.resizeTo (570, 1104);
    EXPECT_EQ (window.size(), juce::Rectangle<int> (0, 0, 570, 1104));
}

TEST_F (HostedEditor, ClosingStoresTheSizeAndReopeningRestoresIt)
{
    auto instance = HostedPlugin::load();

    {
        HostWindow window (*instance);
        window.resizeTo (400, 774);
        ASSERT_EQ (window.size(), juce::Rectangle<int> (0, 0, 400, 774));
    }

    {
        HostWindow reopened (*instance);
        EXPECT_EQ (reopened.size(), juce::Rectangle<int> (0, 0, 400, 774));
    }

    // the size travels in the state the host saves with its project
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto restored = HostedPlugin::load();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    HostedPlugin::deliverPendingMessages();

    HostWindow window (*restored);
    EXPECT_EQ (window.size(), juce::Rectangle<int> (0, 0, 400, 774));
}

TEST_F (HostedEditor, OpeningAndClosingTwentyTimesWhileAudioRunsLeavesTheAudioAlone)
{
    auto plain = HostedPlugin::load();
    auto edited = HostedPlugin::load();

    for (auto* instance : { plain.get(), edited.get() })
        HostedPlugin::setNormalised (*instance, "Sub SW", 1.0f);

    constexpr int blocks = 400;
    const auto reference = processWhile (*plain, blocks, [] {});
    const auto withEditor = processWhile (*edited, blocks, [&]
                                          {
        for (int i = 0; i < 20; ++i)
        {
            HostWindow window (*edited);
            ASSERT_NE (window.editor, nullptr);
        } });

    ASSERT_EQ (reference.size(), withEditor.size());
    auto worst = 0.0f;

    for (size_t n = 0; n < reference.size(); ++n)
        worst = std::max (worst, std::abs (reference[n] - withEditor[n]));

    // Two instances differ by the ratio's random drift alone (about 2e-5 over these seconds);
    // a dropped, repeated or changed block would differ by the size of the signal (0.1).
    EXPECT_LT (worst, 1.0e-3f);
}

TEST_F (HostedEditor, ClosingWhileCtrlAltHoldMixOffLetsMixWorkAgain)
{
    SyntheticInput user;
    ASSERT_TRUE (user.isAvailable());

    // all dry, and a wet signal far from the dry one
    auto instance = HostedPlugin::load();
    HostedPlugin::setNormalised (*instance, "Mix", 1.0f);
    HostedPlugin::setNormalised (*instance, "Out", 1.0f);
    ASSERT_LT (largestChangeOfTheInput (*instance, 40), 1.0e-6f);

    {
        HostWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        user.moveTo (window.editor->getScreenX() + mixKnob.x, window.editor->getScreenY() + mixKnob.y);
        user.holdControlAndAlt();
        letThePanelLook();

        // the keys switch Mix off: all wet
        EXPECT_GT (largestChangeOfTheInput (*instance, 40), 0.01f);
    }

    // the window closed with the keys still down; their release reaches no editor
    user.releaseControlAndAlt();
    HostedPlugin::deliverPendingMessages();
    EXPECT_LT (largestChangeOfTheInput (*instance, 40), 1.0e-6f);
}

TEST_F (HostedEditor, ClosingInTheMiddleOfAPressEndsTheGesturesItBegan)
{
    SyntheticInput user;
    ASSERT_TRUE (user.isAvailable());

    // a knob that the keys disable during its drag, and the type selector's first press
    struct Case
    {
        const char* what;
        const char* parameter;
        juce::Point<int> where;
        bool withKeys;
    };

    const Case cases[] = {
        { "first press of the OS type selector", "OS Type", osTypeSelector, false },
        { "Ctrl+Alt during a drag of Mix", "Mix", mixKnob, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = HostedPlugin::load();
        auto* parameter = HostedPlugin::parameterNamed (*instance, c.parameter);
        ASSERT_NE (parameter, nullptr);
        GestureCount host;
        parameter->addListener (&host);

        {
            HostWindow window (*instance);
            ASSERT_NE (window.editor, nullptr);
            const auto at = window.editor->getScreenPosition() + c.where;
            user.moveTo (at.x, at.y);
            letThePanelLook();
            user.pressButton();
            user.moveTo (at.x, at.y - 20);
            letThePanelLook();

            if (c.withKeys)
            {
                user.holdControlAndAlt();
                letThePanelLook();
            }

            ASSERT_GE (host.begun, 1);
            EXPECT_EQ (host.ended, host.begun - 1);
        }

        // the window closed under the pressed button
        HostedPlugin::deliverPendingMessages();
        EXPECT_EQ (host.ended, host.begun);

        user.releaseButton();

        if (c.withKeys)
            user.releaseControlAndAlt();

        HostedPlugin::deliverPendingMessages();
        parameter->removeListener (&host);
    }
}
