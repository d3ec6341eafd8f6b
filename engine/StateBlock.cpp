#include "engine/StateBlock.h"

#include "plugin/Identifiers.h"

#include <cstring>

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

bool isEntityAt (juce::String::CharPointerType p)
{
    for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), (int) std::strlen (named)) == 0)
            return true;

    if (*p != '#')
        return false;

    ++p;
    const auto hex = (*p == 'x' || *p == 'X');

    if (hex)
        ++p;

    int digits = 0;

    for (; *p != ';'; ++p, ++digits)
        if (*p == 0 || (hex ? juce::CharacterFunctions::getHexDigitValue (*p) < 0 : ! juce::CharacterFunctions::isDigit (*p)))
            return false;

    return digits > 0 && digits <= (hex ? 8 : 12);
}

// The framework's parser reads past the end of its text on some malformed character
// references ("&#x" at the very end) and expands entities from a document type
// declaration. Neither ever appears in a block written here, so a text that holds one is
// refused before it reaches the parser.
bool isSafeToParse (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '&' && ! isEntityAt (p + 1))
            return false;

    return true;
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

    if (! isSafeToParse (text))
        return {};

    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! closesItsRoot (text, *xml))
        return {};

    return xml;
}

void StateBlock::dropNonFiniteParameterValues (juce::XmlElement& state)
{
    for (auto* parameter : state.getChildWithTagNameIterator ("PARAM"))
        if (parameter->hasAttribute ("value") && ! std::isfinite ((float) parameter->getDoubleAttribute ("value")))
            parameter->removeAttribute ("value");
}

bool StateBlock::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (StateIds::stateType);
}
