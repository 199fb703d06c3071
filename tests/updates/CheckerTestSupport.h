#pragma once

#include "LoopbackHttpServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestHelpers.h"
#include "ui/SharedSettingsFile.h"
#include "updates/Checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace testing_support
{
/** Each test starts as a user who has never run the program and leaves nothing behind for the tests after it: no
    shared settings file before or after (the test process's own, below its scratch home), and no shared checker
    still winding down a request once the test is over.
*/
class FreshUpdateState : public ::testing::Test
{
protected:
    FreshUpdateState() { forgetSettings(); }
    ~FreshUpdateState() override { forgetSettings(); }

    void TearDown() override
    {
        // A notice that goes while its request still runs leaves the shared checker to the message loop, which lets
        // go of it once the worker has ended; until then the worker may still write the settings.
        const std::weak_ptr<ondrel::updates::Checker> shared = ondrel::updates::Checker::getShared();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return shared.expired(); }, 30000))
            << "the shared checker outlived the test";
    }

private:
    static void forgetSettings()
    {
        const auto file = ostryn4::ui::detail::SharedSettingsFile::getDefaultFile();

        if (file.isAChildOf (juce::File (std::getenv ("HOME"))))
            file.deleteFile();
    }
};

/** A test of the update check from a clean start, with checks allowed. */
class UpdateCheckTest : public FreshUpdateState
{
private:
    // Checks start in this test, whatever the test process was started with.
    ScopedEnvironment updateChecksAllowed { "ONDREL_NO_UPDATE_CHECK", nullptr };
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
