#pragma once

#include <cstddef>

/** Counts the mutex locks the current thread takes while an instance is alive. The test binary
    interposes the pthread lock calls to feed it; a spin lock's try (an atomic exchange) is not
    a mutex and is not counted. */
class LockCounter
{
public:
    LockCounter();
    ~LockCounter();

    std::size_t count() const;

    /** False in sanitizer builds, whose own interceptors sit on the same calls. */
    static bool available();

    LockCounter (const LockCounter&) = delete;
    LockCounter& operator= (const LockCounter&) = delete;

private:
    std::size_t start;
};
