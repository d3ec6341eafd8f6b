#pragma once

#include "engine/PresetStore.h"

/** Settings that every instance on the machine shares (label visibility, global theme option).
    They live as entries in the preset files directly in the preset folder: a write updates every
    such file, a read takes the first. Message thread only; blocking file I/O.
*/
class SharedSettings
{
public:
    explicit SharedSettings (PresetStore& store);

    /** The value of the entry in the first top-level preset file, as text; the integer -1 when that
        file is missing or empty, "InvalidTree" when it holds no state or no such entry. May create
        the Default preset.
    */
    juce::var read (const juce::String& id, const juce::String& type);

    /** Writes the entry into every top-level preset file that holds a state with at least one
        entry of the type. Other files are left untouched. Never creates the Default preset.
    */
    void write (const juce::var& value, const juce::String& id, const juce::String& type);

    //==============================================================================
    /** The entry's value in the bytes of one preset file; the rules of read. */
    static juce::var readEntry (const juce::MemoryBlock& fileContent, const juce::String& id, const juce::String& type);

    /** The entry written into one parsed state; false when the state is not one this writes into. */
    static bool writeEntry (juce::XmlElement& state, const juce::var& value, const juce::String& id, const juce::String& type);

private:
    PresetStore& store;
};
