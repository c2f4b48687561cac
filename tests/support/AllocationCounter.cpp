/*
 * Routes the global operator new through malloc and tallies requests per thread while that
 * thread's counting depth is above zero. A counter notes the running total when built and raises
 * the depth; count() is the growth since then, so the total is never reset and counters can nest.
 * Both variables are thread-local, so a counter must be read and destroyed on the thread that made
 * it.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocations = 0;
thread_local int counting = 0;

void* allocate (std::size_t size)
{
    if (counting > 0)
        ++allocations;
    // malloc (0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting > 0)
        ++allocations;
    const auto a = static_cast<std::size_t> (alignment);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become (163 / 64) *
    // 64 = 128.
    if (void* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter() : start (allocations) { ++counting; }
AllocationCounter::~AllocationCounter() { --counting; }
std::size_t AllocationCounter::count() const { return allocations - start; }

// Sanitizer builds bring their own allocator hooks; the counter then only runs in normal builds.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would terminate the program, so failure becomes
    // null.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

bool AllocationCounter::available()
{
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}
