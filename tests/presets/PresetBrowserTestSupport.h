#pragma once

#include "helpers/ProcessorTest.h"
#include "presets/MPresetManager.h"

#include <vector>

namespace PresetBrowserTest
{
/** Runs the message loop (timers, repaints, asynchronous calls) for a while. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; true when it held. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Sends keys to the window's focused component as the window system would. */
void pressKey (juce::Component& window, const juce::KeyPress& key);
void typeText (juce::Component& window, const juce::String& text);

/** Records every alert window shown while it lives and closes them all. */
class AlertRecorder
{
public:
    struct Alert
    {
        juce::String title, message;
    };

    AlertRecorder();
    ~AlertRecorder();

    /** Closes the alerts that are open. */
    void dismissAll();

    std::vector<Alert> alerts;

private:
    struct Recording;
    std::unique_ptr<Recording> look;
    juce::LookAndFeel* previous = nullptr;
};

/** The point at the centre of a child, in its top-level window's coordinates. */
juce::Point<float> centreOf (juce::Component& child);

/** Watches folders outside the preset folder (the home folder, the one above it and the working
    folder) for entries whose names contain a text, and removes what appeared when it goes.
*/
class StrayWatch
{
public:
    StrayWatch (const juce::File& home, const juce::String& nameFragment);
    ~StrayWatch();

    /** Full paths of the watched entries that were not there at the start, one a line. */
    juce::String appeared() const;

private:
    juce::StringArray matchingEntries() const;

    juce::Array<juce::File> folders;
    juce::String fragment;
    juce::StringArray before;
};
} // namespace PresetBrowserTest

/** A processor with its preset manager sized as the editor lays it out, in a fresh documents
    folder whose preset root holds the Default preset the processor made.
*/
class PresetManagerTest : public ProcessorTest
{
protected:
    PresetManagerTest();
    ~PresetManagerTest() override;

    void makeManager();

    /** A preset file of the processor's current state with the given parameter set first. */
    juce::File savePreset (const juce::String& relativePath, const juce::String& parameterId = {}, float value = 0.0f);

    juce::File root() const { return home.presetRoot(); }
    static juce::MemoryBlock contentOf (const juce::File&);
    juce::String storedName();

    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<MPresetManager> manager;
};
