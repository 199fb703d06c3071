#include "updates/RequestWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <system_error>

namespace
{
using namespace ondrel::updates;
using namespace std::chrono_literals;

TEST (RequestWatchdog, StopBeforeTheTimeOutMeansNoCallback)
{
    std::atomic<int> calls { 0 };

    {
        RequestWatchdog watchdog (60 * 60 * 1000, [&] { ++calls; });
        watchdog.stop(); // would hang for an hour if stop did not wake the thread
        watchdog.stop(); // a second stop does nothing
    }

    {
        RequestWatchdog destroyedRunning (60 * 60 * 1000, [&] { ++calls; });
    }

    EXPECT_EQ (calls.load(), 0);
}

TEST (RequestWatchdog, AHangGivesExactlyOneCallback)
{
    for (const auto timeoutMs : { -5, 0, 20 })
    {
        std::atomic<int> calls { 0 };
        std::promise<std::thread::id> calledOn;

        RequestWatchdog watchdog (timeoutMs,
                                  [&]
                                  {
            if (++calls == 1)
                calledOn.set_value (std::this_thread::get_id());
        });

        const auto callbackThread = calledOn.get_future().get();
        watchdog.stop();

        EXPECT_EQ (calls.load(), 1) << timeoutMs;
        EXPECT_NE (callbackThread, std::this_thread::get_id()) << timeoutMs;
    }
}

TEST (RequestWatchdog, AStopAsTheDeadlinePassesStillMeansNoCallback)
{
    // The request ends at the very moment the time is up: after the watchdog has seen the deadline pass and let go of
    // its lock, before it calls. The stop comes from the watchdog's own thread here, at exactly that point; there it
    // stops the watchdog and then refuses to join its own thread.
    std::promise<RequestWatchdog*> made;
    auto madeFuture = made.get_future();
    std::promise<void> hookDone;
    std::atomic<int> calls { 0 };
    std::error_code stopError;

    RequestWatchdog watchdog (
        0, [&] { ++calls; },
        [&]
        {
        try
        {
            madeFuture.get()->stop();
        }
        catch (const std::system_error& e)
        {
            stopError = e.code();
        }

        hookDone.set_value();
        });

    made.set_value (&watchdog);
    hookDone.get_future().wait();
    watchdog.stop();

    EXPECT_EQ (stopError, std::errc::resource_deadlock_would_occur);
    EXPECT_EQ (calls.load(), 0);
}

TEST (RequestWatchdog, HugeTimeOutsDoNotOverflow)
{
    std::atomic<int> calls { 0 };
    RequestWatchdog watchdog (std::numeric_limits<int>::max(), [&] { ++calls; });
    watchdog.stop();
    EXPECT_EQ (calls.load(), 0);
}

TEST (RequestWatchdog, StopWaitsForARunningCallback)
{
    std::promise<void> entered;
    std::promise<void> release;
    auto releaseFuture = release.get_future();
    std::atomic<bool> finished { false };

    RequestWatchdog watchdog (0,
                              [&]
                              {
        entered.set_value();
        releaseFuture.wait();
        finished = true;
    });

    entered.get_future().wait();

    auto stopped = std::async (std::launch::async, [&] { watchdog.stop(); });
    EXPECT_EQ (stopped.wait_for (50ms), std::future_status::timeout);

    release.set_value();
    stopped.get();
    EXPECT_TRUE (finished.load());
}
} // namespace
