/*
 * Tests the glass tooltip: how its text is laid out, where the card goes and how it is shown.
 * layoutTooltipText makes the title before the dash separator a bold primary-coloured run when the
 * title is 1 to 47 characters long, and everything else secondary. getTooltipBounds opens the card
 * below-right or above-left of the mouse, depending on the nearer parent edges, and pushes it
 * inside the parent. One-line tips are checked to draw on one line. GlassTooltipWindow is checked
 * to show the card on a real hover through the desktop peer.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "support/TestHelpers.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassTooltip.h"

#include <gtest/gtest.h>

namespace glass = ostryn4::glass;
namespace ui = ostryn4::ui;

namespace
{
// fromUTF8 turns the escaped multi-byte sequence into one character rather than separate bytes.
juce::String withDash (const char* utf8) { return juce::String::fromUTF8 (utf8); }

const auto undoTip = withDash ("UNDO \xe2\x80\x94 steps back through parameter changes");

struct Run
{
    juce::String text;
    bool bold;
    juce::Colour colour;
};

std::vector<Run> runsOf (const juce::String& text)
{
    // Runs are mapped back to their text through stringRange, so each run's text, weight and
    // colour can be checked.
    const auto layout = ui::layoutTooltipText (text, 316.0f);
    std::vector<Run> runs;

    for (const auto& line : layout)
    {
        for (const auto* run : line.runs)
            runs.push_back ({ text.substring (run->stringRange.getStart(), run->stringRange.getEnd()),
                              run->font.isBold(), run->colour });
    }

    return runs;
}
} // namespace

TEST (GlassTooltip, TitleBeforeTheDashIsBold)
{
    const auto runs = runsOf (undoTip);
    ASSERT_GE (runs.size(), 2u);
    EXPECT_TRUE (runs.front().text.startsWith ("UNDO"));
    EXPECT_TRUE (runs.front().bold);
    EXPECT_EQ (runs.front().colour, glass::textPrimary);

    for (size_t i = 1; i < runs.size(); ++i)
    {
        EXPECT_FALSE (runs[i].bold);
        EXPECT_EQ (runs[i].colour, glass::textSecondary);
    }
}

TEST (GlassTooltip, TitleOnlyWhenTheDashSitsAfterTheFirstCharacterAndBefore48)
{
    // A title of length n puts this separator, space first, at index n, so only the title length
    // varies between cases.
    const auto dash = withDash (" \xe2\x80\x94 ");
    const auto titleOf = [] (int length) { return juce::String::repeatedString ("A", length); };

    const struct
    {
        juce::String text;
        bool hasTitle;
    } cases[] = {
        { dash + "starts with the separator", false }, { "No separator at all", false },
        { titleOf (1) + dash + "one letter", true },   { titleOf (47) + dash + "just in time", true },
        { titleOf (48) + dash + "too late", false },   { titleOf (60) + dash + "far too late", false },
    };

    for (const auto& c : cases)
    {
        const auto runs = runsOf (c.text);
        ASSERT_FALSE (runs.empty());
        EXPECT_EQ (runs.front().bold, c.hasTitle) << c.text;

        // Without a title, no run may take the primary colour either.
        if (! c.hasTitle)
        {
            for (const auto& run : runs)
                EXPECT_EQ (run.colour, glass::textSecondary) << c.text;
        }
    }
}

TEST (GlassTooltip, CardOpensAwayFromTheNearerEdgesAndStaysInside)
{
    ui::GlassTooltipLookAndFeel lookAndFeel;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    // The card's size is measured once; every placement case must keep exactly that size.
    const auto card = lookAndFeel.getTooltipBounds (undoTip, { 100, 100 }, parent);
    const auto w = card.getWidth(), h = card.getHeight();
    ASSERT_LT (w, 316 + 24);
    ASSERT_GT (w, 200);

    const struct
    {
        const char* where;
        juce::Rectangle<int> parentArea;
        juce::Point<int> mouse;
        juce::Point<int> expectedTopLeft;
    } cases[] = {
        { "top left: below and right", parent, { 100, 100 }, { 118, 122 } },
        { "bottom right: above and left", parent, { 900, 700 }, { 900 - w - 12, 700 - h - 8 } },
        { "at the centre: below and right", parent, { 500, 400 }, { 518, 422 } },
        { "near the bottom edge, left half", parent, { 20, 790 }, { 38, 790 - h - 8 } },
        { "offset parent", { 300, 200, 800, 500 }, { 590, 690 }, { 608, 690 - h - 8 } },
        { "small parent: pushed inside at the right and bottom",
          { 0, 0, 400, 100 },
          { 190, 49 },
          { 400 - w, 100 - h } },
    };

    for (const auto& c : cases)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (undoTip, c.mouse, c.parentArea);
        EXPECT_EQ (bounds.getPosition(), c.expectedTopLeft) << c.where;
        EXPECT_EQ (bounds.getWidth(), w) << c.where;
        EXPECT_EQ (bounds.getHeight(), h) << c.where;
        EXPECT_TRUE (c.parentArea.contains (bounds)) << c.where;
    }

    // A card wider than its parent is cut to the parent's width at its left edge.
    const auto narrow = lookAndFeel.getTooltipBounds (undoTip, { 50, 10 }, { 20, 0, 100, 800 });
    // The card is held at the parent's left edge, 20, and cut to the parent's 100-pixel width.
    EXPECT_EQ (narrow.getX(), 20);
    EXPECT_EQ (narrow.getWidth(), 100);
}

TEST (GlassTooltip, OneLineTipsStayOnOneLine)
{
    // Each tip is drawn at the size its bounds asked for; a second line would show glyphs in the lower rows.
    ui::GlassTooltipLookAndFeel lookAndFeel;
    const juce::String tips[] = { undoTip, "A plain tip", withDash ("LINK ALL \xe2\x80\x94 moves every band together"),
                                  withDash ("A \xe2\x80\x94 slot A"), "WWWWWWWWWWWW" };

    for (const auto& tip : tips)
    {
        // Precondition: the layout at width 316 must already be one line, otherwise the pixel
        // check below proves nothing.
        ASSERT_EQ (ui::layoutTooltipText (tip, 316.0f).getNumLines(), 1) << tip;
        const auto bounds = lookAndFeel.getTooltipBounds (tip, {}, { 0, 0, 2000, 2000 });
        // Twenty extra rows below the card catch any glyphs of a second line spilling past the
        // asked-for height.
        const auto image = glass_testing::paintToImage (bounds.getWidth(), bounds.getHeight() + 20,
                                                        [&] (juce::Graphics& g) {
            lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        });

        auto brightest = 0.0f;

        // Scans from 6 rows above the card's bottom into the extra rows, skipping 12 pixels at
        // each side; any text there would exceed brightness 0.3.
        for (int y = bounds.getHeight() - 6; y < image.getHeight(); ++y)
            for (int x = 12; x < bounds.getWidth() - 12; ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getPerceivedBrightness());

        EXPECT_LT (brightest, 0.3f) << tip;
    }
}

TEST (GlassTooltip, WindowShowsTheGlassCardWhenHovering)
{
    struct TipHolder : juce::Component, juce::SettableTooltipClient
    {
    };

    juce::Component window;
    TipHolder holder;
    holder.setTooltip (undoTip);
    window.setBounds (200, 200, 300, 200);
    window.addAndMakeVisible (holder);
    holder.setBounds (50, 50, 100, 60);
    // Putting the window on the desktop gives it a real peer, which the synthetic mouse event
    // below is sent through.
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    // Tooltips only appear while the program is in front.
    testing_support::bringProgramToFront (window, 5000);

    auto tooltip = std::make_unique<ui::GlassTooltipWindow> (nullptr, 50);
    EXPECT_EQ (tooltip->getName(), "tooltip");
    EXPECT_FALSE (tooltip->isOpaque());
    // The window must use the glass look-and-feel, which is then used to compute the expected card
    // size.
    auto* lookAndFeel = dynamic_cast<ui::GlassTooltipLookAndFeel*> (&tooltip->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);

    // The real pointer goes there too: crossing events from wherever an earlier test left it would end the hover.
    juce::Desktop::setMousePosition (holder.localPointToGlobal (juce::Point<int> (40, 30)));

    const auto hoverAt = window.getLocalPoint (&holder, juce::Point<float> (40.0f, 30.0f));
    // A mouse move sent through the peer at the holder's point, in window coordinates, starts the
    // hover.
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, hoverAt, juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());

    // Other test programs may take the focus away meanwhile; the window asks for it again until the tip shows.
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
        if (! juce::Process::isForegroundProcess())
            window.toFront (true);

        return tooltip->isVisible();
        },
        5000));
    // The size is computed with a large parent, so no clamping distorts it; only width and height
    // are compared, not position.
    const auto expected = lookAndFeel->getTooltipBounds (undoTip, {}, { 0, 0, 4000, 4000 });
    EXPECT_EQ (tooltip->getWidth(), expected.getWidth());
    EXPECT_EQ (tooltip->getHeight(), expected.getHeight());

    // Going away while shown must leave nothing pointing at its own look-and-feel.
    tooltip.reset();
    // Pumps the message loop for 50 ms after the tooltip is destroyed, so pending messages run
    // before the window leaves the desktop.
    testing_support::runMessageLoopFor (50);
    window.removeFromDesktop();
}
