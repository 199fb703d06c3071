#include "updates/RequestWatchdog.h"

#include <chrono>

namespace ondrel::updates
{

RequestWatchdog::RequestWatchdog (int timeoutMs, std::function<void()> onTimeout, std::function<void()> afterDeadline)
{
    // The thread owns the callbacks, so whatever they capture is released when the thread ends.
    thread =
        std::thread ([this, timeoutMs, callback = std::move (onTimeout), hook = std::move (afterDeadline)]() mutable
                     { run (timeoutMs, std::move (callback), std::move (hook)); });
}

RequestWatchdog::~RequestWatchdog() { stop(); }

void RequestWatchdog::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopped = true;
    }

    condition.notify_one();

    if (thread.joinable())
        thread.join();
}

void RequestWatchdog::run (int timeoutMs, std::function<void()> onTimeout, std::function<void()> afterDeadline)
{
    using Clock = std::chrono::steady_clock;

    std::unique_lock<std::mutex> lock (mutex);

    const auto now = Clock::now();
    auto deadline = now;

    if (timeoutMs > 0)
    {
        const auto span = std::chrono::duration_cast<Clock::duration> (std::chrono::milliseconds (timeoutMs));
        deadline = (Clock::time_point::max() - now < span) ? Clock::time_point::max() : now + span;
    }

    while (! stopped)
    {
        const auto current = Clock::now();

        if (current < deadline)
        {
            // Waking at least daily keeps each wait short enough for any clock's arithmetic.
            const auto oneDay = std::chrono::duration_cast<Clock::duration> (std::chrono::hours (24));
            const auto wakeAt = (deadline - current > oneDay) ? current + oneDay : deadline;
            condition.wait_until (lock, wakeAt);
            continue;
        }

        lock.unlock();

        if (afterDeadline != nullptr)
            afterDeadline();

        // stop() may have come in since the lock was let go, from a request that ended just as the time ran out: such
        // a request must not be cancelled.
        if (! stopped && onTimeout != nullptr)
            onTimeout();

        return;
    }
}

} // namespace ondrel::updates
