#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while an instance is alive.
    The test binary replaces the global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    /** False in sanitizer builds, whose allocator the counter does not replace. */
    static bool available();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
};
