#pragma once

#include <juce_core/juce_core.h>

/** Stores the default editor size in the Default preset, which every new instance loads, and
    leaves every other preset alone. The file is replaced in one step: a failed write leaves the
    old preset whole.
*/
class DefaultPresetSize
{
public:
    /** Writes the size into each file of the list that is the Default preset (its name is
        "Default.MarvoltPreset" ignoring letter case) and holds a valid state block. Files that
        are not, and Default presets whose block is not valid, keep their bytes.
    */
    static void save (const juce::Array<juce::File>& presetFiles, float width, float height);

    /** The size entries of one parsed state: changed where they exist, added where they do
        not. A root that is not a state tree stays as it is; false then.
    */
    static bool writeSize (juce::XmlElement& state, float width, float height);

    /** A size as the framework writes a double without fixed decimals: 570 as "570". */
    static juce::String sizeText (float value);
};
