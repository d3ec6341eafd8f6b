#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Where the user guides live: fourteen PDFs, a print and a dark version in seven languages,
    in Veltrona/Marvolt/User Guides of the documents folder, and the settings-menu result that
    opens each of them.
*/
class UserGuides
{
public:
    static constexpr int count = 14;

    /** The file-name endings, by guide index: print versions first, then dark ones. */
    static const std::array<const char*, count> suffixes;

    /** The menu result that opens each guide, by guide index. */
    static const std::array<int, count> resultIds;

    /** The guide's path below the documents folder. */
    static juce::String relativePath (int index);

    /** The guide's file; an empty path when the documents folder is unknown or the index is not a guide's. */
    static juce::File file (const juce::File& documentsFolder, int index);

    /** The guide index for a menu result, or -1 when the result opens no guide. */
    static int indexForResult (int resultId);
};
