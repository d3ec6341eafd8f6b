#pragma once

#include "ArtStyle.h"

/** The two meters. The dial meter is drawn in its own 482 x 256 grid (the meter's size on the
    full-size panel): a warm backlit window with a dB scale, two needles on a hidden pivot below
    it, an arc of lamps along the scale and two peak LED columns. The gain-reduction meter is a
    row of ten lamps with a readout window at its right end.
*/
class MeterArt
{
public:
    explicit MeterArt (const ArtStyle& style);

    static constexpr int needleFrames = 140;
    static constexpr int ledFrames = 35;
    static constexpr int lampFrames = 11;

    /** The dial face, lit or (bypassed) with its backlight off. */
    juce::Image face (bool bypassed) const;

    /** The needle strip: dark for the input needle, red for the output needle. */
    juce::Image needle (bool output) const;

    /** The arc of lamps along the scale. */
    juce::Image arc() const;

    /** The peak LED column. */
    juce::Image led() const;

    /** The gain-reduction lamp row: frame k lights k lamps. */
    juce::Image gainReductionLamps() const;

    /** Needle angle (clockwise from twelve o'clock) for a needle or arc frame. */
    static float angleOfFrame (int frame);

    /** Needle angle for a level in dB, as the meter maps levels to frames. */
    static float angleOfLevel (float decibels);

private:
    void paintScale (juce::Graphics& g, bool bypassed) const;
    void paintWindow (juce::Graphics& g, bool bypassed) const;
    void paintSideColumns (juce::Graphics& g, bool bypassed) const;

    const ArtStyle& style;
};
