#include "presets/browser/MListBoxModel.h"

#include "plugin/Identifiers.h"
#include "presets/PresetLibrary.h"

#include <algorithm>

namespace
{
const juce::String defaultPresetName { "Default" };

// star glyphs: filled for a favourite, hollow otherwise
const juce::String filledStar = juce::String::charToString ((juce::juce_wchar) 0x2605);
const juce::String hollowStar = juce::String::charToString ((juce::juce_wchar) 0x2606);
} // namespace

MListBoxModel::~MListBoxModel() = default;

//==============================================================================
void MListBoxModel::sortByName (juce::Array<juce::File>& files)
{
    // The names are computed once: the list may hold thousands of presets. Names equal but for
    // letter case keep a fixed order by their exact text, so the list never shuffles.
    std::vector<std::pair<juce::String, juce::File>> keyed;
    keyed.reserve ((size_t) files.size());

    for (const auto& file : files)
        keyed.emplace_back (file.getFileNameWithoutExtension(), file);

    // Plain text order, unlike the folder tree: "Pad 10" comes before "Pad 9" because 1 sorts
    // before 9. "Bass" and "bass" tie in the first comparison, and the exact one puts "Bass"
    // first.
    std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
                      {
                          const auto order = a.first.compareIgnoreCase (b.first);
                          return order != 0 ? order < 0 : a.first.compare (b.first) < 0; });

    files.clearQuick();

    for (const auto& entry : keyed)
        files.add (entry.second);
}

// Changes the rows without telling the list box, so the caller has to refresh it; showFavourites
// (false) also ends here. Files named Default go first, in the order the library lists them, and
// the rest follow sorted.
void MListBoxModel::rebuildFileList (const juce::File& folderToList)
{
    showingFavourites = false;
    folder = folderToList;
    rows.clearQuick();

    juce::Array<juce::File> defaults, others;

    for (const auto& file : PresetLibrary::listPresets (folder))
    {
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (defaultPresetName))
            defaults.add (file);
        else
            others.add (file);
    }

    sortByName (others);
    rows.addArray (defaults);
    rows.addArray (others);
}

void MListBoxModel::showFavourites (bool show)
{
    showingFavourites = show;
    rows.clearQuick();

    if (! show)
    {
        // folder still holds the last folder listed, since showing the favourites leaves it alone.
        rebuildFileList (folder);
        return;
    }

    for (const auto& path : favourites)
    {
        const juce::File file (path);

        // A favourite whose file is missing gets no row but stays in favourites, so it shows again
        // once the file is back and the view is rebuilt.
        if (file.existsAsFile() && PresetLibrary::hasPresetExtension (file))
            rows.add (file);
    }

    sortByName (rows);

    if (listBox != nullptr)
        listBox->updateContent();
}

int MListBoxModel::rowOfFile (const juce::File& file) const
{
    const auto path = file.getFullPathName();

    for (int i = 0; i < rows.size(); ++i)
        if (rows.getReference (i).getFullPathName() == path)
            return i;

    return -1;
}

juce::File MListBoxModel::getFile (int row) const
{
    // Also covers the -1 that rowOfFile returns for an unknown file: the result is then an empty
    // file.
    return juce::isPositiveAndBelow (row, rows.size()) ? rows[row] : juce::File();
}

//==============================================================================
void MListBoxModel::loadFavourites()
{
    favourites.clear();

    if (favouritesStore != nullptr)
        favourites = favouritesStore->load();
}

bool MListBoxModel::isFavourite (const juce::File& file) const
{
    return favourites.contains (file.getFullPathName());
}

void MListBoxModel::addFavourite (const juce::File& file)
{
    favourites.addIfNotAlreadyThere (file.getFullPathName());

    if (favouritesStore != nullptr)
        favouritesStore->added (file.getFullPathName());
}

void MListBoxModel::removeFavourite (const juce::File& file)
{
    favourites.removeString (file.getFullPathName(), true);

    if (favouritesStore != nullptr)
        favouritesStore->removed (file.getFullPathName());
}

//==============================================================================
juce::Rectangle<int> MListBoxModel::starArea (int rowHeight)
{
    // Painting and hit-testing both use this square, so the clickable area matches the drawn one.
    // A row 24 high gives margin 3 and size 18; a row 12 high gives margin 2 and the minimum size
    // 14.
    const auto margin = juce::jmax (rowHeight / 8, 2);
    const auto size = juce::jmax (rowHeight - 2 * margin, 14);
    return { margin, margin, size, size };
}

int MListBoxModel::nameX (int rowHeight)
{
    // For a row 24 high the star ends at 21 and the gap is the minimum 6, so names start at 27.
    return starArea (rowHeight).getRight() + juce::jmax (rowHeight / 6, 6);
}

int MListBoxModel::getNumRows()
{
    return rows.size();
}

void MListBoxModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colours::darkgrey);

    // A list box also paints the blank rows below the last entry, so a row number past the end is
    // normal.
    if (rowNumber >= rows.size())
        return;

    const auto& file = rows.getReference (rowNumber);
    const auto star = starArea (height);
    const auto favourite = isFavourite (file);

    g.setColour (favourite ? juce::Colours::yellow : juce::Colours::white);
    g.setFont (juce::Font (0.9f * (float) star.getWidth(), juce::Font::plain));
    g.drawText (favourite ? filledStar : hollowStar, star, juce::Justification::centred, true);

    const auto x = nameX (height);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (0.8f * (float) height, juce::Font::plain));
    g.drawText (file.getFileNameWithoutExtension(), x, 0, juce::jmax (width - x - 4, 0), height, juce::Justification::centredLeft, true);
}

void MListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (row >= rows.size() || listBox == nullptr)
        return;

    auto* viewport = listBox->getViewport();

    if (viewport == nullptr)
        return;

    const auto rowHeight = listBox->getRowHeight();
    // The event may come from a child component, so its position is first converted to the list's
    // coordinates and then to the row's own. With the viewport at 0, row 5, height 24 and a scroll
    // of 60, the row's top is at 60, and a click at y 70 gives dy 10.
    const auto position = e.getEventRelativeTo (listBox).getPosition();
    const auto dx = position.x - viewport->getX();
    const auto dy = position.y - (viewport->getY() + row * rowHeight - viewport->getViewPositionY());

    if (starArea (rowHeight).contains (dx, dy))
    {
        keepSelectionOnStarClick (e);
        toggleFavourite (row);
        return;
    }

    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
    {
        if (auto* list = dynamic_cast<juce::ListBox*> (c))
        {
            // The first true prevents scrolling; the second drops the other selected rows.
            list->selectRow (row, true, true);
            break;
        }
    }

    // rows[row] yields a copy, so the callback may rebuild the list while it still uses the file.
    if (onFileClicked)
        onFileClicked (rows[row]);
}

void MListBoxModel::selectedRowsChanged (int)
{
    if (listBox == nullptr)
        return;

    // Shifts the history by one step, and the press time recorded below ties the change to the
    // mouse press that caused it.
    selectionBefore = selectionNow;
    selectionNow = listBox->getSelectedRows();
    pressOfLastChange = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
}

void MListBoxModel::keepSelectionOnStarClick (const juce::MouseEvent& e)
{
    // Restores only if this very press changed the selection and nothing has changed it since.
    // Clicking the star of a row that was already selected made no change, so the recorded time is
    // older and the selection stays.
    if (pressOfLastChange != e.mouseDownTime || selectionNow != listBox->getSelectedRows())
        return;

    // Set by hand because the silent call below does not reach selectedRowsChanged. With row 2
    // selected, pressing the star of row 5 records before {2} and now {5}; both the list and
    // selectionNow then go back to {2}.
    selectionNow = selectionBefore;
    listBox->setSelectedRows (selectionBefore, juce::dontSendNotification);
}

// Needs a valid row, a list box and its viewport, all of which listBoxItemClicked has dealt with
// before calling.
void MListBoxModel::toggleFavourite (int row)
{
    const auto file = rows[row];

    if (isFavourite (file))
        removeFavourite (file);
    else
        addFavourite (file);

    auto* viewport = listBox->getViewport();
    const auto rowHeight = listBox->getRowHeight();

    // The rows themselves stay as they are, so a preset that loses its star in the favourites view
    // remains listed until the rows are rebuilt.
    listBox->updateContent();
    listBox->repaint (viewport->getX(), viewport->getY() + row * rowHeight - viewport->getViewPositionY(), viewport->getViewWidth(), rowHeight);

    if (onFavouritesChanged)
        onFavouritesChanged (file);
}

void MListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row < rows.size() && onFileDoubleClicked)
        onFileDoubleClicked (rows[row]);
}

juce::var MListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    juce::Array<juce::var> paths;

    for (int i = 0; i < rowsToDescribe.size(); ++i)
    {
        const auto row = rowsToDescribe[i];

        // The selection can still name rows that a shorter list no longer has; they are skipped.
        if (row >= rows.size())
            continue;

        const auto& file = rows.getReference (row);

        if (! PresetLibrary::hasPresetExtension (file))
            return {};

        paths.add (file.getFullPathName());
    }

    if (paths.isEmpty())
        return {};

    auto description = std::make_unique<juce::DynamicObject>();
    // The property names and the kind must match what readFilesDragDescription looks for.
    description->setProperty ("kind", "files");
    description->setProperty ("paths", paths);
    // The var takes over the object through its reference count, so the unique_ptr has to let go
    // of it here.
    return juce::var (description.release());
}
