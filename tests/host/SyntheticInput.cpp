/*
 * Makes pointer and key input over one X connection, opened by the constructor and closed by the
 * destructor. Callers ask isAvailable() first, since the sending methods need that connection. Two
 * flags remember what is held, for the destructor to release.
 */
#include "SyntheticInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
Display* asDisplay (void* display) { return static_cast<Display*> (display); }
} // namespace

SyntheticInput::SyntheticInput()
{
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // Without the extension display stays null, so the object counts as unavailable and the
    // destructor has nothing to close.
    if (! XTestQueryExtension (connection, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection);
        return;
    }

    display = connection;
}

SyntheticInput::~SyntheticInput()
{
    if (display == nullptr)
        return;

    // Releases go through the connection, so they come before it is closed.
    if (buttonDown)
        releaseButton();

    if (keysDown)
        releaseControlAndAlt();

    XCloseDisplay (asDisplay (display));
}

void SyntheticInput::moveTo (int screenX, int screenY)
{
    XTestFakeMotionEvent (asDisplay (display), -1, screenX, screenY, CurrentTime);
    send();
}

void SyntheticInput::pressButton()
{
    XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
    buttonDown = true;
    send();
}

void SyntheticInput::releaseButton()
{
    XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
    buttonDown = false;
    send();
}

void SyntheticInput::holdControlAndAlt()
{
    key (XK_Control_L, true);
    key (XK_Alt_L, true);
    keysDown = true;
}

void SyntheticInput::releaseControlAndAlt()
{
    key (XK_Alt_L, false);
    key (XK_Control_L, false);
    keysDown = false;
}

void SyntheticInput::key (unsigned long keySymbol, bool down)
{
    const auto code = XKeysymToKeycode (asDisplay (display), keySymbol);
    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
    send();
}

void SyntheticInput::send()
{
    // Waits until the server has handled the request; False keeps queued events.
    XSync (asDisplay (display), False);
}
