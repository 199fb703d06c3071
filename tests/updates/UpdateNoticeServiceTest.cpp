// The notice against a local update service, its release of the checker, and the real page opener with a stand-in
// for xdg-open.

#include "CheckerTestSupport.h"
#include "ui/DesktopOpener.h"
#include "NoticeTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace ondrel::updates;
using namespace testing_support;
using UpdateNoticeService = UpdateCheckTest;
using Reply = LoopbackHttpServer::Reply;

TEST_F (UpdateNoticeService, ANewerVersionFromTheServiceShowsTheChipAndTheCardOpensOnAClick)
{

    LoopbackHttpServer server (
        [] (const LoopbackHttpServer::Request&)
        {
        Reply reply;
        reply.body = R"({"latest": "2.2", "page": "https://127.0.0.1/quillfen/2.2"})";
        return reply;
    });

    FakeOpener opener;
    NoticeWindow window ({ server.address ("/api/updates"), opener.opener() }, { 371, 11, 118, 24 });
    auto& notice = *window.notice;
    EXPECT_FALSE (notice.getChip().isVisible());

    // The notice asks by itself once it shows: nobody calls the checker here.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice.getChip().isVisible(); }, 20000));
    EXPECT_EQ (notice.getChip().getText(), "UPDATE 2.2");
    EXPECT_EQ (server.getRequests().size(), 1u);

    window.clickCentreOf (notice.getChip());
    ASSERT_TRUE (notice.isCardOpen());
    EXPECT_TRUE (notice.getCard().isVisible());
    EXPECT_TRUE (notice.getCard().hasUpdateToShow());

    window.clickCentreOf (notice.getCard().getDownloadButton());
    EXPECT_EQ (opener.opened, juce::StringArray ("https://127.0.0.1/quillfen/2.2"));
    EXPECT_TRUE (notice.isCardOpen());
}

TEST_F (UpdateNoticeService, TheLastNoticeGoingCancelsTheRequestAndTheCheckerEndsSoonAfter)
{

    Reply stall;
    stall.kind = Reply::Kind::stall;
    LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return stall; });

    FakeOpener opener;
    std::weak_ptr<Checker> watch;

    {
        NoticeWindow window ({ server.address ("/api/updates"), opener.opener() });
        const auto shared = Checker::getShared();
        watch = shared;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return shared->isRunning(); }, 10000));
        ASSERT_TRUE (server.waitForHold());
        ASSERT_TRUE (shared->isRunning());
    }

    // The request ended because the client went away, and the checker is gone once its worker has ended.
    EXPECT_EQ (server.waitForHoldEnd(), LoopbackHttpServer::HoldEnd::clientClosed);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return watch.expired(); }, 10000));
}

TEST_F (UpdateNoticeService, ANoticeThatIsNotTheLastLeavesTheCheckToTheOthers)
{

    Reply stall;
    stall.kind = Reply::Kind::stall;
    LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request&) { return stall; });

    FakeOpener opener;
    NoticeWindow first ({ server.address ("/api/updates"), opener.opener() });
    const auto shared = Checker::getShared();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shared->isRunning(); }, 10000));
    ASSERT_TRUE (server.waitForHold());

    {
        UpdateNotice second (juce::Colour (0xFFFF4A2B), { server.address ("/api/updates"), opener.opener() });
    }

    EXPECT_TRUE (shared->isRunning());
    server.release();
}

//==============================================================================
/** A folder on PATH with a stand-in xdg-open that writes its arguments, one per line, and whether a given
    descriptor of the program was passed on to it. */
class FakeXdgOpen
{
public:
    FakeXdgOpen()
    {
        const auto script = folder.get().getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "out=\"$FAKE_OPENER_OUT\"\n"
                                "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                                "if [ -e \"/proc/$$/fd/$FAKE_OPENER_FD\" ]; then echo inherited >> \"$out.tmp\"; fi\n"
                                "mv \"$out.tmp\" \"$out\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        if (const auto* path = std::getenv ("PATH"))
            savedPath = path;

        ::setenv ("PATH", (folder.get().getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
        ::setenv ("FAKE_OPENER_OUT", output().getFullPathName().toRawUTF8(), 1);
    }

    ~FakeXdgOpen() { ::setenv ("PATH", savedPath.toRawUTF8(), 1); }

    juce::File output() const { return folder.get().getChildFile ("arguments.txt"); }

    ScopedTempFolder folder;
    juce::String savedPath;
};

TEST (PageOpener, TheAddressReachesTheOpenerAsOneArgumentThatNoShellReads)
{
    FakeXdgOpen fake;
    const auto marker = fake.folder.get().getChildFile ("ran");

    // A descriptor the program holds open without close-on-exec: the opener must not get it.
    const auto heldFd = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (heldFd, 3);
    ::setenv ("FAKE_OPENER_FD", juce::String (heldFd).toRawUTF8(), 1);

    const auto address = "https://updates.ondrel.example/a b;$(touch " + marker.getFullPathName() + ")`id`'\"";
    ASSERT_TRUE (openInDefaultBrowser (address));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return fake.output().existsAsFile(); }, 10000));
    juce::StringArray lines;
    lines.addLines (fake.output().loadFileAsString().trimEnd());
    EXPECT_EQ (lines, juce::StringArray ("1", address));
    EXPECT_FALSE (marker.exists());

    ::close (heldFd);
    ::unsetenv ("FAKE_OPENER_FD");

    // The ended opener is collected rather than left as a zombie: in the end this process has no child at all.
    const auto noChildLeft = []
    {
        ostryn4::ui::reapDesktopOpeners();
        siginfo_t info {};
        return ::waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    };
    EXPECT_TRUE (runMessageLoopUntil (noChildLeft, 10000));
}

TEST (PageOpener, AMissingOpenerIsReportedAsAFailure)
{
    ScopedTempFolder empty;
    const juce::String savedPath (std::getenv ("PATH"));
    ::setenv ("PATH", empty.get().getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (openInDefaultBrowser ("https://updates.ondrel.example/quillfen"));

    ::setenv ("PATH", savedPath.toRawUTF8(), 1);
}
} // namespace
