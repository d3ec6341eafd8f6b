#pragma once

#include "editor/controls/ButtonLAF.h"

/** What the two inline panels share: the dark fill, the outlines and the button boxes. */
namespace InlinePanelLook
{
/** The unicode check mark and cross of the confirm and cancel buttons. */
juce::String confirmText();
juce::String cancelText();

/** Black, then dark grey at alpha 0.3, then a black outline. */
void fillBackground (juce::Graphics&, juce::Rectangle<int> bounds);

/** The light grey outline drawn last. */
void drawFrame (juce::Graphics&, juce::Rectangle<int> bounds);

/** Adds the confirm and cancel buttons to the panel, in that order, with their looks, symbols
    and tooltips.
*/
void addConfirmAndCancel (juce::Component& panel,
                          juce::ToggleButton& confirm,
                          LAFs::ButtonLAF& confirmLaf,
                          juce::ToggleButton& cancel,
                          LAFs::ButtonLAF& cancelLaf);

/** Places a button at fractions of the panel and sizes its look-and-feel's drawing box. */
void placeButton (juce::ToggleButton&, LAFs::ButtonLAF&, juce::Rectangle<int> panel, float x, float y, float w, float h);
} // namespace InlinePanelLook
