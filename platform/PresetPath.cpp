/*
 * Translates between preset files and stored names by swapping separators and removing or adding
 * the extension; only the way back to a file checks the name.
 */
#include "platform/PresetPath.h"

#include "plugin/Identifiers.h"

juce::String PresetPath::toNativeSeparators (const juce::String& storedName)
{
    return storedName.replaceCharacter ('\\', juce::File::getSeparatorChar());
}

juce::String PresetPath::toStoredSeparators (const juce::String& nativeRelativePath)
{
    return nativeRelativePath.replaceCharacter (juce::File::getSeparatorChar(), '\\');
}

juce::String PresetPath::toStoredName (const juce::File& root, const juce::File& presetFile)
{
    const auto relative = presetFile.withFileExtension ({}).getRelativePathFrom (root);
    return toStoredSeparators (relative);
}

juce::File PresetPath::toPresetFile (const juce::File& root, const juce::String& storedName)
{
    const auto native = toNativeSeparators (storedName);

    if (native.isEmpty() || juce::File::isAbsolutePath (native) || native.startsWithChar ('~'))
        return {};

    // Appended rather than substituted, so a dot in the name survives: "Kick 1.5" becomes "Kick
    // 1.5.MarvoltPreset".
    const auto file = root.getChildFile (native + StateIds::presetExtension);

    // Catches names that climb, such as "..\Other", once the path is resolved.
    if (! file.isAChildOf (root))
        return {};

    return file;
}
