#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a preset-browser message without blocking: the framework's asynchronous message box
    with a warning icon and one "OK" button, native when the look-and-feel asks for that.
*/
void showBrowserAlert (const juce::String& title, const juce::String& message);
