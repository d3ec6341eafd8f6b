#pragma once

#include "presets/browser/InlinePanelButtonLAF.h"

/** A one-line question or notice laid over the browser, with confirm and cancel buttons, or with
    the confirm button alone in message-only mode. A confirm never hides the panel (the owner's
    callback does); a cancel without a callback hides it.
*/
class WarningInlinePanel : public juce::Component
{
public:
    WarningInlinePanel();
    ~WarningInlinePanel() override;

    /** Shows the panel with this line. */
    void showMessage (const juce::String& text);

    /** Shows only the confirm button when true. */
    void setMessageOnly (bool shouldShowMessageOnly);

    bool isMessageOnly() const noexcept { return messageOnly; }
    const juce::String& getMessage() const noexcept { return message; }

    void resized() override;
    void paint (juce::Graphics&) override;

    InlinePanelButtonLAF confirmButtonLAF;
    InlinePanelButtonLAF cancelButtonLAF;
    juce::ToggleButton confirmButton;
    juce::ToggleButton cancelButton;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;

private:
    juce::String message;
    bool messageOnly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningInlinePanel)
};
