#pragma once

#include <juce_core/juce_core.h>

/** The time-to-coefficient rule that the level followers share. With a speed factor F the rate
    scale is k = -2π F / fs, and a time t gives the one-pole coefficient exp (k / t). F = 1000
    makes t a time in milliseconds; a smaller F stretches every time by 1000 / F.
*/
namespace DetectorBallistics
{
/** The scale k before prepare: the millisecond rule at 44.1 kHz, rounded as shipped. */
constexpr double initialScale = -0.142;

/** Times below this give coefficient 0: the follower then jumps to its input. */
constexpr double shortestTime = 0.001;

inline double scaleFor (double speedFactor, double sampleRate) noexcept
{
    return -juce::MathConstants<double>::twoPi * speedFactor / sampleRate;
}

inline double coefficientFor (double scale, double time) noexcept
{
    return time < shortestTime ? 0.0 : std::exp (scale / time);
}
} // namespace DetectorBallistics
