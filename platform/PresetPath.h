#pragma once

#include <juce_core/juce_core.h>

/** Converts between stored preset names and files. A stored name is a path relative to the
    preset folder with backslash separators and without the extension ("Drums\\Snare"); state
    blocks and preset files carry it in that form on every platform.
*/
class PresetPath
{
public:
    /** The stored form of a preset file below the root: "Drums\\Snare" for Drums/Snare.MarvoltPreset. */
    static juce::String toStoredName (const juce::File& root, const juce::File& presetFile);

    /** The preset file that a stored name points at, or an invalid File when the name is empty,
        absolute, or would lead outside the root (a stored name comes from files anyone can edit).
    */
    static juce::File toPresetFile (const juce::File& root, const juce::String& storedName);

    /** Backslashes to the native separator. */
    static juce::String toNativeSeparators (const juce::String& storedName);

    /** Native separators to backslashes. */
    static juce::String toStoredSeparators (const juce::String& nativeRelativePath);
};
