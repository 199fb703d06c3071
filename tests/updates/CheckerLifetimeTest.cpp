#include "CheckerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;
using namespace testing_support;
using CheckerLifetime = UpdateCheckTest;

TEST_F (CheckerLifetime, OneSharedCheckerWhileSomebodyHoldsIt)
{
    auto first = Checker::getShared();
    auto second = Checker::getShared();
    EXPECT_EQ (first, second);

    const std::weak_ptr<Checker> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watch.expired());

    auto third = Checker::getShared();
    EXPECT_NE (third, nullptr);
}

TEST_F (CheckerLifetime, DestroyingTheLastHolderDuringAStalledRequestCancelsIt)
{
    LoopbackHttpServer::Reply stall;
    stall.kind = LoopbackHttpServer::Reply::Kind::stall;
    LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return stall; });

    // No time-out of its own would end this request before the server gives up.
    FakeTime time;
    auto checker = std::make_shared<Checker> (time.options (600000, 600000));
    ChangeCounter changes;
    checker->addChangeListener (&changes);
    checker->configure ("Qfn2", "2.1.13", server.address ("/api/updates"));

    ASSERT_TRUE (checker->checkIfDue());
    ASSERT_TRUE (server.waitForHold());

    checker.reset();

    // The request ended because the client went away, not because the server let go.
    EXPECT_EQ (server.waitForHoldEnd(), LoopbackHttpServer::HoldEnd::clientClosed);

    runMessageLoopFor (100);
    EXPECT_EQ (changes.count.load(), 0);
}

TEST_F (CheckerLifetime, DestroyingAfterASuccessSendsNoLateCallback)
{
    LoopbackHttpServer server (
        [] (const LoopbackHttpServer::Request&)
        {
        LoopbackHttpServer::Reply reply;
        reply.body = R"({"latest": "2.2.0"})";
        return reply;
    });

    FakeTime time;
    auto checker = std::make_shared<Checker> (time.options());
    ChangeCounter changes;
    checker->addChangeListener (&changes);
    checker->configure ("Late", "2.1.13", server.address ("/api/updates"));

    ASSERT_TRUE (checker->checkIfDue());
    // Waits without running the message loop, so the change message stays queued; the checker goes before it is
    // delivered.
    for (int i = 0; i < 30000 && checker->isRunning(); ++i)
        juce::Thread::sleep (1);

    ASSERT_FALSE (checker->isRunning());
    EXPECT_EQ (changes.count.load(), 0);
    checker.reset();
    runMessageLoopFor (100);
    EXPECT_EQ (changes.count.load(), 0);
}
} // namespace
