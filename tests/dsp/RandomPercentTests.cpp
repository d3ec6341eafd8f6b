/*
 * Checks that randomPercent (x) returns a random non-negative value below x / 100 on a grid of x /
 * 1000000, and that threads draw different sequences.
 */
#include <gtest/gtest.h>

#include "engine/dsp/RandomPercent.h"

#include <cmath>
#include <thread>
#include <vector>

TEST (RandomPercent, LiesBelowAHundredthOfXInMillionthSteps)
{
    for (const auto x : { 0.15, 0.1, 1.6 })
    {
        double lowest = 1.0, highest = -1.0;

        for (int i = 0; i < 20000; ++i)
        {
            const auto r = randomPercent (x);
            lowest = std::min (lowest, r);
            highest = std::max (highest, r);

            // Undoes the scaling to get the whole step number: with x = 1.6, a draw of 0.004 is
            // step 2500 of the 10000 possible.
            const auto steps = r / x * 1.0e6;
            EXPECT_NEAR (steps, std::round (steps), 1.0e-6) << r;
        }

        EXPECT_GE (lowest, 0.0);
        EXPECT_LT (highest, x / 100.0);
        // 20000 draws over 10000 steps should come close to both ends; a generator stuck in part
        // of the range fails here.
        EXPECT_GT (highest - lowest, 0.9 * x / 100.0);
    }

    EXPECT_EQ (randomPercent (0.0), 0.0);
}

TEST (RandomPercentConcurrency, EachThreadDrawsFromItsOwnSeededGenerator)
{
    constexpr int numThreads = 4, numDraws = 64;
    // Sized before the threads start, so the outer vector never moves and each thread appends only
    // to its own element. The join below must come before the sequences are compared.
    std::vector<std::vector<double>> draws (numThreads);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&draws, t]
                              {
                                  for (int i = 0; i < numDraws; ++i)
                                      draws[(size_t) t].push_back (randomPercent (100.0)); });

    for (auto& thread : threads)
        thread.join();

    // seeded separately: no two threads produce the same sequence
    for (int a = 0; a < numThreads; ++a)
        for (int b = a + 1; b < numThreads; ++b)
            EXPECT_NE (draws[(size_t) a], draws[(size_t) b]);
}
