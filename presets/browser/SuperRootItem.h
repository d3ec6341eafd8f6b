#pragma once

#include "presets/browser/MTreeViewItem.h"

/** The folder tree's invisible root: it has no row, and holds the favourites node and the
    preset folder's item, in that order.
*/
class SuperRootItem : public MTreeViewItem
{
public:
    SuperRootItem();

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "superRoot"; }
    void itemOpennessChanged (bool) override {}
    void paintItem (juce::Graphics&, int, int) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuperRootItem)
};
