#include "engine/StateBlock.h"

#include "engine/StateTextGate.h"
#include "plugin/Identifiers.h"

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

    return xml;
}

std::unique_ptr<juce::XmlElement> StateBlock::decode (const juce::MemoryBlock& block)
{
    return decode (block.getData(), (int) juce::jmin (block.getSize(), (size_t) std::numeric_limits<int>::max()));
}

void StateBlock::dropNonFiniteParameterValues (juce::XmlElement& state, const juce::StringArray& parameterIds)
{
    const auto namesAParameter = [&] (const juce::XmlElement& child)
    {
        for (int i = 0; i < child.getNumAttributes(); ++i)
            if (child.getAttributeName (i) == "id" && parameterIds.contains (child.getAttributeValue (i)))
                return true;

        return false;
    };

    const auto isFinite = [] (const juce::String& text)
    { return std::isfinite ((float) text.getDoubleValue()); };

    for (auto* child : state.getChildIterator())
    {
        if (! namesAParameter (*child))
            continue;

        // The framework reads the first "value"; the others surface when it is removed.
        juce::StringArray values;

        for (int i = 0; i < child->getNumAttributes(); ++i)
            if (child->getAttributeName (i) == "value")
                values.add (child->getAttributeValue (i));

        if (std::all_of (values.begin(), values.end(), isFinite))
            continue;

        while (child->hasAttribute ("value"))
            child->removeAttribute ("value");

        if (isFinite (values[0]))
            child->setAttribute ("value", values[0]);
    }
}

bool StateBlock::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (StateIds::stateType);
}
