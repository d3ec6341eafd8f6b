#pragma once

#include "platform/FileIdentity.h"

#include <vector>

/** What a copy took from a source entry, entry by entry with each one's identity, so that
    exactly those entries can be removed from the source afterwards, and put back from the copy
    where removing fails. What another instance added or replaced meanwhile is never touched.
    Paths are relative to the copied entry, "" for the entry itself.
*/
class CopiedEntries
{
public:
    /** Records an entry as copied; folders before what they hold. */
    void add (const juce::String& relativePath, const struct stat& info);

    /** True when every copied folder, and the folder holding the entry, can have entries
        removed: writable for this user and not on a read-only mount.
    */
    bool canBeRemovedFrom (const juce::File& source) const;

    struct Removal
    {
        juce::StringArray removed; // in the order they went
        bool failed = false;       // an entry that was still the copied one could not be removed
    };

    /** Removes the copied entries from the source, deepest first: a file or link only while it is
        still the one copied, a folder only once it is empty. Stops at the first failure.
    */
    Removal removeFrom (const juce::File& source) const;

    /** Puts the removed entries back from the copy, folders first; returns those that could not
        be put back.
    */
    juce::StringArray putBack (const Removal& removal, const juce::File& source, const juce::File& copy) const;

    /** What is at the source now that was not copied, or was replaced since: new entries (a new
        folder as one entry) and changed files, relative paths.
    */
    juce::StringArray notCopiedIn (const juce::File& source) const;

private:
    struct Entry
    {
        juce::String relativePath;
        FileIdentity identity;
        mode_t mode;
    };

    const Entry* find (const juce::String& relativePath) const;
    void listNotCopied (const juce::File& source, const juce::String& relativePath, juce::StringArray& found) const;

    std::vector<Entry> entries;
};
