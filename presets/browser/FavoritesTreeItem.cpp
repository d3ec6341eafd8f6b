/*
 * Draws a fixed label for a tree node that otherwise behaves as its base class does, with the
 * favourites folder and the selection callback handed to that base. Folder drags are refused here
 * before the base class is asked; other drags get the base class's answer.
 */
#include "presets/browser/FavoritesTreeItem.h"

#include "engine/PresetStore.h"
#include "platform/CommonDocuments.h"
#include "presets/browser/DragDescriptions.h"

FavoritesTreeItem::FavoritesTreeItem (std::function<void (const juce::File&)> onSelected)
    : MTreeViewItem (favouritesFolder(), std::move (onSelected))
{
}

juce::File FavoritesTreeItem::favouritesFolder()
{
    const auto documents = CommonDocuments::folder();

    if (documents.getFullPathName().isEmpty())
        return {};

    return PresetStore::presetFolderIn (documents).getChildFile ("FAV");
}

void FavoritesTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (getOwnerView() != nullptr && isSelected())
    {
        g.setColour (juce::Colour (0x80d3d3d3));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (juce::Colour (0xffffff00));
    g.setFont (juce::Font ((float) height * 0.9f));
    // The label starts at 12% of the row, cut to a whole pixel, while its box keeps the full row
    // width: at width 200 it runs from 24 to 224.
    g.drawText ("Favorites",
                juce::Rectangle<float> ((float) (int) ((float) width * 0.12f), 0.0f, (float) juce::jmax (width, 0), (float) height),
                juce::Justification::centredLeft,
                true);
}

bool FavoritesTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    juce::File dragged;

    if (isDirDragDescription (details, dragged))
        return false;

    return MTreeViewItem::isInterestedInDragSource (details);
}
