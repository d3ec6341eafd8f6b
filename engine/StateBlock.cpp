#include "engine/StateBlock.h"

#include "engine/StateTextGate.h"
#include "plugin/Identifiers.h"

#include <set>
#include <string_view>

namespace
{
bool holdsText (const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;

    return false;
}

void removeText (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeText (*child);
}

// Of two attributes with the same name, readers take the first, but the state tree writes the
// last back: only the first is kept, so that a saved block holds what was loaded.
void keepFirstOfEachAttribute (juce::XmlElement& element)
{
    std::set<juce::String> names;
    std::vector<std::pair<juce::String, juce::String>> kept;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (names.insert (element.getAttributeName (i)).second)
            kept.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));

    if ((int) kept.size() < element.getNumAttributes())
    {
        element.removeAllAttributes();

        for (const auto& [name, value] : kept)
            element.setAttribute (name, value);
    }

    for (auto* child : element.getChildIterator())
        keepFirstOfEachAttribute (*child);
}
} // namespace

juce::MemoryBlock StateBlock::fromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;

    // Text inside a state is read by nothing, and the framework's single-line writer crashes on
    // text before an element, which an appended entry can create: text is never written.
    if (holdsText (xml))
    {
        juce::XmlElement withoutText (xml);
        removeText (withoutText);
        juce::AudioProcessor::copyXmlToBinary (withoutText, block);
    }
    else
    {
        juce::AudioProcessor::copyXmlToBinary (xml, block);
    }

    return block;
}

juce::MemoryBlock StateBlock::fromTree (const juce::ValueTree& tree)
{
    if (const auto xml = tree.createXml())
        return fromXml (*xml);

    return {};
}

std::unique_ptr<juce::XmlElement> StateBlock::decode (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    std::string_view text (bytes + headerSize, (size_t) juce::jmin (sizeInBytes - headerSize, length));
    text = text.substr (0, text.find ('\0')); // the text ends at the terminating zero

    if (! StateTextGate::admitsText (text))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (xml == nullptr || ! StateTextGate::admitsNumbers (*xml))
        return {};

    keepFirstOfEachAttribute (*xml);
    return xml;
}

std::unique_ptr<juce::XmlElement> StateBlock::decode (const juce::MemoryBlock& block)
{
    return decode (block.getData(), (int) juce::jmin (block.getSize(), (size_t) std::numeric_limits<int>::max()));
}

void StateBlock::dropNonFiniteParameterValues (juce::XmlElement& state, const juce::StringArray& parameterIds)
{
    for (auto* child : state.getChildIterator())
    {
        // decode leaves one attribute of each name: the id that binds, the value that is read
        if (! parameterIds.contains (child->getStringAttribute ("id")) || ! child->hasAttribute ("value"))
            continue;

        if (! std::isfinite ((float) child->getStringAttribute ("value").getDoubleValue()))
            child->removeAttribute ("value");
    }
}

bool StateBlock::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (StateIds::stateType);
}
