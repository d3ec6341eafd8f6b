#include "presets/browser/SuperRootItem.h"

SuperRootItem::SuperRootItem()
    : MTreeViewItem (juce::File(), {})
{
}
