#include "engine/StateBlock.h"

#include "plugin/Identifiers.h"

#include <string_view>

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

// ASCII letters only: the prefixes compared here are markup, and UTF-8 never puts ASCII bytes
// inside a multi-byte character
bool startsWithIgnoringCase (std::string_view text, std::string_view lowerCasePrefix)
{
    if (text.size() < lowerCasePrefix.size())
        return false;

    for (size_t i = 0; i < lowerCasePrefix.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? (char) (text[i] - 'A' + 'a') : text[i]) != lowerCasePrefix[i])
            return false;

    return true;
}

bool containsIgnoringCase (std::string_view text, std::string_view lowerCaseMarker)
{
    for (size_t i = text.find ('<'); i != std::string_view::npos; i = text.find ('<', i + 1))
        if (startsWithIgnoringCase (text.substr (i), lowerCaseMarker))
            return true;

    return false;
}

bool isEntityAt (std::string_view rest)
{
    for (const std::string_view named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase (rest, named))
            return true;

    if (rest.empty() || rest.front() != '#')
        return false;

    rest.remove_prefix (1);
    const auto hex = ! rest.empty() && (rest.front() == 'x' || rest.front() == 'X');

    if (hex)
        rest.remove_prefix (1);

    const auto end = rest.find (';');

    if (end == std::string_view::npos || end == 0 || end > (hex ? 8u : 12u))
        return false;

    for (const auto c : rest.substr (0, end))
        if (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) < 0 : ! (c >= '0' && c <= '9'))
            return false;

    return true;
}

// Strict UTF-8: the framework's text classes step over a malformed sequence by its lead byte
// alone and can run past the end of the text.
bool isValidUtf8 (std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = (unsigned char) bytes[i];
        const auto extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1
                                         : (lead >> 4) == 0xe   ? 2
                                         : (lead >> 3) == 0x1e  ? 3
                                                                : -1;

        if (extra < 0 || i + (size_t) extra >= bytes.size())
            return false;

        for (int k = 1; k <= extra; ++k)
            if (((unsigned char) bytes[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}

// The framework's parser reads past the end of its text on some malformed character
// references ("&#x" at the very end) and expands entities from a document type
// declaration. Neither ever appears in a block written here, so a text that holds one is
// refused before it reaches the parser.
bool isSafeToParse (std::string_view text)
{
    if (! isValidUtf8 (text))
        return false;

    if (containsIgnoringCase (text, "<!doctype") || containsIgnoringCase (text, "<!entity"))
        return false;

    for (size_t i = text.find ('&'); i != std::string_view::npos; i = text.find ('&', i + 1))
        if (! isEntityAt (text.substr (i + 1)))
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

    std::string_view raw (bytes + headerSize, (size_t) juce::jmin (sizeInBytes - headerSize, length));
    raw = raw.substr (0, raw.find ('\0')); // the text ends at the terminating zero

    if (! isSafeToParse (raw))
        return {};

    const auto text = juce::String::fromUTF8 (raw.data(), (int) raw.size());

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
