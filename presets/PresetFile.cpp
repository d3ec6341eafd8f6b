/*
 * Passes preset reads and writes straight to the platform layer; the temporary name given out here
 * is the one AtomicFile itself builds.
 */
#include "presets/PresetFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileReader.h"

bool PresetFile::write (const juce::File& target, const juce::MemoryBlock& data)
{
    return AtomicFile::replace (target, data);
}

juce::File PresetFile::temporaryFileFor (const juce::File& target)
{
    return AtomicFile::temporaryFileFor (target);
}

juce::MemoryBlock PresetFile::read (const juce::File& file)
{
    return RegularFileReader::read (file);
}
