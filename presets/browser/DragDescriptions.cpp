/*
 * Packs dragged paths into a small dynamic object and unpacks them again at the drop target. Both
 * readers go through descriptionOfKind, so a drag of the wrong kind is turned down before its
 * paths are looked at. A path that is not absolute becomes an empty juce::File instead of failing
 * the read, so callers must be ready for empty files even when the result is true.
 */
#include "presets/browser/DragDescriptions.h"

juce::var createFilesDragDescription (const juce::Array<juce::File>& files)
{
    juce::Array<juce::var> paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    // The object is reference-counted and the returned var holds it, so nothing here deletes it.
    auto* description = new juce::DynamicObject();
    description->setProperty ("kind", "files");
    description->setProperty ("paths", paths);
    return juce::var (description);
}

juce::var createDirDragDescription (const juce::File& folder)
{
    auto* description = new juce::DynamicObject();
    description->setProperty ("kind", "dir");
    description->setProperty ("path", folder.getFullPathName());
    return juce::var (description);
}

namespace
{
juce::DynamicObject* descriptionOfKind (const juce::DragAndDropTarget::SourceDetails& details, const char* kind)
{
    auto* description = details.description.getDynamicObject();

    // A missing kind reads as an empty string and so matches neither "files" nor "dir".
    if (description == nullptr || description->getProperty ("kind").toString() != kind)
        return nullptr;

    return description;
}

// Paths come from whatever started the drag; only absolute ones name a file.
bool isAbsolutePath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path);
}
} // namespace

bool isDirDragDescription (const juce::DragAndDropTarget::SourceDetails& details, juce::File& folderOut)
{
    auto* description = descriptionOfKind (details, "dir");

    if (description == nullptr)
        return false;

    const auto path = description->getProperty ("path").toString();
    folderOut = isAbsolutePath (path) ? juce::File (path) : juce::File();
    return true;
}

bool readFilesDragDescription (const juce::DragAndDropTarget::SourceDetails& details, juce::Array<juce::File>& filesOut)
{
    auto* description = descriptionOfKind (details, "files");

    if (description == nullptr)
        return false;

    filesOut.clear();

    // An empty file stands in for a bad path, so filesOut stays index for index with paths: three
    // paths with one relative still give three entries.
    if (const auto* paths = description->getProperty ("paths").getArray())
        for (const auto& path : *paths)
            filesOut.add (isAbsolutePath (path.toString()) ? juce::File (path.toString()) : juce::File());

    // Missing or empty paths end here as false, with filesOut already cleared.
    return ! filesOut.isEmpty();
}
