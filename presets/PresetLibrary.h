#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The preset folder's one owner. It alone turns a typed name into a path, decides whether a
    name is taken, and lists, reads, writes, saves as, renames, moves, copies and imports presets
    and folders; the browser's components ask it and never build paths or touch files themselves.
    The file work itself is done by the low layer (PresetFile, PresetFileOperations, FileMove),
    which never replaces what stands at a target. Message thread only.

    Names follow the file systems the presets were made for: two names that differ only in
    letter case are the same name (compared in Unicode's normal form C with its case folding,
    never the locale's), and at the top of the preset folder "Default" (the Default
    preset's name) and "FAV" (the favourites' name) are always taken.
*/
class PresetLibrary
{
public:
    //==============================================================================
    /** The library of the preset folder in the documents folder. */
    PresetLibrary();

    /** The library of a given preset folder. */
    explicit PresetLibrary (const juce::File& presetRoot);

    const juce::File& getRoot() const noexcept { return root; }

    //==============================================================================
    /** What a typed name becomes: one name, never a path. Control characters and the characters
        a file name cannot hold on any system (/ \ : * ? " < > | and # , ; @ ^) go, and so do
        leading blanks, dots and tildes (a hidden file, a parent folder, a home folder) and
        trailing blanks and dots; blanks are any invisible characters (no-break and ideographic
        spaces, zero-width ones). Empty when nothing usable is left.
    */
    static juce::String cleanName (const juce::String& typedName);

    /** The entry of that name directly inside the folder, read literally: a name starting with
        "~" is not a home folder here. An empty File when the name is no single name.
    */
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    /** True when the file name ends in the preset extension, letter case counting. */
    static bool hasPresetExtension (const juce::File& file);

    /** True for a name the list shows as a preset: the exact extension, not dot-named. */
    static bool isListedPreset (const juce::File& file);

    /** True when the folder holds an entry whose name equals this one ignoring letter case and
        the composition of accented letters, or
        when the name is reserved at the top of the preset folder.
    */
    bool isTaken (const juce::File& folder, const juce::String& fileName) const;

    //==============================================================================
    /** The presets directly in a folder, in the folder listing's order; none for a missing folder. */
    static juce::Array<juce::File> listPresets (const juce::File& folder);

    /** The folders directly in a folder that the tree shows (neither dot-named nor hidden), in
        the folder listing's order; none for a missing folder.
    */
    static juce::Array<juce::File> listSubFolders (const juce::File& folder);

    /** True when the folder holds a folder that the tree shows; stops at the first one. */
    static bool hasSubFolders (const juce::File& folder);

    /** The whole preset file; an empty block when it cannot be read. */
    static juce::MemoryBlock read (const juce::File& preset);

    /** True when the preset exists but may not be written: overwrite refuses it. */
    static bool isWriteProtected (const juce::File& preset);

    /** Writes over an existing preset, through a link to the file it leads to, keeping the
        file's mode; the old content stays whole when the write fails. A write-protected preset
        is refused. Stale temporaries in its folder go first.
    */
    static bool overwrite (const juce::File& preset, const juce::MemoryBlock& data);

    //==============================================================================
    enum class Outcome
    {
        done,
        unchanged, // the name was empty or the same: nothing to do
        taken,
        failed
    };

    struct Result
    {
        Outcome outcome;
        juce::File file; // the new file or folder when done
    };

    /** Writes a new preset under the typed name into the folder. Nothing is ever replaced: the
        preset is written to a temporary file and moved into place with a move that refuses an
        existing target, and a name taken meanwhile gives way to the next free one, "Name(2)".
    */
    Result saveAs (const juce::File& folder, const juce::String& typedName, const juce::MemoryBlock& data) const;

    /** Renames a preset within its folder; the typed name keeps the preset extension. */
    Result renamePreset (const juce::File& preset, const juce::String& typedName) const;

    /** Renames a folder within its parent. */
    Result renameFolder (const juce::File& folder, const juce::String& typedName) const;

    /** Makes a new folder "New Folder", or "New Folder (2)" and so on when that is taken. */
    juce::File createNewFolder (const juce::File& parent) const;

    /** Moves a preset or a folder into a folder, keeping its name. */
    Outcome moveInto (const juce::File& item, const juce::File& folder) const;

    /** Copies a preset or a folder into a folder, keeping its name. */
    Outcome copyInto (const juce::File& item, const juce::File& folder) const;

    //==============================================================================
    /** Runs between the check that a new preset's name is free and its move into place, so that
        tests can make a rival file appear there. Empty in use.
    */
    std::function<void (const juce::File& target)> beforePlacingNewPreset;

private:
    juce::File freePresetFile (const juce::File& folder, const juce::String& cleanName) const;
    Result renameTo (const juce::File& item, const juce::File& target) const;

    juce::File root;

    JUCE_LEAK_DETECTOR (PresetLibrary)
};
