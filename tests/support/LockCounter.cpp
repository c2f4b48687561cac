/*
 * Defines the pthread lock functions itself, so calls bound to these definitions add to a
 * per-thread tally before going on to the real ones. A counter reports the tally's growth since it
 * was built, and a depth rather than a flag lets counters nest.
 */
#include "LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local std::size_t locks = 0;
thread_local int counting = 0;

template <typename Function>
Function next (const char* name)
{
    // RTLD_NEXT searches after this binary; an ordinary lookup could find the wrapper again and
    // recurse endlessly.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

LockCounter::LockCounter() : start (locks) { ++counting; }
LockCounter::~LockCounter() { --counting; }
std::size_t LockCounter::count() const { return locks - start; }

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
bool LockCounter::available() { return true; }

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        // Counted before the real call, so a failed attempt counts too.
        if (counting > 0)
            ++locks;
        return real (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
        if (counting > 0)
            ++locks;
        return real (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
        if (counting > 0)
            ++locks;
        return real (lock);
    }
}
#else
bool LockCounter::available() { return false; }
#endif
