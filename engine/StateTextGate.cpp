#include "engine/StateTextGate.h"

#include "plugin/Identifiers.h"

#include <cstdint>

// What is refused, and why. Each case is a form that our writer never produces and that the
// framework's parser (juce::XmlDocument), its conversion to a state tree or its writer mishandles:
//
// - Malformed UTF-8, overlong forms (C0 B2 for '2'), surrogates and code points above U+10FFFF:
//   the framework's text classes step over a malformed sequence by its lead byte alone and can
//   run past the end of the text, and an overlong name is written back cut short, so the state
//   saved afterwards no longer loads.
// - A processing instruction inside an element (<MRVT><?p?>x</MRVT>): the parser skips the
//   instruction, finds text, steps back before the instruction to read the text, and repeats
//   for ever. Instructions and comments before the root are skipped correctly and admitted.
// - Text before a child element (<MRVT>x<a><b/></a></MRVT>): it reads correctly, but the
//   single-line writer then writes the child in its multi-line form with no line-break text and
//   crashes. CDATA sections, entities and non-ASCII characters count as text here, since the
//   parser keeps them (whether a non-ASCII character is white space depends on the C library's
//   locale).
// - Document type declarations: the parser expands entities from them, even from other files.
// - Character references other than the five named ones and numeric ones of a valid code point:
//   the parser reads past the end of its text on "&#x" at the very end, turns "&#0;" into
//   nothing and larger numbers into characters that the writer cannot write back.
// - A block cut short, a root followed by anything but white space, a closing tag that does not
//   name its element, an attribute without a quoted value, markup inside a tag: the parser
//   returns a partial tree for some of them without an error, so a damaged file would replace a
//   whole state with part of one.
// - Names with other characters than ASCII letters, digits and _ : . - : the parser splits names
//   by the C library's idea of a letter, which depends on the host's locale.
// - Nesting deeper than maximumDepth: the parser, the tree conversion and the writer recurse once
//   per level, and a host's loading thread may have a small stack. A state has two levels.
// - More than maximumElements elements or maximumAttributes attributes on one element: the
//   tree's conversion to XML appends each child by walking the list of the children before it
//   and sets each attribute by walking the others, so a large block of tiny elements takes
//   quadratic time on the host's thread. A state has a few dozen elements of two attributes.
// - Numbers whose exponent or integer text overflows the framework's signed arithmetic
//   (value="1e99999999999", value="-2147483648" read as an integer): undefined behaviour. This is
//   checked on the parsed values, since character references can spell the digits, and not on
//   the preset name, which is the user's text and never read as a number.

namespace
{
constexpr bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr bool isNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.' || c == '-';
}

constexpr bool isDigit (char c) { return c >= '0' && c <= '9'; }

constexpr int hexValue (char c)
{
    return isDigit (c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                               : (c >= 'A' && c <= 'F')   ? c - 'A' + 10
                                                          : -1;
}

constexpr bool isValidCodePoint (std::uint64_t code)
{
    return code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
}

constexpr char lowerCase (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

bool startsWithIgnoringCase (std::string_view text, std::string_view lowerCasePrefix)
{
    if (text.size() < lowerCasePrefix.size())
        return false;

    for (size_t i = 0; i < lowerCasePrefix.size(); ++i)
        if (lowerCase (text[i]) != lowerCasePrefix[i])
            return false;

    return true;
}

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8 (std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = (unsigned char) bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const auto extra = (lead >= 0xc2 && lead <= 0xdf) ? 1u : (lead >= 0xe0 && lead <= 0xef) ? 2u
                                                             : (lead >= 0xf0 && lead <= 0xf4)   ? 3u
                                                                                                : 0u;

        if (extra == 0 || i + extra >= bytes.size())
            return false;

        for (size_t k = 1; k <= extra; ++k)
            if (((unsigned char) bytes[i + k] & 0xc0) != 0x80)
                return false;

        const auto second = (unsigned char) bytes[i + 1];

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0) || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90))
            return false;

        i += extra + 1;
    }

    return true;
}

/** Walks a document once, by the rules in the comment at the top. */
class DocumentScanner
{
public:
    explicit DocumentScanner (std::string_view documentText)
        : text (documentText)
    {
    }

    bool isAdmitted()
    {
        if (! skipProlog() || ! element (1))
            return false;

        skipSpace();
        return atEnd();
    }

private:
    bool atEnd() const { return position >= text.size(); }
    char current() const { return text[position]; }
    bool startsWith (std::string_view prefix) const { return text.substr (position).substr (0, prefix.size()) == prefix; }

    void skipSpace()
    {
        while (! atEnd() && isSpace (current()))
            ++position;
    }

    // the terminator is searched from `from` bytes on, as the parser does: "<!-->" is no comment
    bool skipPast (std::string_view terminator, size_t from)
    {
        const auto end = text.find (terminator, position + from);

        if (end == std::string_view::npos)
            return false;

        position = end + terminator.size();
        return true;
    }

    std::string_view name()
    {
        const auto start = position;

        while (! atEnd() && isNameCharacter (current()))
            ++position;

        return text.substr (start, position - start);
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return false;
            }
            else
            {
                return startsWith ("<");
            }
        }
    }

    bool element (int depth)
    {
        if (depth > StateTextGate::maximumDepth)
            return false;

        if (++elements > StateTextGate::maximumElements)
            return false;

        ++position; // '<'
        const auto tag = name();

        if (tag.empty())
            return false;

        for (int attributes = 0;; ++attributes)
        {
            if (attributes > StateTextGate::maximumAttributes)
                return false;

            skipSpace();

            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }

            if (startsWith (">"))
            {
                ++position;
                return content (tag, depth);
            }

            if (! attribute())
                return false;
        }
    }

    bool attribute()
    {
        if (name().empty())
            return false;

        skipSpace();

        if (atEnd() || current() != '=')
            return false;

        ++position;
        skipSpace();

        if (atEnd() || (current() != '"' && current() != '\''))
            return false;

        const auto quote = text[position++];

        while (! atEnd())
        {
            if (current() == quote)
            {
                ++position;
                return true;
            }

            if (current() != '&')
                ++position;
            else if (! reference())
                return false;
        }

        return false;
    }

    bool content (std::string_view tag, int depth)
    {
        auto hasText = false;

        while (! atEnd())
        {
            if (startsWith ("</"))
            {
                position += 2;

                if (name() != tag)
                    return false;

                skipSpace();

                if (atEnd() || current() != '>')
                    return false;

                ++position;
                return true;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;

                hasText = true;
            }
            else if (current() == '<')
            {
                // "<?" and any other "<!" have no name, so element() refuses them
                if (hasText || ! element (depth + 1))
                    return false;
            }
            else if (current() == '&')
            {
                if (! reference())
                    return false;

                hasText = true;
            }
            else
            {
                hasText = hasText || ! isSpace (current());
                ++position;
            }
        }

        return false;
    }

    bool reference()
    {
        const auto rest = text.substr (position + 1);

        for (const std::string_view named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (rest, named))
            {
                position += 1 + named.size();
                return true;
            }
        }

        if (rest.empty() || rest.front() != '#')
            return false;

        const auto hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        const auto digitsStart = hex ? 2u : 1u;
        const auto maximumDigits = hex ? 8u : 12u;
        std::uint64_t code = 0;
        auto i = digitsStart;

        for (; i < rest.size() && rest[i] != ';'; ++i)
        {
            const auto digit = hex ? hexValue (rest[i]) : (isDigit (rest[i]) ? rest[i] - '0' : -1);

            if (digit < 0 || i - digitsStart >= maximumDigits)
                return false;

            code = code * (hex ? 16u : 10u) + (std::uint64_t) digit;
        }

        if (i >= rest.size() || i == digitsStart || ! isValidCodePoint (code))
            return false;

        position += 1 + i + 1;
        return true;
    }

    std::string_view text;
    size_t position = 0;
    int elements = 0;
};

// The framework reads a number from the start of a text, after white space that the C
// library's locale defines (non-ASCII characters included, to be safe). A decimal exponent goes
// into an int, skipping leading zeros, plus the count of integer digits beyond its precision;
// an integer is read as unsigned digits that wrap, then negated as a signed number.
bool overflowsNumberParsing (std::string_view value)
{
    size_t i = 0;

    while (i < value.size() && (isSpace (value[i]) || (unsigned char) value[i] >= 0x80))
        ++i;

    const auto digitsFrom = [&] (size_t k)
    {
        while (k < value.size() && isDigit (value[k]))
            ++k;

        return k;
    };

    if (i < value.size() && value[i] == '-')
    {
        std::uint64_t wrapped = 0;

        for (auto k = i + 1; k < value.size() && isDigit (value[k]); ++k)
            wrapped = wrapped * 10u + (std::uint64_t) (value[k] - '0');

        if ((std::uint32_t) wrapped == 0x80000000u || wrapped == 0x8000000000000000u)
            return true;
    }

    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;

    const auto integerEnd = digitsFrom (i);

    if (integerEnd - i > 100000000)
        return true;

    i = integerEnd;

    if (i < value.size() && value[i] == '.')
        i = digitsFrom (i + 1);

    if (i >= value.size() || (value[i] != 'e' && value[i] != 'E'))
        return false;

    ++i;

    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;

    while (i < value.size() && value[i] == '0')
        ++i;

    return digitsFrom (i) - i > 9;
}
} // namespace

bool StateTextGate::admitsText (std::string_view text)
{
    return isStrictUtf8 (text) && DocumentScanner (text).isAdmitted();
}

bool StateTextGate::admitsNumbers (const juce::XmlElement& element)
{
    // the preset name is typed by the user and never read as a number
    const auto isText = element.getStringAttribute ("id").equalsIgnoreCase (StateIds::presetName);

    for (int i = isText ? element.getNumAttributes() : 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);
        const std::string_view utf8 (value.toRawUTF8(), value.getNumBytesAsUTF8());

        if (overflowsNumberParsing (utf8))
            return false;
    }

    for (const auto* child : element.getChildIterator())
        if (! admitsNumbers (*child))
            return false;

    return true;
}
