/*
 * Narrows a toggle button's mouse area to fractions of its current size, so the hit rectangle
 * follows a resize without being set again.
 */
#include "editor/controls/MToggleButton.h"

MToggleButton::MToggleButton() = default;

MToggleButton::MToggleButton (const juce::String& name)
{
    setName (name);
}

MToggleButton::~MToggleButton() = default;

bool MToggleButton::hitTest (int x, int y)
{
    // left and top edges inside, right and bottom edges outside
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto left = w * hitX;
    const auto top = h * hitY;

    return (float) x >= left && (float) y >= top && (float) x < left + w * hitWidth && (float) y < top + h * hitHeight;
}
