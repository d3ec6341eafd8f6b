#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frames of a film strip as a meter draws them, stretched into one area of its own. The
    part of each frame that is not fully clear is found once per strip. At the frames' own pixel
    size only that part is drawn, copied straight from the strip; at any other size a paint
    stretches the frame from its sub-image of the strip over that part alone, so no frame is
    ever held a second time. Message thread.
*/
class SizedFrames
{
public:
    //==============================================================================
    SizedFrames() = default;

    /** Sets the frames and the area they are drawn into; the array must stay alive and
        unchanged until the next prepare() or clear(). The visible parts are found once per set
        of frames, however often the area changes.
    */
    void prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> area);

    /** Forgets the frames: nothing is drawn until the next prepare(). */
    void clear();

    /** Draws frame index as drawImage stretched into the area would, at that opacity (a dimmed
        frame is drawn from the strip at paint time); an index beyond the frames draws nothing.
    */
    void draw (juce::Graphics&, int index, float opacity = 1.0f) const;

    /** True when blendInto() gives what draw() at full opacity gives for every frame: the
        frames are drawn at their own size.
    */
    bool blends() const;

    /** Blends frame index over an RGB image, inside clip only, as the renderer blends a
        premultiplied ARGB image drawn unscaled at full opacity; pixels that are all zero are
        skipped (a resampled clear pixel can still carry a level of colour).
    */
    void blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip) const;

private:
    //==============================================================================
    bool isDrawnAtItsOwnSize (const juce::Image& frame) const;
    void findVisibleParts();

    const juce::Array<juce::Image>* source = nullptr;
    juce::Array<juce::Image> piecesFrom;
    juce::Rectangle<float> area;
    bool atOwnSize = false;

    /** The part of a frame that is not fully clear (a sub-image of the strip), and where it
        lies in the frame.
    */
    struct Piece
    {
        juce::Image pixels;
        juce::Point<int> offset;
    };

    juce::Array<Piece> pieces;
    juce::Point<int> topLeft;

    // the union of the frames' visible parts, in a frame's pixels
    juce::Rectangle<int> stripVisible;

    /** Where the visible parts of the frames can take colour when stretched into the area. */
    juce::Rectangle<int> visibleInArea (const juce::Image& frame) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizedFrames)
};
