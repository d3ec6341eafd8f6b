/*
 * Turns a guide index into a file below the documents folder, and a menu result back into that
 * index, through two tables that must keep the same order.
 */
#include "editor/UserGuides.h"

const std::array<const char*, UserGuides::count> UserGuides::suffixes {
    "EN.pdf",
    "FR.pdf",
    "DE.pdf",
    "IT.pdf",
    "ES.pdf",
    "JA.pdf",
    "ZH.pdf",
    "EN_D.pdf",
    "FR_D.pdf",
    "DE_D.pdf",
    "IT_D.pdf",
    "ES_D.pdf",
    "JA_D.pdf",
    "ZH_D.pdf"
};

// The menu numbers its languages in another order than the files are listed in.
const std::array<int, UserGuides::count> UserGuides::resultIds { 4, 5, 6, 7, 9, 8, 3, 11, 12, 13, 14, 16, 15, 10 };

juce::String UserGuides::relativePath (int index)
{
    if (! juce::isPositiveAndBelow (index, count))
        return {};

    return juce::String ("Veltrona/Marvolt/User Guides/Marvolt User Guide-") + suffixes[(size_t) index];
}

juce::File UserGuides::file (const juce::File& documentsFolder, int index)
{
    // An empty relative path would make getChildFile() return the documents folder itself, so a
    // bad index stops here.
    if (documentsFolder == juce::File() || ! juce::isPositiveAndBelow (index, count))
        return {};

    return documentsFolder.getChildFile (relativePath (index));
}

int UserGuides::indexForResult (int resultId)
{
    // Result 9 stands at position 4 of resultIds, so it gives index 4, whose suffix is "ES.pdf".
    for (int i = 0; i < count; ++i)
        if (resultIds[(size_t) i] == resultId)
            return i;

    return -1;
}
