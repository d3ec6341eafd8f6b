#pragma once

#include <atomic>
#include <cstddef>

/** Counts heap allocations made by any thread while a ScopedCount is alive. The test binary
    replaces the global operator new and delete to feed it, so a test can assert that audio
    processing allocates nothing:

        AllocationCounter::ScopedCount count;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (count.allocations(), 0);
*/
class AllocationCounter
{
public:
    class ScopedCount
    {
    public:
        ScopedCount();
        ~ScopedCount();

        /** Allocations seen since this count started. */
        std::size_t allocations() const noexcept;

    private:
        std::size_t start;
    };

    /** Called by the replaced operator new. */
    static void noteAllocation() noexcept;

private:
    static std::atomic<int> activeCounts;
    static std::atomic<std::size_t> total;
};
