/*
 * Rewrites the editor size inside Default presets: each such file is read, parsed to XML, given
 * its width and height entries and written back from that same XML. A file that fails the name
 * check, the parse or the root check is skipped before the write.
 */
#include "editor/DefaultPresetSize.h"

#include "engine/PresetStore.h"
#include "engine/StateBlock.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"

juce::String DefaultPresetSize::sizeText (float value)
{
    return juce::String ((double) value);
}

bool DefaultPresetSize::writeSize (juce::XmlElement& state, float width, float height)
{
    if (! state.getTagName().equalsIgnoreCase (StateIds::stateType))
        return false;

    auto isEntry = [] (const juce::XmlElement& child)
    { return child.getTagName().equalsIgnoreCase (StateIds::settingsGroup); };
    // An entry is told by the value of its first attribute, whatever that attribute is called. New
    // entries below therefore set "id" before "value".
    auto firstAttribute = [] (const juce::XmlElement& child)
    { return child.getNumAttributes() > 0 ? child.getAttributeValue (0) : juce::String(); };

    auto hasEntry = false;

    for (const auto* child : state.getChildIterator())
        hasEntry = hasEntry || isEntry (*child);

    if (! hasEntry)
        state.createNewChildElement (StateIds::settingsGroup);

    auto foundWidth = false;
    auto foundHeight = false;

    for (auto* child : state.getChildIterator())
    {
        if (! isEntry (*child))
            continue;

        // The loop runs on after a match, so duplicate entries for one size all receive the same
        // value.
        if (firstAttribute (*child) == StateIds::width)
        {
            child->setAttribute ("value", sizeText (width));
            foundWidth = true;
        }
        else if (firstAttribute (*child) == StateIds::height)
        {
            child->setAttribute ("value", sizeText (height));
            foundHeight = true;
        }
    }

    // Missing entries are appended only after the walk over the children has ended. A state that
    // holds a width but no height keeps its width entry and gains one for the height.
    for (const auto& [found, id, value] : { std::make_tuple (foundWidth, StateIds::width, width), std::make_tuple (foundHeight, StateIds::height, height) })
    {
        if (found)
            continue;

        auto* entry = state.createNewChildElement (StateIds::settingsGroup);
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", sizeText (value));
    }

    return true;
}

void DefaultPresetSize::save (const juce::Array<juce::File>& presetFiles, float width, float height)
{
    // Each Default preset is rewritten from its own bytes. Where the file system tells letter
    // case apart there may be more than one, and none may take another's content.
    for (const auto& file : presetFiles)
    {
        if (! PresetStore::isDefaultPreset (file))
            continue;

        const auto content = PresetFile::read (file);
        auto xml = StateBlock::toXml (content.getData(), (int) content.getSize());

        if (xml == nullptr)
            continue;

        // a state under another root would only be written back unchanged
        if (! writeSize (*xml, width, height))
            continue;

        PresetFile::write (file, StateBlock::fromXml (*xml));
    }
}
