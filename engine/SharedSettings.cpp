#include "engine/SharedSettings.h"

#include "engine/StateBlock.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFileReader.h"
#include "platform/StaleTemporaries.h"
#include "plugin/Identifiers.h"

namespace
{
// Entries are compared by their first attribute and read from their second, whatever
// those attributes are called: files written here always have "id" then "value".
juce::String firstAttributeValue (const juce::XmlElement& entry)
{
    return entry.getNumAttributes() > 0 ? entry.getAttributeValue (0) : juce::String();
}

juce::String secondAttributeValue (const juce::XmlElement& entry)
{
    return entry.getNumAttributes() > 1 ? entry.getAttributeValue (1) : juce::String();
}
} // namespace

SharedSettings::SharedSettings (PresetStore& presetStore)
    : store (presetStore)
{
}

juce::var SharedSettings::readEntry (const juce::MemoryBlock& fileContent, const juce::String& id, const juce::String& type)
{
    // Empty content gives the integer -1, while content that does not decode gives the
    // missing-entry value below, so callers can tell the two apart.
    if (fileContent.isEmpty())
        return -1;

    const auto xml = StateBlock::decode (fileContent);

    if (xml == nullptr || ! StateBlock::isStateRoot (*xml))
        return StateIds::missingDefaultEntry;

    // Tags match in any letter case but ids match exactly; with duplicate entries the first one
    // wins.
    for (const auto* entry : xml->getChildIterator())
        if (entry->getTagName().equalsIgnoreCase (type) && firstAttributeValue (*entry) == id)
            return secondAttributeValue (*entry);

    return StateIds::missingDefaultEntry;
}

juce::var SharedSettings::read (const juce::String& id, const juce::String& type)
{
    const auto presets = store.ensureDefaultPreset (store.findPresetFiles ({}));

    if (presets.isEmpty())
        return -1;

    juce::MemoryBlock content;

    if (! RegularFileReader::read (presets.getFirst(), content))
        return -1;

    return readEntry (content, id, type);
}

bool SharedSettings::writeEntry (juce::XmlElement& state, const juce::var& value, const juce::String& id, const juce::String& type)
{
    if (! StateBlock::isStateRoot (state))
        return false;

    auto hasEntryOfType = false;
    auto hasEntryWithId = false;

    for (const auto* entry : state.getChildIterator())
    {
        if (entry->getTagName().equalsIgnoreCase (type))
        {
            hasEntryOfType = true;
            hasEntryWithId = hasEntryWithId || firstAttributeValue (*entry) == id;
        }
    }

    // Nothing has been changed yet at this point, so a refused state stays as it was.
    if (! hasEntryOfType)
        return false;

    // With entries "a" and "b" of the type and id "c", both flags differ: a new entry is appended,
    // and the loop below fills it.
    if (! hasEntryWithId)
    {
        auto* entry = state.createNewChildElement (type);
        // The id must be set before the value, because entries are found by their first attribute.
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", juce::String());
    }

    // Duplicates of the id all receive the value, so whichever a reader meets first is current.
    for (auto* entry : state.getChildIterator())
        if (entry->getTagName().equalsIgnoreCase (type) && firstAttributeValue (*entry) == id)
            entry->setAttribute ("value", value.toString());

    return true;
}

void SharedSettings::write (const juce::var& value, const juce::String& id, const juce::String& type)
{
    StaleTemporaries::removeFrom (store.getPresetFolder());

    // AtomicFile keeps what the user set up: a linked preset is written through its link, a
    // file keeps its mode, and a write-protected one is left as it is
    for (const auto& file : store.findPresetFiles ({}))
    {
        juce::MemoryBlock content;

        // anything but a regular file is left alone: it is neither read nor replaced
        if (! RegularFileReader::read (file, content))
            continue;

        auto xml = StateBlock::decode (content);

        if (xml == nullptr)
            continue;

        // A valid state that takes no entry is written back unchanged, as it was read.
        writeEntry (*xml, value, id, type);

        const auto block = StateBlock::fromXml (*xml);
        AtomicFile::replace (file, block);
    }
}
