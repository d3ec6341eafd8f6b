#pragma once

#include <atomic>
#include <cstddef>

/** Counts the heap allocations that the thread holding a ScopedCount makes while it is alive.
    Other threads (the framework's timer thread posting its messages, say) are not counted, so a
    count only ever sees the work under test. The test binary replaces the global operator new
    and delete to feed it, so a test can assert that audio processing allocates nothing:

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

        /** Allocations this thread made since this count started; ask on the same thread. */
        std::size_t allocations() const noexcept;

    private:
        std::size_t start;
    };

    /** Called by the replaced operator new. */
    static void noteAllocation() noexcept;
};
