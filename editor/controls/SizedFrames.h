#pragma once

#include "editor/controls/FrameDifference.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The frames of a film strip as a meter draws them, stretched into one area of its own. At
    the frames' own pixel size only the part of each frame that is not fully clear is drawn,
    copied straight from the frame; compact frames (CompactFrame) are first rebuilt into the one
    plain frame kept, a change of frame rewriting only the two frames' visible parts. At any
    other size the frame shown is kept rendered at its size on screen, and a change to another
    frame renders again only the rows in which the two differ; the visible parts of the frames
    rendered last are kept too, within a small budget, so that a needle moving back and forth
    over a few frames copies them again instead of resampling. Repaints copy pixels. Message
    thread.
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
    void draw (juce::Graphics&, int index, float opacity = 1.0f);

    /** Blends frame index over an RGB image, inside clip only, giving what draw() at full
        opacity gives there: as the renderer blends a premultiplied ARGB image drawn unscaled,
        with pixels that are all zero skipped (a resampled clear pixel can still carry a level
        of colour).
    */
    void blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip);

private:
    //==============================================================================
    bool isDrawnAtItsOwnSize (const juce::Image& frame) const;
    static void blendRow (const juce::PixelARGB* from, juce::uint8* to, int stride, int width);
    void findVisibleParts();

    /** Frame index with its pixels in an image of their own: compact frames are rebuilt into
        one plain frame, and a change to another frame rewrites only their visible parts.
    */
    const juce::Image& plainFrame (int index);

    /** The visible part of frame index as drawn: a piece of the strip or of the shown frame. */
    bool pieceFor (int index, juce::Image& pixels, juce::Rectangle<int>& part);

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

    // compact frames: the one rebuilt last, in which their pieces lie
    bool compact = false;
    juce::Image rebuilt;
    int rebuiltIndex = -1;

    // at any other size: the frame shown, rendered where it lies in the area's pixels
    juce::Image shown;
    int shownFrame = -1;
    FrameDifference shownChanges;

    void show (int index);

    /** The visible parts of the frames shown last, kept so that a needle swinging back over a
        few frames copies them instead of resampling them again; bounded by a pixel budget,
        the one used longest ago leaves first.
    */
    struct Rendered
    {
        int frame = -1;
        Piece piece;
        juce::uint32 lastUse = 0;
    };

    std::vector<Rendered> rendered;
    size_t renderedBytes = 0;
    juce::uint32 uses = 0;

    const Piece* findRendered (int index);
    const Piece& keepRendered (int index);
    void startFromNearestRendered (int index);
    void forgetRendered();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizedFrames)
};
