/*
 * Checks the filter that FIRDecimator::design builds: its length, its symmetry about the largest
 * tap, and its gain at 0 Hz.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "engine/dsp/FIRDecimator.h"

TEST (FIRDecimator, DesignOfTheResamplerHas82TapsWithTheCentreAtTap41)
{
    FIRDecimator decimator;
    decimator.design (48000.0, 0.43 * 48000.0, 2, 80);

    ASSERT_EQ (decimator.getLength(), 82);
    const auto& taps = decimator.getCoefficients();

    EXPECT_EQ (taps[0], 0.0); // the one leading zero
    EXPECT_EQ (std::max_element (taps.begin(), taps.end()) - taps.begin(), 41);

    // symmetric about the centre
    for (int n = 1; n <= 40; ++n)
        EXPECT_NEAR (taps[(size_t) (41 - n)], taps[(size_t) (41 + n)], 1.0e-15) << n;

    // The taps add up to the gain at 0 Hz, so a steady input keeps its level.
    const auto sum = std::accumulate (taps.begin(), taps.end(), 0.0);
    EXPECT_NEAR (sum, 1.0, 1.0e-7);
}

TEST (FIRDecimator, LengthIsAMultipleOfTheFactor)
{
    struct Case
    {
        int factor, taps, length;
    };

    // Each length is the first multiple of the factor above taps + 1: 80 taps at factor 3 give 84,
    // although 81 is a multiple already.
    for (auto c : { Case { 2, 80, 82 }, Case { 2, 81, 84 }, Case { 3, 80, 84 }, Case { 4, 10, 12 } })
    {
        FIRDecimator decimator;
        decimator.design (44100.0, 0.43 * 44100.0, c.factor, c.taps);
        EXPECT_EQ (decimator.getLength(), c.length) << c.factor << " " << c.taps;
    }
}
