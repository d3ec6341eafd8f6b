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

std::unique_ptr<juce::XmlElement> StateBlock::toXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

bool StateBlock::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (StateIds::stateType);
}
