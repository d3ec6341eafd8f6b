#pragma once

#include "presets/browser/InlinePanelButtonLAF.h"

/** A name entry laid over the browser: a text field with a confirm and a cancel button. Used to
    save a preset under a new name and to rename. The owner places it, sets its callbacks and
    decides what confirming means; a cancel without a callback hides the panel itself.
*/
class SaveAsInlinePanel : public juce::Component, public juce::TextEditor::Listener
{
public:
    SaveAsInlinePanel();
    ~SaveAsInlinePanel() override;

    /** Puts the text into the field (selected), shows the panel and focuses the field. */
    void open (const juce::String& initialText);

    void resized() override;
    void paint (juce::Graphics&) override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

    juce::TextEditor nameEditor;
    InlinePanelButtonLAF confirmButtonLAF;
    InlinePanelButtonLAF cancelButtonLAF;
    juce::ToggleButton confirmButton;
    juce::ToggleButton cancelButton;
    std::function<void (const juce::String&)> onConfirm;
    std::function<void()> onCancel;

private:
    void confirm();
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsInlinePanel)
};
