#include "engine/PresetStore.h"

#include "engine/StateBlock.h"
#include "platform/AtomicFile.h"
#include "platform/CommonDocuments.h"
#include "platform/FileAttributes.h"
#include "platform/RegularFileReader.h"
#include "plugin/Identifiers.h"

namespace
{
const juce::String defaultPresetName { "Default" };
constexpr double defaultPresetWidth = 285.0;
constexpr double defaultPresetHeight = 552.0;

juce::String presetWildcard() { return "*" + StateIds::presetExtension; }
} // namespace

PresetStore::PresetStore()
    : presetFolder (presetFolderIn (CommonDocuments::folder()))
{
}

juce::File PresetStore::presetFolderIn (const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile ("Veltrona/" + StateIds::productName + "/Presets");
}

void PresetStore::connect (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& lock)
{
    valueTreeState = &state;
    stateLock = &lock;
}

bool PresetStore::isDefaultPreset (const juce::File& file)
{
    return file.getFileName().equalsIgnoreCase (defaultPresetName + StateIds::presetExtension);
}

bool PresetStore::hasPresetExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.length() > StateIds::presetExtension.length() && name.endsWith (StateIds::presetExtension);
}

juce::Array<juce::File> PresetStore::listRootPresets() const
{
    // files only, hidden ones included: findPresetFiles removes those itself. The framework's
    // wildcard ignores letter case here, the extension must not.
    auto presets = presetFolder.findChildFiles (juce::File::findFiles, false, presetWildcard());
    presets.removeIf ([] (const juce::File& file)
                      { return ! hasPresetExtension (file); });
    return presets;
}

void PresetStore::refreshPresetList (juce::AudioProcessor& processor)
{
    const auto presets = ensureDefaultPreset (listRootPresets());
    auto rewritten = false;

    for (const auto& file : presets)
    {
        if (! isDefaultPreset (file))
            continue;

        juce::MemoryBlock block;

        // a pipe or a device in the Default's place is refused, never waited on or read for ever
        if (! RegularFileReader::read (file, block))
            continue;

        // An empty Default (what an interrupted first write used to leave) would leave every new
        // instance without one: it is written again, once, as a first instance writes it. Only
        // a plain file is replaced, never what a link points at; a damaged one is kept as it
        // is, for whoever wants to mend it.
        if (block.isEmpty() && ! rewritten && isConnected() && FileAttributes::kindOf (file) == FileAttributes::Kind::file)
        {
            block = writeFreshDefault (file);
            rewritten = true;
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
}

juce::Array<juce::File> PresetStore::ensureDefaultPreset (juce::Array<juce::File> presets)
{
    for (const auto& file : presets)
        if (isDefaultPreset (file))
            return presets;

    if (! isConnected())
        return presets;

    const auto file = presetFolder.getChildFile (defaultPresetName + StateIds::presetExtension);

    // the folder only: the file comes into being whole, in the one atomic write
    presetFolder.createDirectory();
    writeFreshDefault (file);

    presets.add (file);
    return presets;
}

juce::MemoryBlock PresetStore::writeFreshDefault (const juce::File& file)
{
    juce::ValueTree state;

    {
        // a host may be saving the state on another thread
        const juce::ScopedLock lock (*stateLock);
        appendDefaultPresetEntries();
        state = valueTreeState->copyState();
    }

    auto block = StateBlock::fromTree (state);
    AtomicFile::replace (file, block);
    return block;
}

void PresetStore::appendDefaultPresetEntries()
{
    auto state = valueTreeState->state;

    const auto appendEntry = [&] (const juce::String& key, const juce::var& value)
    {
        juce::ValueTree entry (StateIds::settingsGroup);
        entry.setProperty ("id", key, nullptr);
        entry.setProperty ("value", value, nullptr);
        state.appendChild (entry, nullptr);
    };

    appendEntry (StateIds::presetName, defaultPresetName);
    appendEntry (StateIds::width, defaultPresetWidth);
    appendEntry (StateIds::height, defaultPresetHeight);
}

juce::Array<juce::File> PresetStore::findPresetFiles (juce::Array<juce::File> files) const
{
    for (const auto& file : listRootPresets())
        if (FileAttributes::isHidden (file))
            file.deleteFile();

    files.addArray (listRootPresets());
    return files;
}
