/*
 * Wires the confirm and cancel buttons to the owner's callbacks, and lays out and paints one line
 * of text with them. The panel starts hidden until showMessage makes it visible, and the
 * message-only flag decides in resized which buttons appear. InlinePanelLook supplies the shared
 * background, frame and button placing.
 */
#include "presets/browser/WarningInlinePanel.h"

#include "presets/browser/InlinePanelLook.h"

WarningInlinePanel::WarningInlinePanel()
{
    InlinePanelLook::addConfirmAndCancel (*this, confirmButton, confirmButtonLAF, cancelButton, cancelButtonLAF);

    confirmButton.onClick = [this]
    {
        if (onConfirm)
            onConfirm();
    };

    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
        else
            setVisible (false);
    };

    setVisible (false);
}

WarningInlinePanel::~WarningInlinePanel()
{
    // JUCE components keep only a pointer to their look-and-feel, so both links are cut before the
    // members are destroyed.
    confirmButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void WarningInlinePanel::showMessage (const juce::String& text)
{
    setVisible (true);
    message = text;
    repaint();
}

void WarningInlinePanel::setMessageOnly (bool shouldShowMessageOnly)
{
    messageOnly = shouldShowMessageOnly;
    // Called by hand: the bounds stay the same here, and JUCE calls resized by itself only when
    // the size changes.
    resized();
    repaint();
}

void WarningInlinePanel::resized()
{
    if (messageOnly)
    {
        cancelButton.setVisible (false);
        InlinePanelLook::placeButton (confirmButton, confirmButtonLAF, getLocalBounds(), 0.4f, 0.7f, 0.2f, 0.25f);
        return;
    }

    // An earlier layout in message-only mode may have hidden it.
    cancelButton.setVisible (true);
    InlinePanelLook::placeButton (cancelButton, cancelButtonLAF, getLocalBounds(), 0.3f, 0.7f, 0.2f, 0.25f);
    InlinePanelLook::placeButton (confirmButton, confirmButtonLAF, getLocalBounds(), 0.5f, 0.7f, 0.2f, 0.25f);
}

void WarningInlinePanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = (float) getHeight();

    InlinePanelLook::fillBackground (g, getLocalBounds());

    g.setFont (juce::Font (0.18f * h, juce::Font::plain));
    g.setColour (juce::Colours::white);
    g.drawFittedText (message, 0, (int) (0.3f * h), w, (int) (0.2f * h), juce::Justification::centred, 1, 0.0f);

    InlinePanelLook::drawFrame (g, getLocalBounds());
}
