#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two drag descriptions of the preset browser, which live only while a drag runs:
    {"kind": "files", "paths": [...]} for presets dragged from the list and
    {"kind": "dir", "path": ...} for a folder dragged within the tree.
*/

/** A "files" description of the given preset files, in that order. */
juce::var createFilesDragDescription (const juce::Array<juce::File>& files);

/** A "dir" description of a folder. */
juce::var createDirDragDescription (const juce::File& folder);

/** True for a "dir" description (the kind spelled exactly); then folderOut is its folder. */
bool isDirDragDescription (const juce::DragAndDropTarget::SourceDetails& details, juce::File& folderOut);

/** True for a "files" description with at least one path; filesOut gets its files in order. */
bool readFilesDragDescription (const juce::DragAndDropTarget::SourceDetails& details, juce::Array<juce::File>& filesOut);
