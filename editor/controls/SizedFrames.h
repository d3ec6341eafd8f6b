#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frames of a film strip as a meter draws them, stretched into one area of its own. They
    are rendered once when the strip or the area changes, so that a paint copies pixels instead
    of resampling a frame, and only the part of each frame that is not fully clear is kept.
    Frames whose size on screen is their own are used as they are; when the rendered frames
    would take more memory than the budget, paint stretches them as before. Message thread.
*/
class SizedFrames
{
public:
    //==============================================================================
    SizedFrames() = default;

    /** Renders the frames for the area; the array must stay alive and unchanged until the
        next prepare() or clear().
    */
    void prepare (const juce::Array<juce::Image>& frames, juce::Rectangle<float> area);

    /** Forgets the frames: nothing is drawn until the next prepare(). */
    void clear();

    /** Draws frame index as drawImage stretched into the area would, at that opacity (a dimmed
        frame is drawn from the strip at paint time); an index beyond the frames draws nothing.
    */
    void draw (juce::Graphics&, int index, float opacity = 1.0f) const;

    /** True when blendInto() gives what draw() at full opacity gives for every frame. */
    bool blends() const;

    /** Blends frame index over an RGB image, inside clip only, as the renderer blends a
        premultiplied ARGB image drawn unscaled at full opacity; pixels that are all zero are
        skipped (a resampled clear pixel can still carry a level of colour).
    */
    void blendInto (juce::Image::BitmapData& target, int index, juce::Rectangle<int> clip) const;

    /** The most memory rendered frames of one strip may take. */
    static constexpr size_t budgetBytes = 24u << 20;

private:
    //==============================================================================
    bool isDrawnAtItsOwnSize (const juce::Image& frame) const;

    const juce::Array<juce::Image>* source = nullptr;
    juce::Rectangle<float> area;

    /** The part of a frame that is not fully clear, and where it goes in the component. */
    struct Piece
    {
        juce::Image pixels;
        juce::Point<int> topLeft;
    };

    // one image holding a slot per rendered frame; the pieces share its pixels or the strip's
    juce::Image rendered;
    juce::Array<Piece> pieces;
    juce::Point<int> topLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizedFrames)
};
