#include "presets/UnicodeNames.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace
{
constexpr juce::juce_wchar brailleBlank = 0x2800;

juce::String toNormalFormC (const juce::String& text)
{
    auto error = U_ZERO_ERROR;
    const auto* normaliser = unorm2_getNFCInstance (&error);

    if (U_FAILURE (error) || text.isEmpty())
        return text;

    const auto utf16 = text.toUTF16();
    const auto length = (int32_t) utf16.length();
    const auto* source = reinterpret_cast<const UChar*> (utf16.getAddress());

    // composition never lengthens a text much; the first call reports a larger need
    std::vector<UChar> result ((size_t) length * 3 + 1);
    auto written = unorm2_normalize (normaliser, source, length, result.data(), (int32_t) result.size(), &error);

    if (error == U_BUFFER_OVERFLOW_ERROR)
    {
        error = U_ZERO_ERROR;
        result.resize ((size_t) written + 1);
        written = unorm2_normalize (normaliser, source, length, result.data(), (int32_t) result.size(), &error);
    }

    if (U_FAILURE (error))
        return text;

    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (result.data())), (size_t) written);
}

juce::String withSimpleCaseFolding (const juce::String& text)
{
    juce::String folded;
    folded.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
        folded << juce::String::charToString ((juce::juce_wchar) u_foldCase ((UChar32) c, U_FOLD_CASE_DEFAULT));

    return folded;
}

bool isInvisible (juce::juce_wchar c)
{
    const auto point = (UChar32) c;
    return u_isUWhiteSpace (point) || u_hasBinaryProperty (point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == brailleBlank;
}
} // namespace

juce::String UnicodeNames::comparisonKey (const juce::String& name)
{
    // folding can undo a composition ("Å" as the Angstrom sign), so the result is composed again
    return toNormalFormC (withSimpleCaseFolding (toNormalFormC (name)));
}

bool UnicodeNames::areSameName (const juce::String& a, const juce::String& b)
{
    return a == b || comparisonKey (a) == comparisonKey (b);
}

juce::String UnicodeNames::trimInvisible (const juce::String& text)
{
    auto start = 0;
    auto end = text.length();

    while (start < end && isInvisible (text[start]))
        ++start;

    while (end > start && isInvisible (text[end - 1]))
        --end;

    return text.substring (start, end);
}
