#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset list of the browser: a framework list box that hands every key to its owner and
    draws its own dark background and frame.
*/
class MListBox : public juce::ListBox
{
public:
    MListBox (const juce::String& name, juce::ListBoxModel* listModel = nullptr);
    ~MListBox() override;

    /** Receives every key pressed while the list has focus; the list's own keys never run. */
    std::function<bool (const juce::KeyPress&)> keyCallback;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Passes the key to keyCallback and reports it as handled, with or without a callback. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MListBox)
};
