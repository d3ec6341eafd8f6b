#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The engine's contact with the preset folder: where presets live, the Default preset that
    every instance starts from, and the list of preset files at the top of the folder.
    Message thread only; every function does blocking file I/O.
*/
class PresetStore
{
public:
    //==============================================================================
    /** Computes the preset root; the store stays unconnected until connect is called. */
    PresetStore();

    /** Gives the store the state tree from which a new Default preset is built, and the lock
        that every change of that tree holds.
    */
    void connect (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& lock);

    bool isConnected() const noexcept { return valueTreeState != nullptr; }

    //==============================================================================
    /** The preset root: Veltrona/Marvolt/Presets inside the documents folder. */
    const juce::File& getPresetFolder() const noexcept { return presetFolder; }

    /** The preset root under a given documents folder. */
    static juce::File presetFolderIn (const juce::File& documentsFolder);

    /** True when a file's name ends in the preset extension, letter case counting: the only
        files taken for presets, so that the name a preset is stored under finds it again.
    */
    static bool hasPresetExtension (const juce::File& file);

    /** True when a file's name is the Default preset's, ignoring letter case. */
    static bool isDefaultPreset (const juce::File& file);

    //==============================================================================
    /** Makes sure the Default preset exists and loads it into the processor; an empty Default
        that is a plain file is written again first.
    */
    void refreshPresetList (juce::AudioProcessor& processor);

    /** Returns the list unchanged when it holds the Default preset; otherwise creates the
        Default preset from the live state (when connected) and returns the list with it appended.
    */
    juce::Array<juce::File> ensureDefaultPreset (juce::Array<juce::File> presets);

    /** Deletes hidden preset files from the root, then returns files with the root's preset
        files appended.
    */
    juce::Array<juce::File> findPresetFiles (juce::Array<juce::File> files) const;

private:
    juce::Array<juce::File> listRootPresets() const;
    /** Writes the Default preset from the live state with its three entries appended; the
        block written.
    */
    juce::MemoryBlock writeFreshDefault (const juce::File& file);
    void appendDefaultPresetEntries();

    juce::File presetFolder;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::CriticalSection* stateLock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
