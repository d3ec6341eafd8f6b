/*
 * Holds the painting, button set-up and placement that several panels can call with their own
 * components. The fill and the frame both outline the same bounds, so the frame has to be drawn
 * later for its light line to show.
 */
#include "presets/browser/InlinePanelLook.h"

namespace InlinePanelLook
{
// InlinePanelButtonLAF compares button texts with these two strings to choose its strokes, so the
// symbols must stay different from each other.
juce::String confirmText() { return juce::String::charToString ((juce::juce_wchar) 0x2714); }
juce::String cancelText() { return juce::String::charToString ((juce::juce_wchar) 0x2718); }

void fillBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (juce::Colours::black);
    g.fillRect (bounds);
    // The opaque black underneath gives the translucent grey the same shade whatever lies behind
    // the panel.
    g.setColour (juce::Colours::darkgrey.withAlpha (0.3f));
    g.fillRect (bounds);
    g.setColour (juce::Colours::black);
    g.drawRect (bounds, 1);
}

void drawFrame (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (juce::Colours::lightgrey);
    g.drawRect (bounds, 1);
}

void addConfirmAndCancel (juce::Component& panel,
                          juce::ToggleButton& confirm,
                          LAFs::ButtonLAF& confirmLaf,
                          juce::ToggleButton& cancel,
                          LAFs::ButtonLAF& cancelLaf)
{
    panel.addAndMakeVisible (confirm);
    // The button does not own its look-and-feel, so the caller must keep the look alive as long as
    // the button uses it.
    confirm.setLookAndFeel (&confirmLaf);
    confirm.setButtonText (confirmText());
    confirm.setTooltip ("Save");

    panel.addAndMakeVisible (cancel);
    cancel.setLookAndFeel (&cancelLaf);
    cancel.setButtonText (cancelText());
    cancel.setTooltip ("Cancel");
}

void placeButton (juce::ToggleButton& button, LAFs::ButtonLAF& laf, juce::Rectangle<int> panel, float x, float y, float w, float h)
{
    const auto width = (float) panel.getWidth();
    const auto height = (float) panel.getHeight();
    button.setBounds ((int) (x * width), (int) (y * height), (int) (w * width), (int) (h * height));
    // Read back from the button, so the look gets the size after truncation to whole pixels: a
    // width of 0.25 in a 205-pixel panel is 51, not 51.25.
    laf.setImageSize ((float) button.getWidth(), (float) button.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace InlinePanelLook
