#pragma once

#include "ArtStyle.h"

/** The two stepped selectors (ratio and side-chain high-pass): a fader cap that slides along
    a machined slot above a row of printed step values. Frame k puts the cap over step k and
    lights that value; every value sits centred under the quick-value button above it.
*/
class SelectorArt
{
public:
    explicit SelectorArt (const ArtStyle& style);

    static constexpr int width = 423;
    static constexpr int frameHeight = 87;

    /** The 7-frame ratio strip. */
    juce::Image ratio() const;

    /** The 10-frame side-chain high-pass strip. */
    juce::Image scHpf() const;

private:
    juce::Image build (const juce::StringArray& labels, const juce::Array<juce::Rectangle<float>>& buttons, float trackY, float labelHeight) const;
    void paintThumb (juce::Graphics& g, float centreX, float centreY) const;

    const ArtStyle& style;
};
