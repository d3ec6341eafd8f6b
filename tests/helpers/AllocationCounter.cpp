#include "helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

std::atomic<int> AllocationCounter::activeCounts { 0 };
std::atomic<std::size_t> AllocationCounter::total { 0 };

AllocationCounter::ScopedCount::ScopedCount()
    : start (total.load())
{
    ++activeCounts;
}

AllocationCounter::ScopedCount::~ScopedCount()
{
    --activeCounts;
}

std::size_t AllocationCounter::ScopedCount::allocations() const noexcept
{
    return total.load() - start;
}

void AllocationCounter::noteAllocation() noexcept
{
    if (activeCounts.load (std::memory_order_relaxed) > 0)
        total.fetch_add (1, std::memory_order_relaxed);
}

//==============================================================================
// The replaced global allocation functions: every form of new ends up here.
namespace
{
void* countedAllocation (std::size_t size)
{
    AllocationCounter::noteAllocation();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
    AllocationCounter::noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    AllocationCounter::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    AllocationCounter::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
