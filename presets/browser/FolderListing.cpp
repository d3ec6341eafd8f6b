/*
 * Answers small questions about folders and preset files, and puts sibling rows in order. Sorting
 * takes a snapshot of each row's folder flag and last path part, orders the snapshots with
 * naturalNameCompare, and hands the resulting item order back to the parent. isItemBefore applies
 * the same rule to two live items, so a change to one of the two comparisons has to be made in the
 * other as well.
 */
#include "presets/browser/FolderListing.h"

#include "platform/FileAttributes.h"
#include "presets/PresetLibrary.h"
#include "presets/browser/MTreeViewItem.h"

#include <algorithm>
#include <cwctype>
#include <vector>

bool hasVisibleSubFolders (const juce::File& folder)
{
    return PresetLibrary::hasSubFolders (folder);
}

bool isDefaultPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! FileAttributes::exists (file) || FileAttributes::isDirectory (file))
        return false;

    return file.getFileNameWithoutExtension().equalsIgnoreCase ("Default");
}

namespace
{
bool isDigit (juce::juce_wchar c)
{
    return std::iswdigit ((wint_t) c) != 0;
}

juce::uint16 lowerCase16 (juce::juce_wchar c)
{
    return (juce::uint16) std::towlower ((wint_t) c);
}

// Reads a run of digits after its leading zeros. The sum wraps in 64 bits rather than
// overflowing: absurdly long runs still compare, just not by their true value.
juce::int64 readNumber (juce::String::CharPointerType& p)
{
    // Skipping the zeros makes "010" and "10" both read as 10; a run of zeros alone gives 0.
    while (*p == '0')
        ++p;

    juce::uint64 value = 0;

    while (! p.isEmpty() && isDigit (*p))
        value = value * 10 + (juce::uint64) (p.getAndAdvance() - '0');

    return (juce::int64) value;
}
} // namespace

// Walks both names together, taking a whole number at a time where both have a digit. For "x9" and
// "x10" the x matches, then 9 against 10 gives -1; for "x010" and "x10" both numbers are 10 and
// both names end, giving 0.
int naturalNameCompare (juce::String a, juce::String b)
{
    auto i = a.getCharPointer();
    auto j = b.getCharPointer();

    if (! i.isEmpty())
    {
        while (! j.isEmpty())
        {
            if (isDigit (*i) && isDigit (*j))
            {
                const auto n = readNumber (i);
                const auto m = readNumber (j);

                if (n != m)
                    return n > m ? 1 : -1;

                // The loop condition watches only j, so the end of i has to be tested here.
                if (i.isEmpty())
                    break;

                continue;
            }

            const auto ca = lowerCase16 (*i);
            const auto cb = lowerCase16 (*j);

            if (ca != cb)
                return ca < cb ? -1 : 1;

            ++i;
            ++j;

            if (i.isEmpty())
                break;
        }
    }

    if (i.isEmpty() && j.isEmpty())
        return 0;

    // Exactly one name has run out, and the shorter comes first: "Pad" against "Pad 2" gives -1.
    return i.isEmpty() ? -1 : 1;
}

juce::String lastPathPart (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto lastSeparator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    return lastSeparator < 0 ? path : path.substring (lastSeparator + 1);
}

bool isItemBefore (const MTreeViewItem& a, const MTreeViewItem& b)
{
    // Reads the disk on every call, which is why sortChildItems compares stored keys instead.
    const auto aIsFolder = FileAttributes::isDirectory (a.getFolder());
    const auto bIsFolder = FileAttributes::isDirectory (b.getFolder());

    if (aIsFolder != bIsFolder)
        return aIsFolder;

    return naturalNameCompare (lastPathPart (a.getFolder()), lastPathPart (b.getFolder())) < 0;
}

void sortChildItems (MTreeViewItem& parent)
{
    if (parent.getNumSubItems() < 2)
        return;

    // Each folder's existence is read once: a folder vanishing in the middle of the sort then
    // cannot hand the sort an inconsistent order.
    struct Key
    {
        MTreeViewItem* item;
        bool isFolder;
        juce::String name;
    };

    std::vector<Key> keys;

    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* item = parent.getSubItem (i);
        keys.push_back ({ item, FileAttributes::isDirectory (item->getFolder()), lastPathPart (item->getFolder()) });
    }

    // Stable, so rows that compare equal, such as "x010" and "x10", keep their current order.
    std::stable_sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b)
                      {
                          if (a.isFolder != b.isFolder)
                              return a.isFolder;

                          return naturalNameCompare (a.name, b.name) < 0; });

    std::vector<MTreeViewItem*> order;

    for (const auto& key : keys)
        order.push_back (key.item);

    parent.reorderSubItems (order);
}
