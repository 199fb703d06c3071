#pragma once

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
    /** Starts the watchdog thread at once; throws std::system_error when no thread can be started. */
    RequestWatchdog (int timeoutMs, std::function<void()> onTimeout);

    /** Stops the watchdog. */
    ~RequestWatchdog();

    /** Prevents any further callback and waits for the thread, including a callback that is running. Must not be
        called from the callback itself (throws std::system_error, as joining oneself does).
    */
    void stop();

private:
    void run (int timeoutMs, std::function<void()> onTimeout);

    std::mutex mutex;
    std::condition_variable condition;
    bool stopped = false;
    std::thread thread;

    RequestWatchdog (const RequestWatchdog&) = delete;
    RequestWatchdog& operator= (const RequestWatchdog&) = delete;
};

} // namespace ondrel::updates
