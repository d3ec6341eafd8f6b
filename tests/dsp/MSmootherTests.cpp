/*
 * Checks the smoother's coefficient limits, the speed of its exponential glide and the distance at
 * which it lands on the target.
 */
#include <gtest/gtest.h>

#include "engine/dsp/MSmoother.h"

TEST (MSmoother, CoefficientIsLimitedAndKeptInSinglePrecision)
{
    struct Case
    {
        double requested, expected;
    };

    const Case cases[] = {
        { 0.01, (double) 0.01f },
        { 5.0, (double) 0.9f },
        { 1.0e-9, (double) 1.0e-6f },
        { 0.0, (double) 0.001f },  // keeps the previous value
        { -1.0, (double) 0.001f }, // likewise
    };

    for (const auto& c : cases)
    {
        MSmoother smoother;
        smoother.setCoefficient (c.requested);
        EXPECT_EQ (smoother.getEffectiveCoefficient(), c.expected) << c.requested;
    }
}

TEST (MSmoother, GlidesWithATimeConstantOfAThousandStepsAndLandsOnTheTarget)
{
    MSmoother smoother;
    double value = 0.0;

    for (int i = 0; i < 1000; ++i)
        value = smoother.process (1.0);

    // With the default coefficient 0.001 the rest shrinks by 0.999 per step: 0.999^1000 = 0.3677
    // against e^-1 = 0.3679, which the tolerance covers.
    EXPECT_NEAR (value, 1.0 - std::exp (-1.0), 2.0e-4);

    // The landing distance lies between these two starts: 1.5e-6 short stays below the target,
    // 1.0e-6 short is set exactly on it.
    smoother.setState (1.0 - 1.5e-6);
    EXPECT_LT (smoother.process (1.0), 1.0);
    smoother.setState (1.0 - 1.0e-6);
    EXPECT_EQ (smoother.process (1.0), 1.0);
}
