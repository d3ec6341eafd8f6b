/*
 * Runs the settings button, the menu and the about overlay in a window on the real desktop, with
 * the real mouse pointer. Opening the overlay has two stages: handleMenuResult() takes and blurs a
 * snapshot and raises a flag at once, then the editor's timer swaps the visible components on its
 * next tick. The tests therefore check the snapshot directly but run the message loop for a little
 * over a tick before they check visibility. Website addresses are recorded and not opened, and the
 * pointer returns to its starting place at the end.
 */
#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/SnapshotBlur.h"
#include "helpers/Screenshot.h"

// The settings button, its menu and the about overlay in a real window on the display, at
// twice the reference size.

namespace
{
// The period of the editor's overlay timer. Waiting for tick + 15 leaves room for one firing plus
// some delay.
constexpr int tick = PluginEditor::overlayTimerMs;

juce::Component* newestDesktopComponentOtherThan (const juce::Component& window)
{
    auto& desktop = juce::Desktop::getInstance();

    // Runs from the end of the desktop's list, where the front-most window stands, so an open menu
    // is found first. With no visible window but the given one the result is null.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &window && c->isVisible())
            return c;

    return nullptr;
}

// what the screen shows: the window with the pop-up drawn over it where it stands, on a canvas
// large enough for both
juce::Image composite (juce::Component& window, juce::Component& popup)
{
    const auto windowArea = window.getScreenBounds();
    const auto popupArea = popup.getScreenBounds();
    // The union may start left of or above the window, so its origin is subtracted when drawing:
    // with the window at x 100 and the pop-up at x 80, the window is drawn at 20.
    const auto canvas = windowArea.getUnion (popupArea);

    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (EditorTest::render (window), windowArea.getX() - canvas.getX(), windowArea.getY() - canvas.getY());
    g.drawImageAt (EditorTest::render (popup), popupArea.getX() - canvas.getX(), popupArea.getY() - canvas.getY());
    return image;
}

// Both are brought to one format first, so that a different storage format alone does not count as
// a difference.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return EditorTest::samePixels (a.convertedToFormat (juce::Image::ARGB), b.convertedToFormat (juce::Image::ARGB));
}
} // namespace

// Keeps one editor of 570 x 1104 on the screen for the length of a test.
class SettingsOnScreen : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Has to precede openEditor(), which reads the width. If a check below fails, the test
        // body is skipped, but TearDown() still runs.
        setEntry (StateIds::width, 570);
        editor = openEditor();
        ASSERT_EQ (editor->getBounds().getWidth(), 570);
        ASSERT_EQ (editor->getBounds().getHeight(), 1104);

        // Takes the place of the call that would start a browser; returning true reports the
        // address as opened.
        editor->versionWindow.websiteLink.openAddress = [this] (const juce::String& address)
        {
            openedAddresses.add (address);
            return true;
        };

        screen = std::make_unique<EditorTest::OnScreen> (*editor);
        EditorTest::runMessageLoop (100);
    }

    void TearDown() override
    {
        juce::Desktop::setMousePosition (pointerAtStart);
        juce::PopupMenu::dismissAllActiveMenus();
        EditorTest::runMessageLoop (30);
        // The screen was built around the editor, so it has to be released first.
        screen.reset();
        editor.reset();
    }

    // This and overlayHidden() are not opposites: when only some of the three components have
    // switched, both are false, so a half-finished change fails either check.
    bool overlayShown() const
    {
        return editor->versionWindow.isVisible() && ! editor->settingsButton.isVisible() && ! editor->mainPanel.isVisible();
    }

    bool overlayHidden() const
    {
        return ! editor->versionWindow.isVisible() && editor->settingsButton.isVisible() && editor->mainPanel.isVisible();
    }

    juce::Point<float> centreOf (const juce::Component& c) const
    {
        // Converts from the component's own coordinates, so it works at any depth of nesting.
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    std::unique_ptr<PluginEditor> editor;
    std::unique_ptr<EditorTest::OnScreen> screen;
    juce::StringArray openedAddresses;
    // Read when the fixture is constructed, before a test has moved the pointer.
    const juce::Point<int> pointerAtStart = juce::Desktop::getMousePosition();
};

TEST_F (SettingsOnScreen, AClickOnTheSettingsButtonOpensTheMenuAndAnItemReachesTheHandler)
{
    ASSERT_EQ (editor->settingsButton.getBounds(), juce::Rectangle<int> (520, 6, 46, 38));
    // Without an entry the labels count as on, so choosing the item must store 1.
    ASSERT_EQ (processor->getDefaultPresetProperty (StateIds::labels, StateIds::settingsGroup).toString(), "InvalidTree");

    // the menu opens where the pointer is
    const auto button = centreOf (editor->settingsButton);
    juce::Desktop::setMousePosition (editor->localPointToGlobal (button.toInt()));
    EditorTest::runMessageLoop (20);
    screen->click (button);
    EditorTest::runMessageLoop (300);

    auto* menu = newestDesktopComponentOtherThan (screen->window());
    ASSERT_NE (menu, nullptr);
    ASSERT_EQ (menu->getNumChildComponents(), 4) << "About, User Guide, Show Labels, Set Default Size";
    saveScreenshot (composite (screen->window(), *menu), "settings-menu-570x1104");

    // choose the third item, "Show Labels: ON", with the keyboard, through the menu's own
    // window; the pointer leaves the menu first, or the item under it would take the highlight
    ASSERT_NE (menu->getPeer(), nullptr);
    juce::Desktop::setMousePosition (menu->getScreenBounds().getBottomRight() + juce::Point<int> (200, 200));
    EditorTest::runMessageLoop (50);

    // Nothing is highlighted at first, so three presses of the down key go past About and User
    // Guide to Show Labels.
    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
    {
        menu->getPeer()->handleKeyPress (juce::KeyPress (key));
        EditorTest::runMessageLoop (20);
    }

    // The menu hands over its result through the message loop after it has closed.
    EditorTest::runMessageLoop (100);

    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, StateIds::settingsGroup).toString(), "1");
    EXPECT_FALSE (editor->mainPanel.mixLAF.showValueLabel);
    EXPECT_EQ (newestDesktopComponentOtherThan (screen->window()), nullptr);
}

TEST_F (SettingsOnScreen, AboutRefreshesTheNamesAndShowsTheOverlayOverABlurredSnapshotWithinOneTick)
{
    // Wrong on purpose, so that the right names below can only come from the handler.
    processor->wrapperTypeName = "stale";
    processor->osName = "stale";
    // Taken before the handler runs, to be the unblurred picture that its result is compared with.
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds());

    editor->handleMenuResult (PluginEditor::aboutId);

    EXPECT_EQ (processor->wrapperTypeName, "VST3");
    EXPECT_EQ (processor->osName, juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (editor->versionWindow.overlayShowing, 1);
    ASSERT_EQ (editor->blurredSnapshot.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (samePixels (editor->blurredSnapshot, SnapshotBlur::blurred (before)));
    // Guards the check above: a blur that changed nothing would pass it.
    EXPECT_FALSE (samePixels (editor->blurredSnapshot, before));

    EditorTest::runMessageLoop (tick + 15);
    EXPECT_TRUE (overlayShown());
    EXPECT_EQ (editor->versionWindow.getBounds(), juce::Rectangle<int> (10, 252, 550, 600));

    const auto shot = EditorTest::render (*editor, juce::Colours::black);
    saveScreenshot (shot, "about-overlay-570x1104");

    // the tint lies over the blurred picture outside the overlay
    const auto corner = shot.getPixelAt (5, 1000);
    const auto blurred = editor->blurredSnapshot.getPixelAt (5, 1000);
    // The overlay ends at y 852, so the point at y 1000 is clear of it. With a blurred red of 100
    // the expected value is 100 * 0.8 + 35 * 0.2 = 87.
    EXPECT_NEAR (corner.getRed(), blurred.getRed() * 0.8f + 0x23 * 0.2f, 3.0f);
}

TEST_F (SettingsOnScreen, AClickOnTheLinkKeepsTheOverlayAnyOtherClickClosesItWithinOneTick)
{
    editor->handleMenuResult (PluginEditor::aboutId);
    EditorTest::runMessageLoop (tick + 15);
    ASSERT_TRUE (overlayShown());

    // The editor asks where the pointer really is, not where the event says: put it there.
    const auto link = centreOf (editor->versionWindow.websiteLink);
    juce::Desktop::setMousePosition (editor->localPointToGlobal (link.toInt()));
    EditorTest::runMessageLoop (20);
    screen->click (link);
    // Two ticks give the timer ample time to close the overlay, if the click had wrongly asked for
    // it.
    EditorTest::runMessageLoop (2 * tick);
    EXPECT_TRUE (overlayShown());
    EXPECT_EQ (openedAddresses, juce::StringArray ("https://www.example.com/marvolt"));

    // a click on the overlay itself, away from the link
    screen->click (centreOf (editor->versionWindow).translated (0.0f, -100.0f));
    EditorTest::runMessageLoop (tick + 15);
    EXPECT_TRUE (overlayHidden());

    // and once more, with a click outside the overlay to close it
    editor->handleMenuResult (PluginEditor::aboutId);
    EditorTest::runMessageLoop (tick + 15);
    ASSERT_TRUE (overlayShown());
    screen->click ({ 30.0f, 1050.0f });
    EditorTest::runMessageLoop (tick + 15);
    EXPECT_TRUE (overlayHidden());
    // Still one address: neither of the closing clicks counted as a click on the link.
    EXPECT_EQ (openedAddresses.size(), 1);
}

TEST_F (SettingsOnScreen, EveryAboutBlursAFreshSnapshot)
{
    editor->handleMenuResult (PluginEditor::aboutId);
    EditorTest::runMessageLoop (tick + 15);
    // A JUCE image shares its pixels when assigned, so a real copy keeps the first result apart
    // from later drawing.
    const auto first = editor->blurredSnapshot.createCopy();
    // The overlay has to close first, so that the panel with its knobs is visible again for the
    // second snapshot.
    screen->click ({ 30.0f, 1050.0f });
    EditorTest::runMessageLoop (tick + 15);

    // Moving two knobs to the ends of their ranges changes the picture, so a snapshot kept from
    // the first time would show.
    editor->mainPanel.mixKnob.setValue (editor->mainPanel.mixKnob.getMinimum(), juce::sendNotificationSync);
    editor->mainPanel.attackKnob.setValue (editor->mainPanel.attackKnob.getMaximum(), juce::sendNotificationSync);
    editor->handleMenuResult (PluginEditor::aboutId);

    EXPECT_FALSE (samePixels (editor->blurredSnapshot, first));
}
