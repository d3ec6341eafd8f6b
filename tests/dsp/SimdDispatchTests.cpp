#include <gtest/gtest.h>

#include "engine/dsp/SimdDispatch.h"

// The four-double versions call SLEEF's AVX2 functions, which use FMA: a CPU (or a virtual
// machine) that reports AVX2 with FMA masked must get the plain versions.
TEST (SimdDispatch, TakesTheFourDoubleVersionsOnlyWhereTheCpuHasAvx2AndFma)
{
    struct Case
    {
        bool avx2, fma, takesFourDoubleVersions;
    };

    for (const auto& c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false }, Case { false, false, false } })
    {
        SCOPED_TRACE (testing::Message() << "AVX2 " << c.avx2 << ", FMA " << c.fma);
        SimdDispatch::pretendCpuHas ({ c.avx2, c.fma });
        EXPECT_EQ (SimdDispatch::useAvx2(), MARVOLT_AVX2_AVAILABLE && c.takesFourDoubleVersions);

        // the comparing switch turns them off on any CPU
        SimdDispatch::avx2Allowed = false;
        EXPECT_FALSE (SimdDispatch::useAvx2());
        SimdDispatch::avx2Allowed = true;
    }

    SimdDispatch::askTheCpu();
}
