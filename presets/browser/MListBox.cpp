#include "presets/browser/MListBox.h"

MListBox::MListBox (const juce::String& name, juce::ListBoxModel* listModel)
    : juce::ListBox (name, listModel)
{
}

MListBox::~MListBox()
{
    keyCallback = nullptr;
}

void MListBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.fillAll (juce::Colours::darkgrey.withAlpha (0.3f));
}

void MListBox::paintOverChildren (juce::Graphics& g)
{
    // the right edge lies outside, so the list joins the tree without a line between them
    g.setColour (juce::Colours::lightgrey.withAlpha (0.5f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 1.1f * (float) getWidth(), (float) getHeight()), 1.0f);
}

bool MListBox::keyPressed (const juce::KeyPress& key)
{
    if (keyCallback)
        keyCallback (key);

    return true;
}
