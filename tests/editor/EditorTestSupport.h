#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers for the editor tests: drawing a component into an image, comparing images and
    sending real mouse events through a window on the (virtual) display.
*/
namespace EditorTest
{
/** Makes the embedded font the default sans-serif typeface, as the editor does. */
void useEmbeddedFont();

/** The component and its children painted into an image of its size. */
juce::Image render (juce::Component&, juce::Colour background = juce::Colours::transparentBlack);

/** What drawing the image stretched into the area of an empty canvas gives. */
juce::Image drawnInto (int canvasWidth, int canvasHeight, const juce::Image&, juce::Rectangle<float> area);

/** True when both images have the same size and the same pixels. */
bool samePixels (const juce::Image&, const juce::Image&);

/** True when no pixel of the image is visible. */
bool isBlank (const juce::Image&);

/** Runs the message loop for about this long, so that timers fire and posted messages arrive. */
void runMessageLoop (int milliseconds);

/** Writes a rendering to /tmp for a look by eye. */
void saveForInspection (const juce::Image&, const juce::String& name);

/** The open dialog window with this title, or nullptr. */
juce::DialogWindow* findDialog (const juce::String& title);

/** Closes every open dialog window and lets the message loop take them down. */
void closeEveryDialog();

//==============================================================================
/** Puts a component into a window on the display and sends it mouse events as the window
    system would: the framework routes them, so mouse listeners and hit tests take part.
    Each press comes a second after the previous event, so presses never count as double clicks.
*/
class OnScreen
{
public:
    explicit OnScreen (juce::Component& content, int windowWidth = 0, int windowHeight = 0);
    ~OnScreen();

    void move (juce::Point<float> position);
    void press (juce::Point<float> position, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);
    void drag (juce::Point<float> position, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<float> position);
    void click (juce::Point<float> position, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier);

    /** Two clicks in quick succession, as the framework counts a double click. */
    void doubleClick (juce::Point<float> position);

    /** Sends a key press through the window, to the component that has the keyboard focus. */
    bool key (const juce::KeyPress& keyPress);

    /** Moves the mouse out of the window. */
    void leave();

    juce::Component& window() { return holder; }

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods, juce::int64 delayMs);

    juce::Component holder;
};
} // namespace EditorTest
