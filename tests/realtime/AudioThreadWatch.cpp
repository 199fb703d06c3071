/*
 * Counts the heap allocations, frees, mutex locks and sleeps that a thread makes while a
 * ScopedAudioThreadWatch lives on it. Replacement C functions call note, which bumps a
 * thread-local counter only while that thread's flag is set, so other threads never count.
 * Allocations come from sanitizer hooks when a sanitizer is built in, otherwise from malloc-family
 * replacements that forward to the C library's internal entry points. The lock and sleep wrappers
 * look up the next definition through dlsym and cache it.
 */
#include "AudioThreadWatch.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

namespace audio_thread_watch
{
namespace
{
// Per thread, so a watch on one thread leaves every other thread's counts and flag untouched.
thread_local bool watching = false;
thread_local Counts counted;

// Takes a pointer to a Counts member, so every hook shares this one check of the flag.
inline void note (int Counts::*what) noexcept
{
    if (watching)
        ++(counted.*what);
}

// Resolves the next definition of the symbol after this one on first use and caches it; a race
// only repeats the same lookup and store.
template <typename Fn> Fn next (std::atomic<Fn>& cache, const char* name) noexcept
{
    auto fn = cache.load (std::memory_order_relaxed);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cache.store (fn, std::memory_order_relaxed);
    }
    return fn;
}
} // namespace

// Zeroes the counts before turning counting on, so each watch reports only its own lifetime.
ScopedAudioThreadWatch::ScopedAudioThreadWatch() noexcept
{
    counted = {};
    watching = true;
}

ScopedAudioThreadWatch::~ScopedAudioThreadWatch() { watching = false; }

Counts ScopedAudioThreadWatch::counts() const noexcept { return counted; }
} // namespace audio_thread_watch

using audio_thread_watch::Counts;
using audio_thread_watch::note;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer owns malloc; it reports every allocation and free through these hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, size_t) { note (&Counts::allocations); }
void onFree (const volatile void*) { note (&Counts::frees); }

// Initialised at static-initialisation time so the hooks are in place before any test runs.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

#else

// The C library's own allocator under the public names, so that every allocation of the program (operator new
// included) passes through here.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        note (&Counts::allocations);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        note (&Counts::allocations);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        note (&Counts::allocations);
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        note (&Counts::allocations);
        return __libc_memalign (alignment, size);
    }

    // Forwards to __libc_memalign, as no internal aligned_alloc entry is declared here.
    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        note (&Counts::allocations);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        note (&Counts::allocations);
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    // Freeing null is not counted, since no memory changes hands.
    void free (void* p) noexcept
    {
        if (p != nullptr)
            note (&Counts::frees);
        __libc_free (p);
    }
}

#endif

// Locks and sleeps, passed on to the next definition (the C library's, or the sanitizer's).
namespace
{
// Atomics let any thread fill in the cached pointers without a lock, which would otherwise recurse
// into the hook.
std::atomic<int (*) (pthread_mutex_t*)> realLock { nullptr }, realTryLock { nullptr };
std::atomic<int (*) (const timespec*, timespec*)> realNanosleep { nullptr };
std::atomic<int (*) (clockid_t, int, const timespec*, timespec*)> realClockNanosleep { nullptr };
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        note (&Counts::locks);
        return audio_thread_watch::next (realLock, "pthread_mutex_lock") (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
    {
        note (&Counts::locks);
        return audio_thread_watch::next (realTryLock, "pthread_mutex_trylock") (m);
    }

    int nanosleep (const timespec* duration, timespec* remaining)
    {
        note (&Counts::sleeps);
        return audio_thread_watch::next (realNanosleep, "nanosleep") (duration, remaining);
    }

    int clock_nanosleep (clockid_t clock, int flags, const timespec* until, timespec* remaining)
    {
        note (&Counts::sleeps);
        return audio_thread_watch::next (realClockNanosleep, "clock_nanosleep") (clock, flags, until, remaining);
    }
}
