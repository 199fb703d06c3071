#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ondrel::updates
{

/** Bounds the time of one web request: unless stopped first, calls its callback once, on its own thread, when the
    time-out has passed. The callback must be safe to call from any thread.
*/
class RequestWatchdog
{
public:
    /** Starts the watchdog thread at once; throws std::system_error when no thread can be started. afterDeadline,
        when given, runs on the watchdog thread once the time-out has passed and the watchdog has let go of its lock,
        just before it looks again whether it was stopped; tests use it to stop the watchdog at that moment.
    */
    RequestWatchdog (int timeoutMs, std::function<void()> onTimeout, std::function<void()> afterDeadline = {});

    /** Stops the watchdog. */
    ~RequestWatchdog();

    /** Prevents any further callback and waits for the thread, including a callback that is running. Must not be
        called from the callback itself (throws std::system_error, as joining oneself does).
    */
    void stop();

private:
    void run (int timeoutMs, std::function<void()> onTimeout, std::function<void()> afterDeadline);

    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> stopped { false }; // set under the mutex, so that a waiting thread cannot miss it
    std::thread thread;

    RequestWatchdog (const RequestWatchdog&) = delete;
    RequestWatchdog& operator= (const RequestWatchdog&) = delete;
};

} // namespace ondrel::updates
