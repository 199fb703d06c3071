/*
 * Tests the update notice (chip and card) and the card alone, feeding versions through storeAnswer
 * and reading back what the widgets show. The opener only records addresses, so nothing is
 * launched. The cases cover how the version order drives the chip, how Later is kept in the shared
 * settings, the card and button geometry, where the chip sits, which clicks reach the editor
 * beneath, which download page may be opened, and the lighter accent colour.
 */
#include "CheckerTestSupport.h"
#include "NoticeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;
using namespace testing_support;

class UpdateNoticeTest : public FreshUpdateState
{
protected:
    // Every notice and card here gets this opener, and its opened list is what the tests check.
    FakeOpener opener;
};

TEST_F (UpdateNoticeTest, ChipAndCardFollowTheVersionOrder)
{
    struct Case
    {
        const char* latest;
        const char* chipText; // empty: no update, chip hidden
    };

    // The installed version is 2.1.13.
    const Case cases[] = {
        { "2.2", "UPDATE 2.2" },
        { "2.1.13", "" },
        { "2.1.9", "" },
        { "2.1.13.1", "UPDATE 2.1.13.1" },
        { "2.1.13.0", "" },
        { "2.1.13-rc1", "" }, // a pre-release of what is installed is older
        { "2.1.14-rc1", "UPDATE 2.1.14-rc1" },
        { "10.0", "UPDATE 10.0" }, // fields are numbers, not text
        { "", "" },
        { "2.2 rm -rf", "" }, // not a version: dropped when loaded
    };

    // One notice serves all cases: each storeAnswer must update it at once, because the checks
    // follow with no message loop in between.
    UpdateNotice notice (juce::Colour (0xFFFF4A2B), { Checker::serviceEndpoint(), opener.opener() });
    notice.setBounds (0, 0, 900, 700);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latest);
        storeAnswer (c.latest);

        const juce::String expected (c.chipText);
        const auto hasUpdate = expected.isNotEmpty();
        EXPECT_EQ (notice.getChip().getText(), expected);
        EXPECT_EQ (notice.getChip().isVisible(), hasUpdate);
        EXPECT_EQ (notice.getChip().isHighlighted(), hasUpdate);
        EXPECT_EQ (notice.getCard().hasUpdateToShow(), hasUpdate);
        EXPECT_EQ (notice.getCard().getDownloadButton().isVisible(), hasUpdate);
        EXPECT_EQ (notice.getCard().getLaterButton().isVisible(), hasUpdate);
        // The card is 78 pixels taller when it tells of an update, 478 against 400.
        EXPECT_EQ (notice.getCard().getHeight(), hasUpdate ? 478 : 400);

        if (hasUpdate)
        {
            // For example, latest "2.1.14-rc1" gives the button text "Download 2.1.14-rc1".
            EXPECT_EQ (notice.getCard().getDownloadButton().getButtonText(), "Download " + juce::String (c.latest));
        }
    }
}

TEST_F (UpdateNoticeTest, LaterHidesTheChipUntilANewerVersionArrives)
{
    storeAnswer ("2.2");
    NoticeWindow window ({ Checker::serviceEndpoint(), opener.opener() });
    auto& notice = *window.notice;
    ASSERT_EQ (notice.getChip().getText(), "UPDATE 2.2");

    window.clickCentreOf (notice.getChip());
    ASSERT_TRUE (notice.isCardOpen());
    window.clickCentreOf (notice.getCard().getLaterButton());

    EXPECT_EQ (notice.getChip().getText(), "");
    EXPECT_FALSE (notice.getChip().isVisible());
    // Later stores the dismissed version under this key, so a notice created later also stays
    // quiet about it.
    EXPECT_EQ (ostryn4::ui::detail::SharedSettingsFile::instance()->getValue ("updates.Qfn2.dismissed"), "2.2");

    // Later leaves the card open and still telling of the update.
    EXPECT_TRUE (notice.isCardOpen());
    EXPECT_TRUE (notice.getCard().hasUpdateToShow());

    // Another editor opened now does not announce 2.2 either.
    UpdateNotice second (juce::Colour (0xFFFF4A2B), { Checker::serviceEndpoint(), opener.opener() });
    EXPECT_EQ (second.getChip().getText(), "");

    // A version newer than the dismissed one shows the chip again, in both notices.
    storeAnswer ("2.3");
    EXPECT_EQ (notice.getChip().getText(), "UPDATE 2.3");
    EXPECT_TRUE (notice.getChip().isVisible());
    EXPECT_EQ (second.getChip().getText(), "UPDATE 2.3");
}

TEST_F (UpdateNoticeTest, CardSizeAndPlacement)
{
    struct Case
    {
        int width, height;
        const char* latest;
        juce::Rectangle<int> card;
    };

    // The card is centred: at 900 x 700 with an update, x = (900 - 460) / 2 = 220 and y = (700 -
    // 478) / 2 = 111. Without an update, y = (700 - 400) / 2 = 150. In a 300 x 300 window the card
    // fills the area, outset by 10 on each side, whether or not there is an update.
    const Case cases[] = {
        { 900, 700, "2.2", { 220, 111, 460, 478 } },  { 900, 700, "", { 220, 150, 460, 400 } },
        { 300, 300, "2.2", { -10, -10, 320, 320 } },  { 300, 300, "", { -10, -10, 320, 320 } },
        { 1120, 800, "2.2", { 330, 161, 460, 478 } }, { 924, 660, "2.2", { 232, 91, 460, 478 } },
        { 1680, 1200, "", { 610, 400, 460, 400 } },
    };

    UpdateNotice notice (juce::Colour (0xFFFF4A2B), { Checker::serviceEndpoint(), opener.opener() });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " " + c.latest);
        storeAnswer (c.latest);
        notice.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (notice.getCard().getBounds(), c.card);
    }

    // The buttons of a full-width card: Download and Later in a row below the text, Close at the top right.
    storeAnswer ("2.2");
    notice.setBounds (0, 0, 900, 700);
    auto& card = notice.getCard();
    // The positions are relative to the card. Later starts at 235 = 26 + 199 + a gap of 10, and
    // Close ends at 350 + 84 = 434 = 460 - 26, the same margin as Download's left edge.
    EXPECT_EQ (card.getDownloadButton().getBounds(), juce::Rectangle<int> (26, 64, 199, 30));
    EXPECT_EQ (card.getLaterButton().getBounds(), juce::Rectangle<int> (235, 64, 110, 30));
    EXPECT_EQ (card.getCloseButton().getBounds(), juce::Rectangle<int> (350, 22, 84, 26));
}

TEST_F (UpdateNoticeTest, ChipSitsWhereTheEditorPutsItOrAtTheHeadersRightEnd)
{
    UpdateNotice notice (juce::Colour (0xFFFF4A2B), { Checker::serviceEndpoint(), opener.opener() });
    notice.setBounds (0, 0, 1120, 800);
    // Without given bounds, the chip's right edge is 990 + 118 = 1108, which is 12 in from the
    // notice's width of 1120.
    EXPECT_EQ (notice.getChip().getBounds(), juce::Rectangle<int> (990, 12, 118, 24));

    notice.setChipBounds ({ 371, 11, 118, 24 });
    EXPECT_EQ (notice.getChip().getBounds(), juce::Rectangle<int> (371, 11, 118, 24));

    // A zero-width rectangle counts as no placement, and the chip returns to the header's right
    // end.
    notice.setChipBounds ({ 371, 11, 0, 24 });
    EXPECT_EQ (notice.getChip().getBounds(), juce::Rectangle<int> (990, 12, 118, 24));
}

TEST_F (UpdateNoticeTest, ClicksReachTheEditorUntilTheCardOpens)
{
    storeAnswer ("2.2");
    NoticeWindow window ({ Checker::serviceEndpoint(), opener.opener() }, { 371, 11, 118, 24 });
    auto& notice = *window.notice;

    // Closed: the notice covers the editor, yet a header control beneath it takes its click.
    window.clickCentreOf (window.headerControl);
    EXPECT_EQ (window.headerClicks, 1);
    EXPECT_FALSE (notice.isCardOpen());

    window.clickCentreOf (notice.getChip());
    ASSERT_TRUE (notice.isCardOpen());

    // Inside the card (on its body and on its text) it stays open.
    const auto cardArea = notice.getCard().getBounds();
    window.click (cardArea.getCentre());
    window.click (cardArea.getTopLeft() + juce::Point<int> (40, 40));
    EXPECT_TRUE (notice.isCardOpen());

    // Outside, even over a control, the click only closes the card.
    window.clickCentreOf (window.headerControl);
    EXPECT_FALSE (notice.isCardOpen());
    // The outside click was used to close the card, so the header control's count stays at one.
    EXPECT_EQ (window.headerClicks, 1);

    window.clickCentreOf (notice.getChip());
    ASSERT_TRUE (notice.isCardOpen());
    window.clickCentreOf (notice.getCard().getCloseButton());
    EXPECT_FALSE (notice.isCardOpen());
    // Neither Close nor the earlier clicks opened any page.
    EXPECT_TRUE (opener.opened.isEmpty());
}

TEST_F (UpdateNoticeTest, NoUpdateShowsNoChipAndLeavesTheHeaderFree)
{
    NoticeWindow window ({ Checker::serviceEndpoint(), opener.opener() });
    auto& notice = *window.notice;

    EXPECT_FALSE (notice.getChip().isVisible());

    // Where the chip would be, the click falls through to the editor.
    window.click (notice.getChip().getBounds().getCentre());
    EXPECT_FALSE (notice.isCardOpen());
}

TEST_F (UpdateNoticeTest, DownloadOpensOnlyASafePageOfTheService)
{
    const juce::String fallback = juce::String (QUILLFEN_MAKER_SITE_URL) + "/downloads";

    struct Case
    {
        juce::String page;
        bool opensAsItIs;
    };

    // A page is opened as it is only when it is https on the endpoint's host (compared
    // case-insensitively), with no user info and no quote, shell, space, backslash or newline
    // characters, and is not very long. A query with ? and & is allowed. Every other page falls
    // back to the maker's downloads page.
    const Case cases[] = {
        { "https://updates.ondrel.example/quillfen/2.2", true },
        { "https://updates.ondrel.example/get?product=Qfn2&v=2.2", true },
        { "https://UPDATES.ondrel.example/quillfen", true },
        { "", false },
        { "http://updates.ondrel.example/quillfen", false },
        { "https://downloads.other.example/quillfen", false },
        { "https://updates.ondrel.example.other.example/quillfen", false },
        { "https://user@updates.ondrel.example/quillfen", false },
        { "https://updates.ondrel.example/\"quoted\"", false },
        { "https://updates.ondrel.example/'quoted'", false },
        { "https://updates.ondrel.example/$(touch /tmp/x)", false },
        { "https://updates.ondrel.example/`touch /tmp/x`", false },
        { "https://updates.ondrel.example/a b", false },
        { "https://updates.ondrel.example/a\\b", false },
        { "https://updates.ondrel.example/a\nb", false },
        { "https://updates.ondrel.example/a;b|c", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://updates.ondrel.example/" + juce::String::repeatedString ("a", 600), false },
    };

    UpdateCard card (juce::Colour (0xFFFF4A2B), { Checker::serviceEndpoint(), opener.opener() });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page.quoted());
        opener.opened.clear();

        UpdateInfo info;
        info.installedVersion = "2.1.13";
        info.latest = "2.2";
        info.page = c.page;
        card.show (info, true);
        card.openDownloadPage();

        // Each Download press opens exactly one address, either the page or the fallback.
        ASSERT_EQ (opener.opened.size(), 1);
        EXPECT_EQ (opener.opened[0], c.opensAsItIs ? c.page : fallback);
    }

    // A card that does not know the service's host (no accepted endpoint) opens only the maker's site.
    UpdateCard lost (juce::Colour (0xFFFF4A2B), { "ftp://updates.ondrel.example/api/updates", opener.opener() });
    opener.opened.clear();
    UpdateInfo info;
    info.latest = "2.2";
    info.page = "https://updates.ondrel.example/quillfen/2.2";
    lost.show (info, true);
    lost.openDownloadPage();
    EXPECT_EQ (opener.opened, juce::StringArray (fallback));
}

TEST (UpdateNoticeLook, LightenedAccentIsTheLookAndFeelsLightAccent)
{
    // Alpha is kept (0x80 stays 0x80), and white stays white.
    EXPECT_EQ (lightenedAccent (juce::Colour (0xFFFF4A2B)), juce::Colour (0xFFFF7861));
    EXPECT_EQ (lightenedAccent (juce::Colour (0x80000000)), juce::Colour (0x80424242));
    EXPECT_EQ (lightenedAccent (juce::Colour (0xFFFFFFFF)), juce::Colour (0xFFFFFFFF));
}
} // namespace
