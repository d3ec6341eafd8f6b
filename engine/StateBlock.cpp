#include "engine/StateBlock.h"

#include "plugin/Identifiers.h"

juce::MemoryBlock StateBlock::fromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock StateBlock::fromTree (const juce::ValueTree& tree)
{
    if (const auto xml = tree.createXml())
        return fromXml (*xml);

    return {};
}

namespace
{
// The framework's parser accepts some truncated documents (a block cut inside an element's
// attributes gives a partial tree). A block that was cut short must not replace a state, so
// the text has to end by closing its root element.
bool closesItsRoot (const juce::String& text, const juce::XmlElement& root)
{
    const auto end = text.trimEnd();

    if (end.endsWith ("</" + root.getTagName() + ">"))
        return true;

    return root.getNumChildElements() == 0 && end.endsWith ("/>");
}
} // namespace

std::unique_ptr<juce::XmlElement> StateBlock::toXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (bytes + headerSize, juce::jmin (sizeInBytes - headerSize, length));
    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! closesItsRoot (text, *xml))
        return {};

    return xml;
}

bool StateBlock::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (StateIds::stateType);
}
