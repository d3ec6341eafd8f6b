#include "presets/PresetLibrary.h"

#include "engine/PresetStore.h"
#include "platform/AtomicFile.h"
#include "platform/CommonDocuments.h"
#include "platform/FileAttributes.h"
#include "platform/FileMove.h"
#include "platform/StaleTemporaries.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"
#include "presets/UnicodeNames.h"
#include "presets/browser/PresetFileOperations.h"

namespace
{
const juce::String defaultPresetName { "Default" };
const juce::String favouritesFolderName { "FAV" };
const juce::String newFolderName { "New Folder" };

// far beyond any folder a person fills by hand; only a broken disk gets here
constexpr int maximumNumberedNames = 100000;

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String kept;

    for (auto c : text)
        if (c >= 0x20 && c != 0x7f)
            kept << juce::String::charToString (c);

    return kept;
}

// A dot inside a typed name starts an extension, which the preset extension replaces.
juce::String presetFileName (const juce::String& clean)
{
    // Only the last dot counts: "Kick.v2" gives "Kick" plus the extension, "A.b.c" gives "A.b".
    // Without a dot the index is -1 and the name stays whole.
    const auto dot = clean.lastIndexOfChar ('.');
    return (dot > 0 ? clean.substring (0, dot) : clean) + StateIds::presetExtension;
}

// "Kick(3)" continues at 3 with the stem "Kick"; any other name starts at 1 with itself
void splitNumberedName (const juce::String& name, juce::String& stem, int& number)
{
    // Set first, so that each early way out leaves a usable stem and number.
    stem = name;
    number = 1;

    const auto trimmed = name.trimEnd();

    if (! trimmed.endsWithChar (')'))
        return;

    const auto open = trimmed.lastIndexOfChar ('(');
    const auto digits = trimmed.substring (open + 1, trimmed.length() - 1);

    // Without a "(" the index is -1, and for "(3)" it is 0 and would leave an empty stem; both
    // keep the defaults.
    if (open > 0 && digits.isNotEmpty() && digits.containsOnly ("0123456789"))
    {
        stem = trimmed.substring (0, open);
        number = digits.getIntValue();
    }
}
} // namespace

//==============================================================================
PresetLibrary::PresetLibrary()
    : PresetLibrary (PresetStore::presetFolderIn (CommonDocuments::folder()))
{
}

PresetLibrary::PresetLibrary (const juce::File& presetRoot)
    : root (presetRoot)
{
}

//==============================================================================
juce::String PresetLibrary::cleanName (const juce::String& typedName)
{
    auto clean = juce::File::createLegalFileName (UnicodeNames::trimInvisible (withoutControlCharacters (typedName)));

    // A leading "~" would name a home folder, leading dots a parent folder or a hidden file
    // that no list shows and that the preset store deletes from the top folder. Blanks of any
    // kind go with them, so that a name never shows as nothing.
    for (auto previous = juce::String(); previous != clean;)
    {
        previous = clean;
        clean = UnicodeNames::trimInvisible (clean.trimCharactersAtStart (".~").trimCharactersAtEnd ("."));
    }

    return clean;
}

juce::File PresetLibrary::childOf (const juce::File& folder, const juce::String& name)
{
    return FileAttributes::childNamed (folder, name);
}

bool PresetLibrary::hasPresetExtension (const juce::File& file)
{
    return PresetStore::hasPresetExtension (file);
}

bool PresetLibrary::isListedPreset (const juce::File& file)
{
    return ! file.getFileName().startsWithChar ('.') && hasPresetExtension (file);
}

bool PresetLibrary::isTaken (const juce::File& folder, const juce::String& fileName) const
{
    if (folder.getFullPathName() == root.getFullPathName())
    {
        const auto isPresetName = hasPresetExtension (juce::File (fileName));
        const auto withoutExtension = isPresetName ? fileName.dropLastCharacters (StateIds::presetExtension.length()) : fileName;

        if ((isPresetName && UnicodeNames::areSameName (withoutExtension, defaultPresetName)) || UnicodeNames::areSameName (fileName, favouritesFolderName))
            return true;
    }

    if (FileAttributes::exists (childOf (folder, fileName)))
        return true;

    const auto key = UnicodeNames::comparisonKey (fileName);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (UnicodeNames::comparisonKey (entry.getFile().getFileName()) == key)
            return true;

    return false;
}

//==============================================================================
juce::Array<juce::File> PresetLibrary::listPresets (const juce::File& folder)
{
    juce::Array<juce::File> presets;

    if (! FileAttributes::isDirectory (folder))
        return presets;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isListedPreset (file))
            presets.add (file);

    return presets;
}

namespace
{
bool isShownFolder (const juce::File& subFolder)
{
    // Both tests are needed: a dot-named folder need not carry a hidden attribute, and a hidden
    // one need not start with a dot.
    return ! subFolder.getFileName().startsWithChar ('.') && ! FileAttributes::isHidden (subFolder);
}
} // namespace

juce::Array<juce::File> PresetLibrary::listSubFolders (const juce::File& folder)
{
    juce::Array<juce::File> folders;

    if (! FileAttributes::isDirectory (folder))
        return folders;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (isShownFolder (entry.getFile()))
            folders.add (entry.getFile());

    return folders;
}

bool PresetLibrary::hasSubFolders (const juce::File& folder)
{
    if (! FileAttributes::isDirectory (folder))
        return false;

    // Uses the same test as listSubFolders, so true here means that the list would have at least
    // one entry.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (isShownFolder (entry.getFile()))
            return true;

    return false;
}

juce::MemoryBlock PresetLibrary::read (const juce::File& preset)
{
    return PresetFile::read (preset);
}

bool PresetLibrary::isWriteProtected (const juce::File& preset)
{
    return AtomicFile::isWriteProtected (preset);
}

bool PresetLibrary::overwrite (const juce::File& preset, const juce::MemoryBlock& data)
{
    StaleTemporaries::removeFrom (preset.getParentDirectory());
    return PresetFile::write (preset, data);
}

//==============================================================================
juce::File PresetLibrary::freePresetFile (const juce::File& folder, const juce::String& clean) const
{
    // The short form is tried first: "Kick.v2" asks for "Kick", then for "Kick.v2", then for
    // "Kick.v2(2)", each with the extension.
    const auto first = childOf (folder, presetFileName (clean));

    if (first != juce::File() && ! isTaken (folder, first.getFileName()))
        return first;

    // otherwise the whole typed name, numbered from the number it may already carry
    if (! isTaken (folder, clean + StateIds::presetExtension))
        return childOf (folder, clean + StateIds::presetExtension);

    juce::String stem;
    int number = 1;
    splitNumberedName (clean, stem, number);

    for (int i = 0; i < maximumNumberedNames; ++i)
    {
        // The number goes up before it is used: a taken "Kick" leads to "Kick(2)", a taken
        // "Kick(3)" to "Kick(4)".
        const auto name = stem + "(" + juce::String (++number) + ")" + StateIds::presetExtension;

        if (! isTaken (folder, name))
            return childOf (folder, name);
    }

    // An empty File tells saveAs that no free name was found.
    return {};
}

PresetLibrary::Result PresetLibrary::saveAs (const juce::File& folder, const juce::String& typedName, const juce::MemoryBlock& data) const
{
    const auto clean = cleanName (typedName);

    if (clean.isEmpty())
        return { Outcome::unchanged, {} };

    auto target = freePresetFile (folder, clean);

    if (target == juce::File())
        return { Outcome::failed, {} };

    StaleTemporaries::removeFrom (folder);

    // hidden and without the preset extension while it is being written: no list shows it. One
    // left by an earlier try of this process goes first: the write would follow a link there.
    const auto partial = PresetFile::temporaryFileFor (target);

    const auto left = FileAttributes::kindOf (partial);

    if (left == FileAttributes::Kind::file || left == FileAttributes::Kind::link)
        partial.deleteFile();

    if (! PresetFile::write (partial, data))
        return { Outcome::failed, {} };

    for (int attempt = 0; attempt < maximumNumberedNames && target != juce::File(); ++attempt)
    {
        if (beforePlacingNewPreset)
            beforePlacingNewPreset (target);

        if (FileMove::renameWithoutReplacing (partial, target))
        {
            AtomicFile::syncFolder (folder);
            return { Outcome::done, target };
        }

        // another instance took the name since it was checked: the next free one then
        if (! FileAttributes::exists (target))
            break;

        target = freePresetFile (folder, clean);
    }

    partial.deleteFile();
    return { Outcome::failed, {} };
}

PresetLibrary::Result PresetLibrary::renameTo (const juce::File& item, const juce::File& target) const
{
    // Must come before isTaken, which would find the item itself and report an unchanged name as
    // taken.
    if (target == juce::File() || target.getFullPathName() == item.getFullPathName())
        return { Outcome::unchanged, {} };

    // a change of letter case only counts as taken too, as the item holds that name already
    if (isTaken (target.getParentDirectory(), target.getFileName()))
        return { Outcome::taken, {} };

    if (! PresetFileOperations::move (item, target))
        return { Outcome::failed, {} };

    return { Outcome::done, target };
}

PresetLibrary::Result PresetLibrary::renamePreset (const juce::File& preset, const juce::String& typedName) const
{
    const auto clean = cleanName (typedName);

    if (clean.isEmpty())
        return { Outcome::unchanged, {} };

    // Unlike saveAs, a taken name is not numbered here but reported as taken.
    return renameTo (preset, childOf (preset.getParentDirectory(), presetFileName (clean)));
}

PresetLibrary::Result PresetLibrary::renameFolder (const juce::File& folder, const juce::String& typedName) const
{
    const auto clean = cleanName (typedName);

    if (clean.isEmpty())
        return { Outcome::unchanged, {} };

    // A folder name keeps its dots: "Set.1" stays "Set.1", where a preset would lose the part
    // after the dot.
    return renameTo (folder, childOf (folder.getParentDirectory(), clean));
}

juce::File PresetLibrary::createNewFolder (const juce::File& parent) const
{
    auto name = newFolderName;

    for (int n = 2; isTaken (parent, name) && n < maximumNumberedNames; ++n)
        name = newFolderName + " (" + juce::String (n) + ")";

    const auto folder = childOf (parent, name);

    // The loop can also end at its limit with a taken name. The second check matters because
    // createDirectory succeeds on an existing folder, which would then be returned as new.
    if (isTaken (parent, name) || ! folder.createDirectory())
        return {};

    return folder;
}

PresetLibrary::Outcome PresetLibrary::moveInto (const juce::File& item, const juce::File& folder) const
{
    const auto name = item.getFileName();

    // Moving an item into the folder it is already in ends here too, as it finds its own name.
    if (isTaken (folder, name))
        return Outcome::taken;

    return PresetFileOperations::move (item, childOf (folder, name)) ? Outcome::done : Outcome::failed;
}

PresetLibrary::Outcome PresetLibrary::copyInto (const juce::File& item, const juce::File& folder) const
{
    const auto name = item.getFileName();

    if (isTaken (folder, name))
        return Outcome::taken;

    const auto target = childOf (folder, name);
    // Folders and single files need different copy calls; the target is the full new path, not the
    // folder copied into.
    const auto copied = FileAttributes::isDirectory (item) ? PresetFileOperations::copyFolder (item, target)
                                                           : PresetFileOperations::copyFile (item, target);
    return copied ? Outcome::done : Outcome::failed;
}
