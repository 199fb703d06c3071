#pragma once

#include "LoopbackHttpServer.h"
#include "support/TestHelpers.h"
#include "ui/SharedSettingsFile.h"
#include "updates/Checker.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support
{
/** Lets checks start in this test, whatever the test process was started with; restores the variable after. */
class ScopedUpdateCheckAllowed
{
public:
    ScopedUpdateCheckAllowed()
    {
        if (const auto* value = std::getenv (name))
            saved = value;

        ::unsetenv (name);
    }

    ~ScopedUpdateCheckAllowed()
    {
        if (saved.has_value())
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    static constexpr const char* name = "ONDREL_NO_UPDATE_CHECK";
    std::optional<std::string> saved;
};

/** Clocks and a random source that only move when the test says so. The random source always answers the top of
    its range, the largest jitter, and remembers the range it was asked for.
*/
struct FakeTime
{
    std::atomic<juce::int64> steadyMs { 5000000 };
    std::atomic<juce::int64> wallMs { 1700000000000 };
    std::atomic<int> lastRandomRange { -1 };

    ondrel::updates::Checker::Options options (int requestTimeoutMs = 12000, int connectTimeoutMs = 5000)
    {
        ondrel::updates::Checker::Options o;
        o.steadyClockMs = [this] { return steadyMs.load(); };
        o.wallClockMs = [this] { return wallMs.load(); };
        o.randomInt = [this] (int range)
        {
            lastRandomRange = range;
            return range - 1;
        };
        o.requestTimeoutMs = requestTimeoutMs;
        o.connectTimeoutMs = connectTimeoutMs;
        return o;
    }
};

/** Counts change messages from a broadcaster. */
struct ChangeCounter : juce::ChangeListener
{
    std::atomic<int> count { 0 };
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

/** The process's shared settings file, held for the test's duration. */
inline std::shared_ptr<ostryn4::ui::detail::SharedSettingsFile> sharedSettings()
{
    return ostryn4::ui::detail::SharedSettingsFile::instance();
}

/** Runs the message loop until the checker's worker has ended; false when it has not within a generous bound. */
inline bool waitUntilIdle (const ondrel::updates::Checker& checker)
{
    return runMessageLoopUntil ([&] { return ! checker.isRunning(); }, 30000);
}
} // namespace testing_support
