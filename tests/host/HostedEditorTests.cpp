#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "HostedPlugin.h"
#include "SyntheticInput.h"
#include "Vst3ViewHost.h"
#include "helpers/Screenshot.h"
#include "helpers/TemporaryHome.h"
#include "tools/artwork/PanelLayout.h"

// sizes in failure messages as width x height
namespace juce
{
void PrintTo (const Point<int>& size, std::ostream* out)
{
    *out << size.x << " x " << size.y;
}
} // namespace juce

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

//==============================================================================
/** Where the panel must lie in a view of this size: the largest 285 x 552 that fits, at the
    top, centred across.
*/
juce::Rectangle<int> panelAreaIn (int width, int height)
{
    const auto scale = std::min ((double) width / 285.0, (double) height / 552.0);
    const auto panelWidth = std::min (width, juce::roundToInt (285.0 * scale));
    const auto panelHeight = std::min (height, juce::roundToInt (552.0 * scale));
    return { (width - panelWidth) / 2, 0, panelWidth, panelHeight };
}

/** A point of the 570 x 1104 design grid in a view whose panel has that area. */
juce::Point<int> onPanel (juce::Rectangle<int> panel, float designX, float designY)
{
    return { panel.getX() + (int) (designX * 0.5f * (float) panel.getWidth() / 285.0f),
             panel.getY() + (int) (designY * 0.5f * (float) panel.getHeight() / 552.0f) };
}

/** A control the user reaches with the mouse, by its parameter's title and its picture. */
struct PanelControl
{
    enum Kind
    {
        turningKnob,
        selector,
        switchButton
    };

    const char* parameter;
    PanelLayout::Box box;
    Kind kind;

    /** The centre of its picture: a turning knob's frame is square at the top of its box, a
        selector's track lies over the printed row of its steps.
    */
    juce::Point<float> pictureCentre() const
    {
        if (kind == turningKnob)
            return { box.x + PanelLayout::knobSize * 0.5f, box.y + PanelLayout::knobSize * 0.5f };

        if (kind == selector)
            return { box.centreX(), box.y + box.h * 0.25f };

        return { box.centreX(), box.centreY() };
    }
};

const PanelControl panelControls[] = {
    { "Attack", PanelLayout::attack, PanelControl::turningKnob },
    { "Release", PanelLayout::release, PanelControl::turningKnob },
    { "IN", PanelLayout::input, PanelControl::turningKnob },
    { "Out", PanelLayout::output, PanelControl::turningKnob },
    { "Mix", PanelLayout::mix, PanelControl::turningKnob },
    { "Ratio", PanelLayout::ratio, PanelControl::selector },
    { "Sc/HPF", PanelLayout::scHpf, PanelControl::selector },
    { "Bypass", PanelLayout::bypass, PanelControl::switchButton },
    { "Phase Flip", PanelLayout::phase, PanelControl::switchButton },
    { "SC SW", PanelLayout::sideChain, PanelControl::switchButton },
    { "Sub SW", PanelLayout::sub, PanelControl::switchButton },
    { "OS SW", PanelLayout::oversampling, PanelControl::switchButton },
    { "Hammer SW", PanelLayout::hammer, PanelControl::switchButton },
};

/** A press on the point, a short drag away from the nearer end of the control's range (none for
    a switch), and the release, each let through to the plug-in.
*/
void pressAndDrag (SyntheticInput& user, juce::Point<int> at, PanelControl::Kind kind, double normalisedBefore, int panelWidth)
{
    const auto direction = normalisedBefore > 0.5 ? -1 : 1;
    const auto distance = std::max (40, panelWidth / 6);
    const auto step = kind == PanelControl::selector ? juce::Point<int> (direction * distance / 4, 0)
                                                     : juce::Point<int> (0, -direction * distance / 4);

    user.moveTo (at.x, at.y);
    Vst3ViewHost::runFor (40);
    user.pressButton();
    Vst3ViewHost::runFor (40);

    for (int i = 1; kind != PanelControl::switchButton && i <= 4; ++i)
    {
        const auto p = at + step * i;
        user.moveTo (p.x, p.y);
        Vst3ViewHost::runFor (30);
    }

    user.releaseButton();
    Vst3ViewHost::runFor (120);
}

constexpr int gripSize = 18;

/** The window's resize grip, which the editor draws in its bottom right corner. */
juce::Rectangle<int> gripOf (const juce::Image& picture)
{
    return picture.getBounds().removeFromRight (gripSize).removeFromBottom (gripSize);
}

/** The share of pixels of the area that differ from the same area of the reference by more
    than a small step in any channel, the reference's grip left out.
*/
double shareOfDifferentPixels (const juce::Image& picture, juce::Rectangle<int> area, const juce::Image& reference, juce::Rectangle<int> referenceArea)
{
    int different = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            if (gripOf (reference).contains (referenceArea.getX() + x, referenceArea.getY() + y))
                continue;

            const auto a = picture.getPixelAt (area.getX() + x, area.getY() + y);
            const auto b = reference.getPixelAt (referenceArea.getX() + x, referenceArea.getY() + y);

            if (std::abs (a.getRed() - b.getRed()) > 24 || std::abs (a.getGreen() - b.getGreen()) > 24 || std::abs (a.getBlue() - b.getBlue()) > 24)
                ++different;
        }

    return (double) different / (double) std::max (1, area.getWidth() * area.getHeight());
}

/** Every colour outside the panel's area, leaving out the window's resize grip in its corner. */
std::set<juce::uint32> coloursAroundPanel (const juce::Image& picture, juce::Rectangle<int> panel)
{
    const auto grip = gripOf (picture);
    std::set<juce::uint32> colours;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (! panel.contains (x, y) && ! grip.contains (x, y))
                colours.insert (picture.getPixelAt (x, y).getARGB());

    return colours;
}

constexpr int hostWindowX = 60, hostWindowY = 40;

/** The whole panel in its area of the picture, nothing cut or stretched, and around it one plain
    colour of its own, not the wrapper's black.
*/
void expectTheWholePanelInAPlainSurround (const juce::Image& picture, juce::Rectangle<int> panel)
{
    // The panel's picture at its size, where the view has next to nothing to fit: two pixels
    // wider, so that the height decides the scale, as it may in the picture too, and its
    // rounding is the same whichever side limits the panel.
    juce::Image reference;
    {
        Vst3ViewHost alone;
        ASSERT_TRUE (alone.openView ({ hostWindowX, hostWindowY, panel.getWidth() + 2, panel.getHeight() }));
        alone.imposeSize (panel.getWidth() + 2, panel.getHeight());
        Vst3ViewHost::runFor (300);
        reference = alone.capture();
    }

    EXPECT_LT (shareOfDifferentPixels (picture, panel, reference, panel.withPosition (1, 0)), 0.01);

    // the artwork's own black is a few scattered pixels, never a whole row: a row of black is
    // the wrapper's, left bare where the background stops short of the panel's edge
    for (const auto y : { panel.getY(), panel.getBottom() - 1 })
    {
        auto black = 0;

        for (auto x = panel.getX(); x < panel.getRight(); ++x)
            black += picture.getPixelAt (x, y).getARGB() == juce::Colours::black.getARGB() ? 1 : 0;

        EXPECT_LT (black, panel.getWidth() / 2) << "row " << y << " of the panel is bare";
    }

    if (panel == picture.getBounds())
        return;

    const auto around = coloursAroundPanel (picture, panel);
    EXPECT_EQ (around.size(), 1u);
    EXPECT_EQ (around.count (juce::Colours::black.getARGB()), 0u);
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

//==============================================================================
// A host that sizes the view with onSize alone, as hosts not built on JUCE may: the window of a
// host with a toolbar wider than the panel, a tall one, a large one, one below the minimum and
// a wide one.
struct ImposedSize
{
    int width, height;
    juce::Point<int> allowed; // what the view answers checkSizeConstraint with
};

const ImposedSize imposedSizes[] = {
    { 392, 552, { 285, 552 } },
    { 285, 700, { 285, 552 } },
    { 700, 900, { 465, 900 } },
    { 200, 200, { 285, 552 } },
    { 1000, 300, { 285, 552 } },
};

TEST_F (HostedEditor, CheckSizeConstraintKeepsTheAspectRatioAndTheViewCanResize)
{
    Vst3ViewHost host;
    ASSERT_TRUE (host.isLoaded());
    ASSERT_TRUE (host.openView ({ hostWindowX, hostWindowY, 285, 552 }));
    EXPECT_TRUE (host.canResize());

    for (const auto& c : imposedSizes)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        EXPECT_EQ (host.constrainedSize (c.width, c.height), c.allowed);
    }
}

TEST_F (HostedEditor, AnImposedSizeLaysThePanelOutAtOneScaleAndAsksOnceForTheAllowedSize)
{
    SyntheticInput user;
    ASSERT_TRUE (user.isAvailable());

    for (const auto& c : imposedSizes)
    {
        const auto name = std::to_string (c.width) + "x" + std::to_string (c.height);
        SCOPED_TRACE (name);
        const auto panel = panelAreaIn (c.width, c.height);

        Vst3ViewHost host;
        ASSERT_TRUE (host.isLoaded());
        ASSERT_TRUE (host.openView ({ hostWindowX, hostWindowY, c.width, c.height }));
        host.imposeSize (c.width, c.height);

        // The host answers each request with its own size again: a loop would keep asking. The
        // first request is the wrapper's, when it attaches, for the size the editor opened at.
        Vst3ViewHost::runFor (600);
        const std::vector<juce::Point<int>> asked { { 285, 552 }, c.allowed };
        EXPECT_EQ (host.resizeRequests(), asked);
        EXPECT_EQ (host.constrainedSize (c.width, c.height), c.allowed);

        const auto picture = host.capture();
        ASSERT_TRUE (picture.isValid());
        saveScreenshot (picture, "imposed-" + name);

        expectTheWholePanelInAPlainSurround (picture, panel);

        for (const auto& control : panelControls)
        {
            SCOPED_TRACE (control.parameter);
            const auto index = host.parameterIndex (control.parameter);
            ASSERT_GE (index, 0);

            const auto before = host.parameterValues();
            const auto centre = control.pictureCentre();
            const auto at = host.screenPosition() + onPanel (panel, centre.x, centre.y);
            pressAndDrag (user, at, control.kind, before[(size_t) index], panel.getWidth());
            const auto after = host.parameterValues();

            EXPECT_NE (after[(size_t) index], before[(size_t) index]);

            for (size_t i = 0; i < after.size(); ++i)
            {
                if ((int) i == index)
                    continue;

                EXPECT_EQ (after[i], before[i]) << "also moved: " << host.parameterTitle ((int) i);
            }
        }

        // the next editor opens at the panel's size, not at the host window's
        host.closeView();
        EXPECT_EQ (host.stateEntry ("vt_mrvolt_width"), juce::String (panel.getWidth()));
        EXPECT_EQ (host.stateEntry ("vt_mrvolt_height"), juce::String (panel.getHeight()));
    }
}

TEST_F (HostedEditor, AHostChangeLightsTheDotWhenTheEditorClosedRightAfterAPresetLoad)
{
    Vst3ViewHost host;
    ASSERT_TRUE (host.isLoaded());

    // a second preset after Default, for the bar's next button to load
    const auto presets = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Veltrona/Marvolt/Presets");
    ASSERT_TRUE (presets.getChildFile ("Default.MarvoltPreset").copyFileTo (presets.getChildFile ("Zebra.MarvoltPreset")));

    SyntheticInput user;
    ASSERT_TRUE (user.isAvailable());
    ASSERT_TRUE (host.openView ({ hostWindowX, hostWindowY, 285, 552 }));
    host.imposeSize (285, 552);
    Vst3ViewHost::runFor (300);

    // the preset bar's next button, at the reference size
    const auto next = host.screenPosition() + juce::Point<int> (252, 12);
    user.moveTo (next.x, next.y);
    Vst3ViewHost::runFor (40);
    user.pressButton();
    user.releaseButton();
    const auto clicked = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - clicked < 200.0)
        Vst3ViewHost::runFor (10);

    host.closeView();
    ASSERT_EQ (host.stateEntry ("vt_mrvolt_presetname"), "Zebra");
    EXPECT_EQ (host.stateEntry ("vt_mrvolt_reddotstate"), "0");

    // past the first second after the load, when changes count
    while (juce::Time::getMillisecondCounterHiRes() - clicked < 1400.0)
        Vst3ViewHost::runFor (10);

    host.setParameterFromHost ("Attack", 0.8);

    while (juce::Time::getMillisecondCounterHiRes() - clicked < 4000.0 && host.stateEntry ("vt_mrvolt_reddotstate") != "1")
        Vst3ViewHost::runFor (50);

    EXPECT_EQ (host.stateEntry ("vt_mrvolt_reddotstate"), "1");
}

TEST_F (HostedEditor, AHostThatDeclinesTheAllowedSizeStillShowsTheWholePanelInAPlainSurround)
{
    // a host window wider than the panel, and a large one off the aspect ratio
    for (const auto& c : { imposedSizes[0], imposedSizes[2] })
    {
        const auto name = std::to_string (c.width) + "x" + std::to_string (c.height);
        SCOPED_TRACE (name);

        Vst3ViewHost host (Vst3ViewHost::Requests::declined);
        ASSERT_TRUE (host.isLoaded());
        ASSERT_TRUE (host.openView ({ hostWindowX, hostWindowY, c.width, c.height }));
        host.imposeSize (c.width, c.height);
        Vst3ViewHost::runFor (600);

        // asked once, then back to the window's own size, and no more
        const std::vector<juce::Point<int>> asked { { 285, 552 }, c.allowed, { c.width, c.height } };
        EXPECT_EQ (host.resizeRequests(), asked);

        const auto picture = host.capture();
        ASSERT_TRUE (picture.isValid());
        saveScreenshot (picture, "declined-" + name);
        expectTheWholePanelInAPlainSurround (picture, panelAreaIn (c.width, c.height));
    }
}
