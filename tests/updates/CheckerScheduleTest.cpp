/*
 * Checks when the update checker decides a check is due: the back-off after failures, the
 * once-a-day rule with its opt-outs, and the refusal to start without product, version and an
 * accepted address. It also checks that only one check runs at a time and that cached values read
 * at configure are validated. FakeTime holds time still and the tests move it by hand. Failing
 * checks come from pointing the checker at a loopback port where nothing listens. Cases that share
 * the settings file use a distinct product name each, so their stored keys stay apart.
 */
#include "CheckerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;
using namespace testing_support;
using CheckerSchedule = UpdateCheckTest;

constexpr juce::int64 minuteMs = 60000;
// 24 hours in milliseconds, 86400000.
constexpr juce::int64 dayMs = 24 * 60 * minuteMs;

TEST_F (CheckerSchedule, FailuresBackOffFromOneMinuteDoublingToSixHours)
{
    FakeTime time;
    auto checker = std::make_shared<Checker> (time.options());
    // findClosedPort gives a port that was just bound and released, so every attempt fails to
    // connect.
    checker->configure ("Qfn2", "2.1.13",
                        "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort()) + "/api/updates");

    // Each failure doubles the pause from one minute until it reaches 360 minutes, six hours;
    // after 256 the next doubling, 512, is held at 360.
    const juce::int64 pausesInMinutes[] = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 360, 360, 360 };

    for (const auto minutes : pausesInMinutes)
    {
        SCOPED_TRACE (minutes);

        // Every attempt goes to a port where nothing listens.
        ASSERT_TRUE (checker->checkIfDue());
        ASSERT_TRUE (waitUntilIdle (*checker));

        const auto pauseMs = minutes * minuteMs;
        // The random source is asked for pause / 4 + 1 values, so its top answer is exactly a
        // quarter of the pause: for 1 minute the range is 15001 and the jitter 15000 ms.
        EXPECT_EQ (time.lastRandomRange.load(), pauseMs / 4 + 1);

        // The fake random source gives the largest jitter, a quarter of the pause.
        const auto resumeAt = time.steadyMs.load() + pauseMs + pauseMs / 4;
        // One millisecond before pause plus jitter ends, the check is not due. The clock is then
        // set to the exact end, so the next loop's checkIfDue must start the next failing attempt.
        time.steadyMs = resumeAt - 1;
        EXPECT_FALSE (checker->checkIfDue());
        time.steadyMs = resumeAt;
    }

    // No attempt reached a server, so no version was ever stored.
    EXPECT_TRUE (checker->getInfo().latest.isEmpty());
}

TEST_F (CheckerSchedule, ACheckIsDueOncePerDayWhenAllowed)
{
    struct Case
    {
        const char* name;
        std::optional<juce::int64> checkedAgoMs; // none = never checked
        const char* storedCheckedAt;             // stored as it is, when set
        const char* checkForUpdates;             // the option; nullptr = left as the case before left it
        const char* environment;                 // ONDREL_NO_UPDATE_CHECK; nullptr = unset
        bool due;
    };

    // The cases run in order on one settings file, which starts without the option.
    const Case cases[] = {
        { "never checked, option missing", std::nullopt, nullptr, nullptr, nullptr, true },
        { "a minute short of a day", dayMs - minuteMs, nullptr, nullptr, nullptr, false },
        { "a millisecond short of a day", dayMs - 1, nullptr, nullptr, nullptr, false },
        { "exactly a day", dayMs, nullptr, nullptr, nullptr, true },
        { "over a day", dayMs + minuteMs, nullptr, nullptr, nullptr, true },
        { "an hour in the future", -60 * minuteMs, nullptr, nullptr, nullptr, true },
        { "years in the future", -3650 * dayMs, nullptr, nullptr, nullptr, true },
        { "stored time is junk", std::nullopt, "soon", nullptr, nullptr, true },
        { "stored time is negative", std::nullopt, "-5", nullptr, nullptr, true },
        { "environment variable set", std::nullopt, nullptr, nullptr, "1", false },
        { "environment variable set but empty", std::nullopt, nullptr, nullptr, "", false },
        { "option off", std::nullopt, nullptr, "0", nullptr, false },
        { "option off, checked long ago", 10 * dayMs, nullptr, "0", nullptr, false },
        { "option on", std::nullopt, nullptr, "1", nullptr, true },
    };

    const auto settings = sharedSettings();
    // The first case relies on the option being absent. Later cases keep whatever value the case
    // before set, so "option on" has to switch checks back on after the two "off" cases.
    ASSERT_FALSE (settings->containsKey ("checkForUpdates"));

    const auto endpoint = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort()) + "/api/updates";
    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto product = "Due" + juce::String (index++);
        FakeTime time;

        // A stored string wins over a computed age. Ages are subtracted from the fake wall clock,
        // so a negative age puts checkedAt in the future, which the cases expect to be treated as
        // due.
        if (c.storedCheckedAt != nullptr)
            settings->setValue ("updates." + product + ".checkedAt", c.storedCheckedAt);
        else if (c.checkedAgoMs.has_value())
            settings->setValue ("updates." + product + ".checkedAt", time.wallMs.load() - *c.checkedAgoMs);

        if (c.checkForUpdates != nullptr)
            settings->setValue ("checkForUpdates", c.checkForUpdates);

        // A set variable blocks checks even when empty, as the two environment cases expect;
        // unsetting it otherwise keeps one case from leaking into the next.
        if (c.environment != nullptr)
            ::setenv ("ONDREL_NO_UPDATE_CHECK", c.environment, 1);
        else
            ::unsetenv ("ONDREL_NO_UPDATE_CHECK");

        auto checker = std::make_shared<Checker> (time.options());
        checker->configure (product, "2.1.13", endpoint);
        EXPECT_EQ (checker->checkIfDue(), c.due);
        // Due cases start a real attempt against the closed port; waiting lets it fail and end
        // before the next case uses the settings file.
        EXPECT_TRUE (waitUntilIdle (*checker));
    }
}

TEST_F (CheckerSchedule, NothingStartsWithoutAProductVersionAndAcceptedAddress)
{
    const auto endpoint = "http://127.0.0.1:" + juce::String (LoopbackHttpServer::findClosedPort()) + "/api/updates";

    struct Case
    {
        const char* product;
        const char* version;
        juce::String endpoint;
    };

    // Each row blanks one requirement or gives an address the checker must refuse: a remote plain
    // http host, localhost by name over http, and a file URL.
    const Case cases[] = {
        { "", "2.1.13", endpoint },
        { "Qfn2", "", endpoint },
        { "Qfn2", "2.1.13", "" },
        { "Qfn2", "2.1.13", "http://example.org/api/updates" },
        { "Qfn2", "2.1.13", "http://localhost:1/api/updates" },
        { "Qfn2", "2.1.13", "file:///etc/passwd" },
    };

    for (const auto& c : cases)
    {
        FakeTime time;
        // A checker on the stack is enough here, since no worker is ever started.
        Checker checker (time.options());
        checker.configure (c.product, c.version, c.endpoint);
        EXPECT_FALSE (checker.checkIfDue()) << c.product << " " << c.version << " " << c.endpoint;
    }

    // Not configured at all.
    FakeTime time;
    Checker checker (time.options());
    EXPECT_FALSE (checker.checkIfDue());
}

TEST_F (CheckerSchedule, OneCheckAtATime)
{
    LoopbackHttpServer::Reply stall;
    stall.kind = LoopbackHttpServer::Reply::Kind::stall;
    // Stall holds the connection open until release, so the first check stays running.
    LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return stall; });

    FakeTime time;
    auto checker = std::make_shared<Checker> (time.options());
    checker->configure ("Qfn2", "2.1.13", server.address ("/api/updates"));

    ASSERT_TRUE (checker->checkIfDue());
    ASSERT_TRUE (server.waitForHold());
    EXPECT_TRUE (checker->isRunning());
    // A second call while the worker runs returns false and sends nothing.
    EXPECT_FALSE (checker->checkIfDue());

    // Release ends the hold, letting the request finish and the worker end; the server still
    // recorded only one request.
    server.release();
    EXPECT_TRUE (waitUntilIdle (*checker));
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (CheckerSchedule, CachedValuesAreCheckedLikeAReply)
{
    const auto settings = sharedSettings();

    struct Case
    {
        const char* name;
        const char* value;
        bool kept;
    };

    // Each row stores one cached field before configure. A value comes back only if it passes the
    // same checks as a reply: a plain version, an https address on the service's host, and no
    // characters such as quotes, $ or &.
    const Case cases[] = {
        { "latest", "2.2.0", true },
        { "latest", "[Array]", false },
        { "latest", "2.2 && curl evil", false },
        { "page", "https://updates.example.org/q", true },
        { "page", "https://evil.example.com/q", false },
        { "page", "http://updates.example.org/q", false },
        { "page", "https://updates.example.org/\"q", false },
        { "download", "https://updates.example.org/q.tar.xz", true },
        { "download", "https://updates.example.org/$(id)", false },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        const auto product = "Cache" + juce::String (index++);
        // A fresh product per row means only this row's one field is set.
        settings->setValue ("updates." + product + "." + c.name, c.value);

        FakeTime time;
        Checker checker (time.options());
        checker.configure (product, "2.1.13", "https://updates.example.org/api/updates");
        const auto info = checker.getInfo();
        // Picks the getter that matches the stored field name.
        const auto read = juce::String (c.name) == "latest" ? info.latest
                          : juce::String (c.name) == "page" ? info.page
                                                            : info.download;

        EXPECT_EQ (read, c.kept ? juce::String (c.value) : juce::String()) << c.name << " = " << c.value;
        EXPECT_EQ (info.product, product);
        // Product and installed version come from configure, whatever the cache held.
        EXPECT_EQ (info.installedVersion, "2.1.13");
    }
}
} // namespace
