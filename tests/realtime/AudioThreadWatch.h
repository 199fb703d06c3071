#pragma once

/** Counts what the calling thread does that an audio thread must never do: heap allocations and frees, mutex locks
    and sleeps. Counting happens only on a thread inside a ScopedAudioThreadWatch; the hooks that feed it are
    replacements of the C library's functions that exist only in this test program.
*/
namespace audio_thread_watch
{
struct Counts
{
    int allocations = 0;
    int frees = 0;
    int locks = 0;
    int sleeps = 0;

    int total() const noexcept { return allocations + frees + locks + sleeps; }
};

/** Counts on the calling thread while it exists. */
class ScopedAudioThreadWatch
{
public:
    ScopedAudioThreadWatch() noexcept;
    ~ScopedAudioThreadWatch();

    Counts counts() const noexcept;
};
} // namespace audio_thread_watch
