/*
 * Drives the update checker against a local HTTP server that each test scripts, and checks what
 * the checker sends, stores, announces and refuses. Each test builds a FakeTime so clocks and
 * jitter move only when told. It creates a checker from those options, configures product, version
 * and endpoint, calls checkIfDue and waits for the worker with waitUntilIdle. Only then does it
 * read getInfo, the shared settings and the server's recorded requests. Failures must leave
 * nothing stored and must back off, and redirects, stalls and endpoint rules each get their own
 * test.
 */
#include "CheckerTestSupport.h"

#include "updates/ServiceAddress.h"
#include "updates/UpdateReply.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;
using namespace testing_support;
using CheckerExchange = UpdateCheckTest;
using Reply = LoopbackHttpServer::Reply;

// The first back-off pause is one minute, 60000 ms, and FakeTime's random source always picks the
// top of the jitter range, a quarter of the pause, 15000 ms. So 75000 ms is the earliest a failed
// check is due again.
constexpr juce::int64 firstPauseWithJitterMs = 60000 + 15000;

// Status defaults to 200, and the kind is left as Reply sets it; callers change the kind
// themselves for closes or stalls.
Reply jsonReply (std::string body, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move (body);
    return reply;
}

/** A valid reply padded with spaces inside the object to exactly the given size. */
std::string paddedReply (size_t size)
{
    // The head is 18 characters, so the padding is size - 19 spaces plus the closing brace:
    // paddedReply (20) gives the head, one space and the brace. The space count is computed
    // unsigned, so size must be at least 19.
    const std::string head = R"({"latest": "2.2.0")";
    return head + std::string (size - head.size() - 1, ' ') + "}";
}

TEST_F (CheckerExchange, AGoodReplyIsStoredAndAnnounced)
{
    const auto settings = sharedSettings();
    FakeTime time;

    LoopbackHttpServer server (
        [] (const LoopbackHttpServer::Request&)
        {
        return jsonReply (R"({"latest": "2.2.0", "page": "https://127.0.0.1/quillfen",
                                  "download": {"win": "https://127.0.0.1/q.exe", "linux": "https://127.0.0.1/q.tar.xz"}})");
    });

    auto checker = std::make_shared<Checker> (time.options());
    ChangeCounter changes;
    checker->addChangeListener (&changes);
    checker->configure ("Qfn2", "2.1.13", server.address ("/api/updates"));

    ASSERT_TRUE (checker->checkIfDue());
    ASSERT_TRUE (waitUntilIdle (*checker));
    // The change message arrives through the message loop, so the loop is pumped until the counter
    // moves rather than read straight after the worker ends.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes.count.load() > 0; }));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target, "/api/updates?product=Qfn2&platform=" + platformName() + "&version=2.1.13");
    EXPECT_EQ (requests[0].headers["Accept"], "application/json");

    const auto info = checker->getInfo();
    EXPECT_EQ (info.product, "Qfn2");
    EXPECT_EQ (info.installedVersion, "2.1.13");
    EXPECT_EQ (info.latest, "2.2.0");
    EXPECT_EQ (info.page, "https://127.0.0.1/quillfen");
    // The reply lists one download per platform and the linux entry is expected, so this
    // expectation holds only when the test runs on Linux.
    EXPECT_EQ (info.download, "https://127.0.0.1/q.tar.xz");
    // checkedAt is taken from the fake wall clock at the moment of the check, so it equals wallMs
    // exactly.
    EXPECT_EQ (info.checkedAt, time.wallMs.load());

    // Kept in the shared settings file, below the test's own configuration folder.
    EXPECT_EQ (settings->getValue ("updates.Qfn2.latest"), "2.2.0");
    EXPECT_EQ (settings->getValue ("updates.Qfn2.page"), "https://127.0.0.1/quillfen");
    EXPECT_EQ (settings->getValue ("updates.Qfn2.download"), "https://127.0.0.1/q.tar.xz");
    EXPECT_EQ (settings->getValue ("updates.Qfn2.checkedAt"), juce::String (time.wallMs.load()));
    EXPECT_TRUE (settings->getFile().existsAsFile());
    EXPECT_TRUE (settings->getFile().isAChildOf (juce::File (std::getenv ("HOME"))));
    EXPECT_TRUE (settings->getFile().loadFileAsString().contains ("updates.Qfn2.checkedAt"));

    // Nothing more today, and a new checker starts from the stored answer.
    EXPECT_FALSE (checker->checkIfDue());
    checker->removeChangeListener (&changes);

    // A second checker for the same product reads the stored answer during configure and makes no
    // request, so the server still holds just one request.
    auto next = std::make_shared<Checker> (time.options());
    next->configure ("Qfn2", "2.1.13", server.address ("/api/updates"));
    EXPECT_EQ (next->getInfo(), info);
    EXPECT_FALSE (next->checkIfDue());
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (CheckerExchange, EveryBadReplyFailsAndBacksOff)
{
    struct Case
    {
        const char* name;
        Reply reply;
        const char* latest; // empty = the check fails
    };

    Reply closeAtOnce;
    closeAtOnce.kind = Reply::Kind::closeAtOnce;

    auto notFound = jsonReply (R"({"latest": "2.2.0"})", 404);
    auto serverError = jsonReply (R"({"latest": "2.2.0"})", 500);

    // Five thousand nested arrays inside an otherwise valid object; the check must fail rather
    // than accept latest.
    auto nested =
        std::string (R"({"latest": "2.2.0", "x": )") + std::string (5000, '[') + std::string (5000, ']') + "}";

    // The only success is a reply exactly maxReplyBytes long, and one byte more fails. The NUL
    // case passes an explicit length of 24, which is 19 for the JSON object plus the NUL and four
    // bytes after it, so the NUL really reaches the body.
    const Case cases[] = {
        { "exactly at the size cap", jsonReply (paddedReply ((size_t) maxReplyBytes)), "2.2.0" },
        { "404 with a JSON body", notFound, "" },
        { "500", serverError, "" },
        { "empty body", jsonReply (""), "" },
        { "not JSON", jsonReply ("<html>latest 2.2.0</html>"), "" },
        { "a JSON array", jsonReply (R"(["2.2.0"])"), "" },
        { "latest is a number", jsonReply (R"({"latest": 2.10})"), "" },
        { "latest is an object", jsonReply (R"({"latest": {"v": "2.2.0"}})"), "" },
        { "no version", jsonReply (R"({"page": "https://127.0.0.1/q"})"), "" },
        { "one byte over the size cap", jsonReply (paddedReply ((size_t) maxReplyBytes + 1)), "" },
        { "far over the size cap", jsonReply (paddedReply (200000)), "" },
        { "deeply nested", jsonReply (nested), "" },
        { "not UTF-8", jsonReply ("{\"latest\": \"2.2.0\", \"x\": \"\xc0\xaf\"}"), "" },
        { "a NUL in the body", jsonReply (std::string ("{\"latest\": \"2.2.0\"}\0junk", 24)), "" },
        { "connection closed without a reply", closeAtOnce, "" },
    };

    const auto settings = sharedSettings();
    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own product name, so keys written by earlier cases in the shared
        // settings file cannot make a later case look already checked.
        const auto product = "Case" + juce::String (index++);

        FakeTime time;
        // The handler captures the case by reference and returns the same reply for every
        // connection.
        LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return c.reply; });
        auto checker = std::make_shared<Checker> (time.options());
        ChangeCounter changes;
        checker->addChangeListener (&changes);
        checker->configure (product, "2.1.13", server.address ("/api/updates"));

        ASSERT_TRUE (checker->checkIfDue());
        ASSERT_TRUE (waitUntilIdle (*checker));
        // Gives a queued change message 20 ms of message loop to arrive, so a failing case that
        // wrongly announced a change would still be counted.
        runMessageLoopFor (20);

        const auto succeeded = juce::String (c.latest).isNotEmpty();
        EXPECT_EQ (checker->getInfo().latest, juce::String (c.latest));
        EXPECT_EQ (changes.count.load(), succeeded ? 1 : 0);
        // Only a success writes checkedAt to the settings; a failure leaves the key absent.
        EXPECT_EQ (settings->containsKey (checker->settingsKey ("checkedAt")), succeeded);
        EXPECT_EQ (server.getRequests().size(), 1u);

        if (! succeeded)
        {
            // Backed off: not again at once, but after the first pause (plus the largest jitter).
            EXPECT_FALSE (checker->checkIfDue());
            time.steadyMs += firstPauseWithJitterMs;
            EXPECT_TRUE (checker->checkIfDue());
            // The second attempt fails in the same way; waiting keeps its worker from running into
            // the next case.
            EXPECT_TRUE (waitUntilIdle (*checker));
        }

        checker->removeChangeListener (&changes);
    }
}

TEST_F (CheckerExchange, TheWatchdogCancelsStalledAndDrippingRequests)
{

    // Stall accepts the request and never answers. Drip sends headers promising a large body and
    // then one space at a time, so data keeps arriving without the reply ever completing.
    for (const auto kind : { Reply::Kind::stall, Reply::Kind::drip })
    {
        SCOPED_TRACE (kind == Reply::Kind::stall ? "stall" : "drip");

        Reply reply;
        reply.kind = kind;
        LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return reply; });

        // The stream's own time-outs are far away, so only the watchdog can end the request.
        FakeTime time;
        // The arguments are the request time-out, 1000 ms, and the connect time-out, 120000 ms, in
        // the order FakeTime::options takes them.
        auto checker = std::make_shared<Checker> (time.options (1000, 120000));
        checker->configure ("Qfn2", "2.1.13", server.address ("/api/updates"));

        ASSERT_TRUE (checker->checkIfDue());
        // waitForHold returns once the server has the connection in its hold loop, so the checker
        // is known to be mid-request.
        EXPECT_TRUE (server.waitForHold());
        ASSERT_TRUE (waitUntilIdle (*checker));
        // clientClosed means the checker dropped the connection; serverBound would mean the
        // server's own lifetime ran out first.
        EXPECT_EQ (server.waitForHoldEnd(), LoopbackHttpServer::HoldEnd::clientClosed);

        EXPECT_TRUE (checker->getInfo().latest.isEmpty());
        // A cancelled request counts as a failure and starts the one-minute back-off.
        EXPECT_FALSE (checker->checkIfDue());
        time.steadyMs += firstPauseWithJitterMs;
        EXPECT_TRUE (checker->checkIfDue());
        checker.reset(); // cancels the second request
    }
}

TEST_F (CheckerExchange, RedirectsAreFollowedOnlyToHttps)
{

    // The target answers any real HTTP request, but closes at once when the bytes did not parse as
    // HTTP, which leaves method empty, so a handshake attempt ends quickly.
    LoopbackHttpServer target (
        [] (const LoopbackHttpServer::Request& request)
        {
        Reply reply = jsonReply (R"({"latest": "2.2.0"})");

        if (request.method.isEmpty())
            reply.kind = Reply::Kind::closeAtOnce;

        return reply;
    });

    // Starts with a colon and the port so it can follow either scheme and the loopback address.
    const auto targetPath = ":" + juce::String (target.getPort()) + "/api/updates";

    struct Case
    {
        juce::String location;
        bool followed;
    };

    // Only the https location is expected to be followed. In all three cases no version is stored,
    // since the followed request never completes.
    const Case cases[] = {
        { "http://127.0.0.1" + targetPath, false },
        { "/elsewhere", false }, // a path on a plain http service stays plain http
        { "https://127.0.0.1" + targetPath, true },
    };

    // The target server lives across all cases, so its recorded requests accumulate and the
    // expected count grows only on followed cases.
    size_t expectedAtTarget = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.location);

        // A fresh origin per case answers 302 with that case's Location header. The header string
        // carries its own line end because the server inserts it as it is.
        LoopbackHttpServer origin (
            [&] (const LoopbackHttpServer::Request&)
            {
            Reply reply = jsonReply ("", 302);
            reply.headers = "Location: " + c.location + "\r\n";
            return reply;
        });

        FakeTime time;
        auto checker = std::make_shared<Checker> (time.options());
        checker->configure ("Qfn2", "2.1.13", origin.address ("/api/updates"));

        ASSERT_TRUE (checker->checkIfDue());
        ASSERT_TRUE (waitUntilIdle (*checker));
        EXPECT_TRUE (checker->getInfo().latest.isEmpty());
        EXPECT_EQ (origin.getRequests().size(), 1u);

        if (c.followed)
            ++expectedAtTarget;

        const auto atTarget = target.getRequests();
        ASSERT_EQ (atTarget.size(), expectedAtTarget);

        // Followed as https: the target heard a TLS handshake, not a plain request.
        if (c.followed)
        {
            EXPECT_TRUE (atTarget.back().method.isEmpty());
            EXPECT_EQ ((unsigned char) atTarget.back().raw.at (0), 0x16);
        }
    }
}

TEST_F (CheckerExchange, OnlyTheBuiltInServiceOrALocalTestServerIsAsked)
{
    // The built-in address must be https, end in the API path and pass isAcceptedEndpoint before
    // its http twin is tried below.
    const auto builtIn = Checker::serviceEndpoint();
    EXPECT_TRUE (builtIn.startsWith ("https://")) << builtIn;
    EXPECT_TRUE (builtIn.endsWith ("/api/updates")) << builtIn;
    EXPECT_TRUE (isAcceptedEndpoint (builtIn)) << builtIn;

    // The same service over plain http is refused: the check never starts.
    FakeTime time;
    auto checker = std::make_shared<Checker> (time.options());
    checker->configure ("Qfn2", "2.1.13", builtIn.replace ("https://", "http://"));
    EXPECT_FALSE (checker->checkIfDue());
}
} // namespace
