#pragma once

#include "updates/UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace ostryn4::ui::detail
{
class SharedSettingsFile;
}

namespace ondrel::updates
{

/** The pause after the given number of failed checks in a row: one minute, doubling, at most six hours. */
juce::int64 backOffDelayMs (int failuresBefore) noexcept;

/** True when a check is due by the wall clock: never checked, a day or more ago, or a check time in the future
    (a clock that was wrong must not silence the check).
*/
bool isDueByWallClock (juce::int64 checkedAtMs, juce::int64 nowMs) noexcept;

/** Asks the update service, at most once a day and one request at a time on a worker thread, whether a newer
    version exists, and keeps the answer in the shared settings file so that every editor starts from it. A failed
    check is retried after a growing pause. Listeners hear of each successful check.

    The program shares one checker per process through getShared; it lives while somebody holds it, and its last
    release (on the message thread) cancels the request in flight and joins the worker.
*/
class Checker : public juce::ChangeBroadcaster
{
public:
    /** What a check depends on besides the network; tests replace the clocks, the random source and the time-outs.
        Empty functions take the real clock and a fresh random generator.
    */
    struct Options
    {
        std::function<juce::int64()> steadyClockMs; // monotonic
        std::function<juce::int64()> wallClockMs;   // ms since 1970
        std::function<int (int)> randomInt;         // uniform in 0 .. range - 1
        int connectTimeoutMs = 5000;
        int requestTimeoutMs = 12000;
    };

    /** The process's checker, made when none is alive. */
    static std::shared_ptr<Checker> getShared();

    /** The update service's address as built into the program (https, path "/api/updates"). */
    static juce::String serviceEndpoint();

    Checker();
    explicit Checker (Options options);
    ~Checker() override;

    /** Stores who asks and where, and loads the cached answer. An endpoint that is not https (or, for tests, http on
        127.0.0.1) is not stored, and no check starts.
    */
    void configure (const juce::String& product, const juce::String& installedVersion, const juce::String& endpoint);

    /** Message thread: starts a check on the worker when one is due; true when a worker was started. */
    bool checkIfDue();

    /** A copy of the cached answer. */
    UpdateInfo getInfo() const;

    /** True while a check is in progress. */
    bool isRunning() const noexcept { return running.load(); }

    /** The settings key of one of the check's own values: "updates." + product + "." + name. */
    juce::String settingsKey (const juce::String& name) const;

    /** Any thread: aborts the request in flight; the check then fails. */
    void cancel();

    /** Reads a reply body; see parseReplyText. */
    static UpdateInfo parseReply (const juce::String& json, const juce::String& product,
                                  const juce::String& installedVersion, const juce::String& serviceHost);

    juce::int64 steadyNowMs() const;

private:
    struct WorkerThread
    {
        bool cancelled = false; // guarded by streamLock
        bool started = false;
        std::thread thread;
    };

    class ExitListener;
    class ActiveStreamGuard;

    void loadCached();
    void runCheck();
    bool fetch();
    std::optional<juce::MemoryBlock> download (juce::String address);
    bool registerStream (juce::WebInputStream& stream);
    bool isCancelled() const;
    void scheduleNext (bool ok);
    juce::String readSetting (const juce::String& key, const juce::String& defaultValue) const;
    void writeSetting (const juce::String& key, const juce::String& value);

    Options options;
    mutable juce::CriticalSection infoLock;
    mutable juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    juce::String product, installedVersion, endpoint, serviceHost;
    const juce::String keyPrefix { "updates." };
    juce::int64 nextAllowedMs = 0;
    int failures = 0;
    UpdateInfo info;
    std::shared_ptr<ostryn4::ui::detail::SharedSettingsFile> settings;
    std::atomic<bool> running { false };
    std::unique_ptr<WorkerThread> worker;

    JUCE_DECLARE_NON_COPYABLE (Checker)
};

} // namespace ondrel::updates
