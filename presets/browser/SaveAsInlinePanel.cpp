/*
 * Collects a name and hands it to the owner's callback. Return and the confirm button share one
 * path, Escape and the cancel button the other, so keyboard and mouse act alike. Confirming
 * neither checks the text nor hides the panel; both are left to the callback.
 */
#include "presets/browser/SaveAsInlinePanel.h"

#include "presets/browser/InlinePanelLook.h"

SaveAsInlinePanel::SaveAsInlinePanel()
{
    addAndMakeVisible (nameEditor);
    InlinePanelLook::addConfirmAndCancel (*this, confirmButton, confirmButtonLAF, cancelButton, cancelButtonLAF);

    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.setTextToShowWhenEmpty ("Preset name", juce::Colour (0xFF808080));
    nameEditor.addListener (this);
    nameEditor.onReturnKey = [this]
    { confirm(); };
    nameEditor.onEscapeKey = [this]
    { cancel(); };

    confirmButton.onClick = [this]
    { confirm(); };
    cancelButton.onClick = [this]
    { cancel(); };

    setVisible (false);
}

SaveAsInlinePanel::~SaveAsInlinePanel()
{
    // Detaches the buttons from look-and-feels that this panel owns, so neither refers to one
    // while the members are destroyed.
    nameEditor.removeListener (this);
    confirmButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void SaveAsInlinePanel::confirm()
{
    // An empty name is passed on as it is; without a callback, confirming does nothing.
    if (onConfirm)
        onConfirm (nameEditor.getText());
}

void SaveAsInlinePanel::cancel()
{
    if (onCancel)
        onCancel();
    else
        setVisible (false);
}

void SaveAsInlinePanel::open (const juce::String& initialText)
{
    nameEditor.setText (initialText, juce::dontSendNotification);
    nameEditor.selectAll();
    // Must come before the focus calls: a component that isn't showing can't take the keyboard
    // focus.
    setVisible (true);
    grabKeyboardFocus();
    nameEditor.grabKeyboardFocus();
}

void SaveAsInlinePanel::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Sizes follow the panel: at 400 x 200 the font is 30 high and the field is 240 x 40 at (80,
    // 40).
    nameEditor.applyFontToAllText (juce::Font (0.15f * h, juce::Font::plain));
    nameEditor.setBounds ((int) (0.2f * w), (int) (0.2f * h), (int) (0.6f * w), (int) (0.2f * h));
    InlinePanelLook::placeButton (cancelButton, cancelButtonLAF, getLocalBounds(), 0.3f, 0.7f, 0.2f, 0.25f);
    InlinePanelLook::placeButton (confirmButton, confirmButtonLAF, getLocalBounds(), 0.5f, 0.7f, 0.2f, 0.25f);
}

void SaveAsInlinePanel::paint (juce::Graphics& g)
{
    InlinePanelLook::fillBackground (g, getLocalBounds());
    InlinePanelLook::drawFrame (g, getLocalBounds());
}
