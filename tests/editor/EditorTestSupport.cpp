/*
 * Drives components the way a running desktop would, but from one test thread: the message loop is
 * stepped by hand, and mouse and key input enters through the peer of a real window. The mouse
 * methods of OnScreen all end in send, which stamps each event from one artificial clock, so
 * gestures are timed by fixed steps and not by how fast a test runs. The image helpers render off
 * screen and compare pixels exactly.
 */
#include "editor/EditorTestSupport.h"

#include "editor/controls/Artwork.h"
#include "helpers/Screenshot.h"

namespace juce
{
// the framework's own step of its message loop (the modal loop helpers are compiled out)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorTest
{
// Dispatches what is pending and sleeps 1 ms when the queue is empty, to spare the processor. The
// time is checked between messages, so a slow callback makes the call run longer than asked.
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

void useEmbeddedFont()
{
    // The default look and feel is shared by the whole process, so this lasts beyond the calling
    // test.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (Artwork::typeface());
}

juce::Image render (juce::Component& component, juce::Colour background)
{
    // A component without a size yet gives a 1 x 1 image, since an image needs at least one pixel
    // each way.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // With true, the component's own alpha is ignored and it is painted at full opacity.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image drawnInto (int canvasWidth, int canvasHeight, const juce::Image& source, juce::Rectangle<float> area)
{
    juce::Image image (juce::Image::ARGB, canvasWidth, canvasHeight, true);
    juce::Graphics g (image);
    g.drawImage (source, area, juce::RectanglePlacement::stretchToFit);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Must come first: the loops below use the size of a for both images.
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;

    return true;
}

// Judges by alpha alone, so an opaque black pixel counts as visible.
bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return false;

    return true;
}

void saveForInspection (const juce::Image& image, const juce::String& name)
{
    writePng (juce::File ("/tmp").getChildFile ("marvolt-" + name + ".png"), image);
}

juce::DialogWindow* findDialog (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == title)
                return dialog;

    return nullptr;
}

void closeEveryDialog()
{
    // Counts down, so a window that leaves the list does not shift the ones still to be visited.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            dialog->exitModalState (0);

    // The end of a modal state is delivered by a posted message, so the loop has to run before the
    // dialogs are gone.
    runMessageLoop (30);
}

//==============================================================================
namespace
{
    // Event times only ever grow, across tests too, so the framework never sees time go back.
    juce::int64 nextEventTime (juce::int64 delayMs)
    {
        // Reads the real time once, at the first event; after that only the delays move it.
        static juce::int64 clock = juce::Time::currentTimeMillis();
        clock += delayMs;
        return clock;
    }

    constexpr juce::int64 sameGesture = 10;
    constexpr juce::int64 newGesture = 1000;
} // namespace

// The content keeps its position in the holder and is not owned by it. Event positions count from
// the holder's corner, so they match the content's own coordinates when it sits at 0, 0.
OnScreen::OnScreen (juce::Component& content, int windowWidth, int windowHeight)
{
    holder.setBounds (100, 100, juce::jmax (windowWidth, content.getRight()), juce::jmax (windowHeight, content.getBottom()));
    holder.addAndMakeVisible (content);
    // Creates the peer that send and key need; no style flags means no title bar.
    holder.addToDesktop (0);
    holder.setVisible (true);
}

OnScreen::~OnScreen()
{
    // Goes first, while the content is still attached and can be told that the mouse left.
    leave();
    holder.removeAllChildren();
}

void OnScreen::move (juce::Point<float> position)
{
    send (position, {}, sameGesture);
}

void OnScreen::press (juce::Point<float> position, juce::ModifierKeys::Flags button)
{
    // Moves there with no button down, so the press lands on a component the mouse is already
    // over.
    send (position, {}, newGesture);
    send (position, juce::ModifierKeys (button), sameGesture);
}

void OnScreen::drag (juce::Point<float> position, juce::ModifierKeys::Flags button)
{
    // The held button is what makes this a drag and not a move, so it should be the one given to
    // press.
    send (position, juce::ModifierKeys (button), sameGesture);
}

void OnScreen::release (juce::Point<float> position)
{
    send (position, {}, sameGesture);
}

void OnScreen::click (juce::Point<float> position, juce::ModifierKeys::Flags button)
{
    press (position, button);
    release (position);
}

void OnScreen::doubleClick (juce::Point<float> position)
{
    // With the first press at t, its release is at t + 10 ms, the second press at t + 20 and its
    // release at t + 30.
    click (position);
    send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), sameGesture);
    send (position, {}, sameGesture);
}

bool OnScreen::key (const juce::KeyPress& keyPress)
{
    auto* peer = holder.getPeer();
    return peer != nullptr && peer->handleKeyPress (keyPress);
}

void OnScreen::leave()
{
    send ({ -50.0f, -50.0f }, {}, sameGesture);
}

void OnScreen::send (juce::Point<float> position, juce::ModifierKeys mods, juce::int64 delayMs)
{
    // Without a peer the event is dropped and the clock stays where it is.
    if (auto* peer = holder.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                position,
                                mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                nextEventTime (delayMs));
}
} // namespace EditorTest
