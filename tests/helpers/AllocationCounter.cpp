/*
 * Counts heap allocations per thread by replacing the executable's allocation functions. The
 * replacements raise a thread-local counter on the way to the real allocator, and a ScopedCount
 * remembers the counter's value at its construction and reports the growth since then. The counter
 * is never reset, so scopes can nest, and work on other threads does not show. Frees are not
 * counted.
 */
#include "helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// in the executable's own static TLS block, so reading it never allocates
thread_local std::size_t allocationsOnThisThread = 0;
} // namespace

AllocationCounter::ScopedCount::ScopedCount()
    : start (allocationsOnThisThread)
{
}

AllocationCounter::ScopedCount::~ScopedCount() = default;

std::size_t AllocationCounter::ScopedCount::allocations() const noexcept
{
    // If the counter stood at 40 on construction and is 43 now, this gives 3. It can be read
    // repeatedly while the scope lives.
    return allocationsOnThisThread - start;
}

void AllocationCounter::noteAllocation() noexcept
{
    ++allocationsOnThisThread;
}

//==============================================================================
// JUCE's buffers and arrays allocate with malloc, not new, so without a sanitizer (which owns
// malloc itself) the C allocation functions are replaced too, forwarding to glibc's own. Then
// operator new counts through malloc; with a sanitizer it counts for itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool countsMalloc = false;
#else
constexpr bool countsMalloc = true;

extern "C"
{
    // Declared by hand to reach glibc's allocator directly: calling malloc from the replacement
    // below would recurse without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_malloc (size);
    }

    // Both factors are passed on unmultiplied, which leaves the overflow check to glibc.
    void* calloc (std::size_t count, std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counts each call, even one that resizes the block in place.
        AllocationCounter::noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        AllocationCounter::noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
#endif

namespace
{
void noteNew() noexcept
{
    // When malloc counts, the call that follows raises the counter, so counting here too would
    // make one new look like two.
    if (! countsMalloc)
        AllocationCounter::noteAllocation();
}

void* countedAllocation (std::size_t size)
{
    noteNew();

    // malloc may return null for size 0, which would be mistaken for failure, while operator new
    // must return a non-null pointer; hence at least 1 byte.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
    noteNew();
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as standard aligned_alloc asks. With alignment 16,
    // size 20 gives 35 / 16 * 16 = 32, and size 0 gives 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}

void* countedNothrowAllocation (std::size_t size) noexcept
{
    noteNew();
    // Failure is returned as null, since this form must not throw.
    return std::malloc (size == 0 ? 1 : size);
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedNothrowAllocation (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedNothrowAllocation (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }

// The operators above take their memory from malloc or aligned_alloc, and free releases both, so
// the size and alignment arguments can be ignored.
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
