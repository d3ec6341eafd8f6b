#pragma once

#include <cmath>

/** Which film-strip frame a meter shows for a level. The meters draw by these rules and the
    artwork prints its scales and legends by them, so a printed mark always sits where the
    meter puts its needle or lights its lamp.
*/
struct MeterScale
{
    /** The frame of a needle, arc or LED strip for a level on the -60 to 0 dB scale: frame 0
        at -60 dB or below, lastFrame at 0 dB or above, shaped by a power of 3.1.
    */
    static int levelFrame (float decibels, int lastFrame) noexcept
    {
        const auto clamped = decibels < -60.0f ? -60.0f : (decibels > 0.0f ? 0.0f : decibels);
        const auto p = (clamped + 60.0f) / 60.0f;
        return (int) std::lround ((float) lastFrame * std::pow (p, 3.1f));
    }

    /** The number of gain-reduction lamps lit for a reduction in dB: all ten at 20 dB. */
    static int lampFrame (float reductionDb, float skew) noexcept
    {
        auto p = (reductionDb < fullScaleReduction ? reductionDb : fullScaleReduction) / fullScaleReduction;
        p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);

        if (skew != 1.0f)
            p = std::pow (p, skew);

        return (int) std::lround ((float) lamps * p);
    }

    /** The whole number of dB printed under a gain-reduction lamp (1 to 10): the smallest
        reading that lights it, allowing for the number's one decimal, so a reading at or above
        the legend never shows under a dark lamp.
    */
    static int lampLegend (int lamp, float skew) noexcept
    {
        for (int decibels = 0; decibels < 100; ++decibels)
            if (lampFrame ((float) decibels - 0.05f, skew) >= lamp)
                return decibels;

        return 100;
    }

    static constexpr float fullScaleReduction = 20.0f;
    static constexpr int lamps = 10;
};
