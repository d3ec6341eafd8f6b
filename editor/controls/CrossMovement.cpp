#include "editor/controls/CrossMovement.h"

CrossMovement::CrossMovement (juce::Slider* inputKnob, juce::Slider* outputKnob)
    : inputSlider (inputKnob)
    , outputSlider (outputKnob)
{
    outputSlider->addListener (this);
    inputSlider->addListener (this);

    // Nested children too: a press on a knob's value label must count as a press on the knob.
    inputSlider->addMouseListener (this, true);
    outputSlider->addMouseListener (this, true);
    addMouseListener (this, true);
}

CrossMovement::~CrossMovement()
{
    stopTimer (followTimer);
    inputSlider->removeMouseListener (this);
    outputSlider->removeMouseListener (this);
    inputSlider->removeListener (this);
    outputSlider->removeListener (this);
}

void CrossMovement::mouseDown (const juce::MouseEvent& event)
{
    beginLinkedDrag (event);
}

void CrossMovement::mouseUp (const juce::MouseEvent&)
{
    stopTimer (followTimer);
    dragSourceName = "empty";
    dragging = false;
}

void CrossMovement::timerCallback (int timerID)
{
    if (timerID == followTimer)
        followInput();
}

void CrossMovement::beginLinkedDrag (const juce::MouseEvent& event)
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;

    if (! modifiers.isShiftDown() || modifiers.isCtrlDown())
        return;

    dragSourceName = event.eventComponent != nullptr ? event.eventComponent->getName() : juce::String();
    dragging = true;
    startTimer (followTimer, followIntervalMs);

    lastInputValue = inputSlider->getValue();
    lastOutputValue = outputSlider->getValue();
}

bool CrossMovement::followInput()
{
    const auto inputValue = inputSlider->getValue();

    // A press on OUT starts the timer too, but the link only ever runs from IN to OUT.
    if (! dragging || ! dragSourceName.equalsIgnoreCase (inputSlider->getName()) || inputValue == lastInputValue)
        return false;

    outputSlider->setValue (lastOutputValue - (inputValue - lastInputValue), juce::sendNotificationAsync);

    // OUT's range may have clipped the move; the clipped part is deliberately not carried over.
    lastInputValue = inputValue;
    lastOutputValue = outputSlider->getValue();
    return true;
}
