#pragma once

/** A user's mouse and keys as the X server hands them to every window: input made with the
    server's XTEST extension, so that it reaches the plug-in's own window and its own copy of
    the framework inside the host's window. Coordinates are the screen's.

    Whatever is still held down is let go when the object goes.
*/
class SyntheticInput
{
public:
    SyntheticInput();
    ~SyntheticInput();

    /** False without a display or without the extension. */
    bool isAvailable() const { return display != nullptr; }

    void moveTo (int screenX, int screenY);
    void pressButton();
    void releaseButton();
    void holdControlAndAlt();
    void releaseControlAndAlt();

private:
    void key (unsigned long keySymbol, bool down);
    void send();

    void* display = nullptr;
    bool buttonDown = false, keysDown = false;

    SyntheticInput (const SyntheticInput&) = delete;
    SyntheticInput& operator= (const SyntheticInput&) = delete;
};
