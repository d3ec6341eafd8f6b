/*
 * Builds a warning box with one button and launches it asynchronously, so the caller carries on at
 * once and is not told when the user closes it.
 */
#include "presets/browser/BrowserAlert.h"

void showBrowserAlert (const juce::String& title, const juce::String& message)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton ("OK");

    // The cast selects the callback-pointer overload; a bare nullptr would fit the std::function
    // overload as well.
    juce::AlertWindow::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}
