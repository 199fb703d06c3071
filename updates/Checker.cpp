/*
 * Runs a background update check and caches the result in the shared settings file. checkIfDue
 * starts a worker thread only when a settings switch, an environment variable, a day since the
 * last success and a steady-clock back-off after failures all allow it. The worker runs fetch,
 * which builds the query, downloads under a watchdog with redirects handled by hand, validates and
 * parses the reply, stores it under the product's keys and sends a change message. infoLock guards
 * the configuration, info and back-off state, and streamLock guards the worker, its cancelled flag
 * and the active stream. getShared hands out one live checker at a time.
 */
#include "updates/Checker.h"

#include "ui/SharedSettingsFile.h"
#include "updates/RequestWatchdog.h"
#include "updates/ServiceAddress.h"
#include "updates/UpdateReply.h"
#include "updates/VersionText.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#if JUCE_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace ondrel::updates
{
namespace
{
constexpr juce::int64 oneDayMs = 86400000;
constexpr juce::int64 longestPauseMs = 21600000;
// Caps the failure counter; backOffDelayMs already stops growing after 9.
constexpr int mostFailuresCounted = 16;
// Two redirects are followed; a third redirect reply fails the request.
constexpr int mostRedirects = 2;

/** A stored decimal time; anything else (signs, junk, more digits than an int64 holds) reads as never. */
juce::int64 parseStoredMs (const juce::String& text)
{
    // A 19-digit number can exceed the int64 maximum, so longer text is refused. The 0 returned
    // means never checked, which isDueByWallClock treats as due.
    if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
        return 0;

    return text.getLargeIntValue();
}

bool isRedirectStatus (int status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void lowerCurrentThreadPriority()
{
#if JUCE_LINUX
    // Best effort: the highest nice value for this thread alone; failure leaves the priority as it is.
    [[maybe_unused]] const auto result = ::setpriority (PRIO_PROCESS, (id_t)::gettid(), 19);
#endif
}
} // namespace

juce::int64 backOffDelayMs (int failuresBefore) noexcept
{
    // One minute, doubled once per earlier failure up to nine times and capped at 21600000 ms. For
    // example, 0 failures wait 60 s, 3 wait 480 s, and from 9 on, 60000 × 512 is cut to the cap.
    const auto doublings = juce::jlimit (0, 9, failuresBefore);
    return juce::jmin ((juce::int64) 60000 << doublings, longestPauseMs);
}

bool isDueByWallClock (juce::int64 checkedAtMs, juce::int64 nowMs) noexcept
{
    // The check is due when it has never run, when the wall clock is now earlier than the stored
    // time, or when a full day has passed.
    return checkedAtMs < 1 || nowMs < checkedAtMs || nowMs - checkedAtMs >= oneDayMs;
}

//==============================================================================
/** Aborts a request body upload once the worker is cancelled (the update query sends none, so cancel() does the
    real work by cancelling the stream).
*/
class Checker::ExitListener : public juce::WebInputStream::Listener
{
public:
    explicit ExitListener (const Checker& c)
        : checker (c)
    {
    }

    // Returning false aborts the upload.
    bool postDataSendProgress (juce::WebInputStream&, int, int) override { return ! checker.isCancelled(); }

private:
    const Checker& checker;
};

/** Clears the active stream when a request ends, before the stream itself goes. */
class Checker::ActiveStreamGuard
{
public:
    explicit ActiveStreamGuard (Checker& c)
        : checker (c)
    {
    }

    ~ActiveStreamGuard()
    {
        // Cleared under streamLock, so cancel can never call cancel() on a stream while it is
        // being destroyed.
        const juce::ScopedLock sl (checker.streamLock);
        checker.activeStream = nullptr;
    }

private:
    Checker& checker;

    JUCE_DECLARE_NON_COPYABLE (ActiveStreamGuard)
};

//==============================================================================
std::shared_ptr<Checker> Checker::getShared()
{
    static juce::SpinLock slotLock;
    // The slot keeps only a weak reference: the checker goes when its last holder drops it, and
    // the next call makes a new one.
    static std::weak_ptr<Checker> slot;

    const juce::SpinLock::ScopedLockType sl (slotLock);

    if (auto existing = slot.lock())
        return existing;

    auto made = std::make_shared<Checker>();
    slot = made;
    return made;
}

// The built-in service is only ever asked over https; plain http is accepted for a local test server alone.
static_assert (std::string_view (QUILLFEN_UPDATE_SERVICE_URL).starts_with ("https://"),
               "QUILLFEN_UPDATE_SERVICE_URL must be an https address");

juce::String Checker::serviceEndpoint() { return juce::String (QUILLFEN_UPDATE_SERVICE_URL) + "/api/updates"; }

Checker::Checker()
    : Checker (Options {})
{
}

Checker::Checker (Options optionsToUse)
    : options (std::move (optionsToUse))
    , settings (ostryn4::ui::detail::SharedSettingsFile::instance())
{
    // Any hook left empty in Options gets a real implementation here, so later code calls them
    // without null checks.
    if (options.steadyClockMs == nullptr)
        options.steadyClockMs = []
        {
            using namespace std::chrono;
            return (juce::int64) duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
        };

    if (options.wallClockMs == nullptr)
        options.wallClockMs = [] { return juce::Time::currentTimeMillis(); };

    if (options.randomInt == nullptr)
        options.randomInt = [] (int range) { return juce::Random().nextInt (range); };
}

Checker::~Checker()
{
    // Cancelling first makes a running download end early, so the join below does not wait out the
    // whole request.
    cancel();

    if (worker != nullptr && worker->thread.joinable())
    {
        // The worker never holds the checker, so the last release cannot happen on it.
        jassert (worker->thread.get_id() != std::this_thread::get_id());
        worker->thread.join();
    }

    // The settings are released only after the worker has ended, since the worker writes through
    // them.
    worker.reset();
    settings.reset();
}

void Checker::configure (const juce::String& newProduct, const juce::String& newInstalledVersion,
                         const juce::String& newEndpoint)
{
    const juce::ScopedLock sl (infoLock);
    product = newProduct;
    installedVersion = newInstalledVersion;
    // An endpoint that fails isAcceptedEndpoint is stored as empty, which checkIfDue and fetch
    // treat as having no service. loadCached then takes infoLock again through settingsKey, which
    // works because juce::CriticalSection is re-entrant.
    endpoint = isAcceptedEndpoint (newEndpoint) ? newEndpoint : juce::String();
    serviceHost = endpoint.isNotEmpty() ? ServiceAddress::parse (endpoint)->host : juce::String();
    loadCached();
}

void Checker::loadCached()
{
    // The settings file is outside input too: anything that would not have passed as a reply is dropped.
    const auto cachedLatest = readSetting (settingsKey ("latest"), {});
    const auto cachedPage = readSetting (settingsKey ("page"), {});
    const auto cachedDownload = readSetting (settingsKey ("download"), {});

    // info is rebuilt from scratch, so each cached value that fails its check reads as empty, and
    // checkedAt defaults to 0 (never checked).
    info = {};
    info.product = product;
    info.installedVersion = installedVersion;
    info.latest = isVersionText (cachedLatest) ? cachedLatest : juce::String();
    info.page = isAcceptedReplyAddress (cachedPage, serviceHost) ? cachedPage : juce::String();
    info.download = isAcceptedReplyAddress (cachedDownload, serviceHost) ? cachedDownload : juce::String();
    info.checkedAt = parseStoredMs (readSetting (settingsKey ("checkedAt"), "0"));
}

bool Checker::checkIfDue()
{
    // Setting the variable to any value turns checks off.
    if (std::getenv ("ONDREL_NO_UPDATE_CHECK") != nullptr)
        return false;

    if (settings != nullptr && ! settings->getBoolValue ("checkForUpdates", true))
        return false;

    // Only one check runs at a time.
    if (running.load())
        return false;

    {
        const juce::ScopedLock sl (infoLock);

        if (product.isEmpty() || installedVersion.isEmpty() || endpoint.isEmpty())
            return false;

        if (! isDueByWallClock (info.checkedAt, options.wallClockMs()))
            return false;

        // A nextAllowedMs of 0 means no back-off is pending.
        if (nextAllowedMs >= 1 && steadyNowMs() < nextAllowedMs)
            return false;
    }

    std::unique_ptr<WorkerThread> finished;

    {
        // The previous worker is swapped out under streamLock, so cancel and isCancelled never see
        // a half-replaced pointer. It is joined outside the lock, because a finishing worker may
        // still take that lock.
        const juce::ScopedLock sl (streamLock);
        finished = std::move (worker);
        worker = std::make_unique<WorkerThread>();
    }

    if (finished != nullptr && finished->thread.joinable())
        finished->thread.join();

    finished.reset();
    // Set before the thread exists, so the thread's own final running = false cannot be
    // overwritten by this line.
    running = true;

    try
    {
        worker->thread = std::thread ([this] { runCheck(); });
        worker->started = true;
    }
    catch (const std::system_error&)
    {
        // A thread that cannot be created counts as a failure and backs off like one.
        running = false;
        scheduleNext (false);
        return false;
    }

    return true;
}

UpdateInfo Checker::getInfo() const
{
    const juce::ScopedLock sl (infoLock);
    return info;
}

juce::String Checker::settingsKey (const juce::String& name) const
{
    const juce::ScopedLock sl (infoLock);
    return keyPrefix + product + "." + name;
}

void Checker::cancel()
{
    const juce::ScopedLock sl (streamLock);

    // Once the worker is cancelled, repeat calls do nothing.
    if (worker == nullptr || worker->cancelled)
        return;

    // Cancelling the active stream makes a blocked read on the worker end early.
    if (activeStream != nullptr)
        activeStream->cancel();

    worker->cancelled = true;
}

UpdateInfo Checker::parseReply (const juce::String& json, const juce::String& replyProduct,
                                const juce::String& replyInstalledVersion, const juce::String& replyServiceHost)
{
    return parseReplyText (json, replyProduct, replyInstalledVersion, replyServiceHost);
}

juce::int64 Checker::steadyNowMs() const { return options.steadyClockMs(); }

//==============================================================================
void Checker::runCheck()
{
    lowerCurrentThreadPriority();

    auto ok = false;

    try
    {
        ok = fetch();
    }
    catch (...)
    {
        // Any exception counts as a failure, so the back-off still applies and running is still
        // cleared.
        ok = false;
    }

    // The back-off is recorded before running is cleared, so a checkIfDue that sees the worker
    // finished also sees its back-off.
    scheduleNext (ok);
    running = false;
}

bool Checker::fetch()
{
    // Copied under the lock, so a configure call during the request changes neither what is asked
    // nor how the reply is checked.
    juce::String askProduct, askVersion, askEndpoint, askHost;

    {
        const juce::ScopedLock sl (infoLock);
        askProduct = product;
        askVersion = installedVersion;
        askEndpoint = endpoint;
        askHost = serviceHost;
    }

    if (askEndpoint.isEmpty())
        return false;

    const auto address = juce::URL (askEndpoint)
                             .withParameter ("product", askProduct)
                             .withParameter ("platform", platformName())
                             .withParameter ("version", askVersion)
                             .toString (true);

    std::optional<juce::MemoryBlock> body;

    {
        // The watchdog gets the request timeout and a callback that cancels this check.
        RequestWatchdog watchdog (options.requestTimeoutMs, [this] { cancel(); });
        body = download (address);

        // Stopped here, outside the stream lock, which its callback takes.
        watchdog.stop();
    }

    // A cancelled check counts as a failure even if a body arrived.
    if (! body.has_value() || body->isEmpty() || isCancelled())
        return false;

    auto reply = parseReply (juce::String::fromUTF8 (static_cast<const char*> (body->getData()), (int) body->getSize()),
                             askProduct, askVersion, askHost);

    // A reply with no latest version counts as a failure, and the cached info stays as it was.
    if (reply.latest.isEmpty())
        return false;

    // The wall-clock time of this success, which isDueByWallClock measures the next day from.
    reply.checkedAt = options.wallClockMs();

    {
        const juce::ScopedLock sl (infoLock);
        info = reply;
    }

    // The keys are built from askProduct, so the values go under the product that was actually
    // asked about.
    writeSetting (keyPrefix + askProduct + ".latest", reply.latest);
    writeSetting (keyPrefix + askProduct + ".page", reply.page);
    writeSetting (keyPrefix + askProduct + ".download", reply.download);
    writeSetting (keyPrefix + askProduct + ".checkedAt", juce::String (reply.checkedAt));

    // Listeners are told only after both info and the settings hold the new reply.
    sendChangeMessage();
    return true;
}

std::optional<juce::MemoryBlock> Checker::download (juce::String address)
{
    // Redirects are followed here rather than by the stream, so that each target can be checked first.
    for (int redirects = 0;; ++redirects)
    {
        // Each pass opens a fresh stream for the current address.
        juce::WebInputStream stream (juce::URL (address), false);
        stream.withExtraHeaders ("Accept: application/json")
            .withConnectionTimeout (options.connectTimeoutMs)
            .withNumRedirectsToFollow (0);

        // Fails at once when the check was cancelled before this stream could be registered.
        if (! registerStream (stream))
            return std::nullopt;

        // Declared after the stream, so it is destroyed first and clears activeStream while the
        // stream still exists.
        const ActiveStreamGuard guard (*this);
        ExitListener listener (*this);

        if (! stream.connect (&listener))
            return std::nullopt;

        const auto status = stream.getStatusCode();

        if (isRedirectStatus (status))
        {
            if (redirects >= mostRedirects)
                return std::nullopt;

            // resolveRedirect checks the Location target against the current address; any refusal
            // ends the download.
            const auto next = resolveRedirect (address, stream.getResponseHeaders()["Location"]);

            if (! next.has_value())
                return std::nullopt;

            address = *next;
            continue;
        }

        if (status != 200)
            return std::nullopt;

        juce::MemoryOutputStream body;
        char buffer[1024];

        for (;;)
        {
            if (isCancelled())
                return std::nullopt;

            const auto numRead = stream.read (buffer, (int) sizeof (buffer));

            if (numRead <= 0)
                break;

            // The size check comes before the write, so the body never grows past maxReplyBytes.
            if (body.getDataSize() + (size_t) numRead > (size_t) maxReplyBytes)
                return std::nullopt;

            body.write (buffer, (size_t) numRead);
        }

        // A read that ended in an error, or a body that is not valid UTF-8, is rejected before
        // parsing.
        if (stream.isError() || ! isValidUtf8 (body.getData(), body.getDataSize()))
            return std::nullopt;

        return body.getMemoryBlock();
    }
}

bool Checker::registerStream (juce::WebInputStream& stream)
{
    const juce::ScopedLock sl (streamLock);

    // Checked under the lock that cancel takes, so a cancel either finds this stream and aborts it
    // or has already marked the worker cancelled.
    if (worker != nullptr && worker->cancelled)
        return false;

    activeStream = &stream;
    return true;
}

bool Checker::isCancelled() const
{
    const juce::ScopedLock sl (streamLock);
    return worker != nullptr && worker->cancelled;
}

void Checker::scheduleNext (bool ok)
{
    const juce::ScopedLock sl (infoLock);

    if (ok)
    {
        failures = 0;
        nextAllowedMs = 0;
        return;
    }

    // The delay uses the count from before this failure. For example, a first failure waits 60 s
    // plus a random jitter of 0 to 15000 ms (nextInt of 15001).
    const auto delayMs = backOffDelayMs (failures);
    failures = juce::jmin (failures + 1, mostFailuresCounted);
    const auto jitterMs = (juce::int64) options.randomInt ((int) (delayMs / 4 + 1));
    // Measured on the steady clock, so changes to the wall clock do not stretch or shorten the
    // pause.
    nextAllowedMs = steadyNowMs() + delayMs + jitterMs;
}

//==============================================================================
juce::String Checker::readSetting (const juce::String& key, const juce::String& defaultValue) const
{
    // With no settings file, every read returns its default and every write is dropped.
    return settings != nullptr ? settings->getValue (key, defaultValue) : defaultValue;
}

void Checker::writeSetting (const juce::String& key, const juce::String& value)
{
    if (settings != nullptr)
        settings->setValue (key, value);
}

} // namespace ondrel::updates
