#include "editor/controls/FrameDifference.h"

#include "editor/controls/CompactFrame.h"

#include <cstring>

namespace
{
/** Widens [left, right] to the first and last differing pixel of two rows. */
template <int stride>
void widenToDifferences (const juce::uint8* rowA, const juce::uint8* rowB, int width, int& left, int& right)
{
    const auto differs = [&] (int x)
    { return std::memcmp (rowA + (size_t) x * stride, rowB + (size_t) x * stride, stride) != 0; };

    // Only columns outside the range found so far are searched, so the range can only grow. With
    // left 12 and right 30, a row differing at 10 and 25 gives 10 and 30.
    for (int x = 0; x < left; ++x)
        if (differs (x))
        {
            left = x;
            break;
        }

    for (int x = width - 1; x > right; --x)
        if (differs (x))
        {
            right = x;
            break;
        }
}
} // namespace

void FrameDifference::reset (int frameCount)
{
    steps.assign ((size_t) juce::jmax (0, frameCount), {});
    // A separate flag is needed because an empty rectangle is a valid result: two equal
    // neighbours. Entry i stands for the change from frame i - 1 to i, so entry 0 is not used.
    known.assign ((size_t) juce::jmax (0, frameCount), 0);
}

juce::Rectangle<int> FrameDifference::between (const juce::Array<juce::Image>& frames, int from, int to)
{
    if (from == to)
        return {};

    const auto has = [&frames] (int i)
    { return juce::isPositiveAndBelow (i, frames.size()); };

    if (! has (from) || ! has (to))
        return changedPixels (has (from) ? frames.getReference (from) : juce::Image(),
                              has (to) ? frames.getReference (to) : juce::Image());

    // This catches only a table that is too short; new frames in the same number are not noticed
    // here.
    if ((int) steps.size() < frames.size())
        reset (frames.size());

    // Whatever differs between two frames differs in one of the steps between them.
    juce::Rectangle<int> changed;

    // Direction does not matter: 7 to 4 and 4 to 7 both join steps 5, 6 and 7. The result may be
    // larger than the true difference, when a pixel changes and changes back, but not smaller.
    for (auto i = juce::jmin (from, to) + 1; i <= juce::jmax (from, to); ++i)
    {
        if (known[(size_t) i] == 0)
        {
            steps[(size_t) i] = changedPixels (frames.getReference (i - 1), frames.getReference (i));
            known[(size_t) i] = 1;
        }

        changed = changed.getUnion (steps[(size_t) i]);
    }

    return changed;
}

juce::Rectangle<int> FrameDifference::changedArea (juce::Rectangle<float> target, const juce::Array<juce::Image>& frames, int from, int to)
{
    const auto changed = between (frames, from, to);

    if (changed.isEmpty())
        return {};

    // A non-empty change means that at least one of the two frames exists, so this index is in
    // range.
    const auto& frame = frames.getReference (juce::isPositiveAndBelow (to, frames.size()) ? to : from);
    return areaIn (target, frame, changed);
}

void FrameDifference::repaint (juce::Component& component, juce::Rectangle<float> target, const juce::Array<juce::Image>& frames, int from, int to)
{
    if (const auto area = changedArea (target, frames, from, to); ! area.isEmpty())
        component.repaint (area);
}

//==============================================================================
juce::Rectangle<int> FrameDifference::changedPixels (const juce::Image& before, const juce::Image& after)
{
    if (! before.isValid() || ! after.isValid())
        return before.isValid() ? before.getBounds() : after.getBounds();

    if (before == after)
        return {};

    const auto stride = before.getFormat() == juce::Image::ARGB ? 4 : (before.getFormat() == juce::Image::RGB ? 3 : 0);

    if (before.getBounds() != after.getBounds() || before.getFormat() != after.getFormat() || stride == 0)
        return before.getBounds().getUnion (after.getBounds());

    if (const auto* compactBefore = CompactFrame::of (before), *compactAfter = CompactFrame::of (after); compactBefore != nullptr && compactAfter != nullptr)
        return CompactFrame::changedBetween (*compactBefore, *compactAfter);

    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    const auto width = before.getWidth();
    int top = -1, bottom = -1, left = width, right = -1;

    for (int y = 0; y < before.getHeight(); ++y)
    {
        const auto* rowA = a.getLinePointer (y);
        const auto* rowB = b.getLinePointer (y);

        if (std::memcmp (rowA, rowB, (size_t) width * (size_t) stride) == 0)
            continue;

        if (top < 0)
            top = y;

        bottom = y;

        if (stride == 4)
            widenToDifferences<4> (rowA, rowB, width, left, right);
        else
            widenToDifferences<3> (rowA, rowB, width, left, right);
    }

    if (top < 0)
        return {};

    return { left, top, right - left + 1, bottom - top + 1 };
}

juce::Rectangle<int> FrameDifference::areaIn (juce::Rectangle<float> target, const juce::Image& frame, juce::Rectangle<int> changed)
{
    if (! frame.isValid() || changed.isEmpty())
        return {};

    // At a scale of 2 both ways and a target starting at 0, changed columns 10 to 14 become 20 to
    // 30, and the margin of 3 makes them 17 to 33.
    const auto sx = target.getWidth() / (float) frame.getWidth();
    const auto sy = target.getHeight() / (float) frame.getHeight();
    const auto area = juce::Rectangle<float> (target.getX() + (float) changed.getX() * sx,
                                              target.getY() + (float) changed.getY() * sy,
                                              (float) changed.getWidth() * sx,
                                              (float) changed.getHeight() * sy);

    // An enlarged frame blends each source pixel into its neighbours' space.
    return area.expanded (juce::jmax (sx, sy) + 1.0f).getSmallestIntegerContainer();
}
