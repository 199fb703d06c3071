// The layout maths alone: scale and rounding, spot values at the extreme sizes, and what must hold at every size
// the editor allows. The editor's own child bounds are checked in EditorLayoutTest.

#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace qfnui;

namespace
{
using Box = juce::Rectangle<int>;

::testing::AssertionResult isWithin (const Box& inner, const Box& outer)
{
    // The size is checked separately from containment, so a rectangle with a negative width or
    // height fails even when its position lies inside outer. An empty rectangle inside outer
    // passes.
    if (inner.getWidth() < 0 || inner.getHeight() < 0 || ! outer.contains (inner))
        return ::testing::AssertionFailure() << inner.toString() << " outside " << outer.toString();

    // Returning an AssertionResult lets ASSERT_TRUE print both rectangles when the check fails.
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (EditorLayoutMaths, ScaleAndRounding)
{
    struct Case
    {
        int w, h;
        float scale;
    };
    // The table shows the scale is the smaller of w/1120 and h/800, kept between 0.72 and 1.35.
    // For example, 1680 × 800 gives min(1.5, 1.0) = 1.0. At 700 × 500 the ratio is 0.625 but the
    // scale is raised to 0.72. At 3000 × 3000 it is capped at 1.35.
    const Case cases[] { { 1120, 800, 1.0f },  { 924, 660, 0.825f }, { 1680, 1200, 1.35f }, { 1680, 800, 1.0f },
                         { 1120, 1200, 1.0f }, { 700, 500, 0.72f },  { 3000, 3000, 1.35f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (editorScale (c.w, c.h), c.scale) << c.w << " x " << c.h;

    // 0.825 x 100 is 82.5 in single precision and goes to the even neighbour; 16.5 likewise.
    EXPECT_EQ (scaledLength (0.825f, 100), 82);
    EXPECT_EQ (scaledLength (0.825f, 20), 16);
    EXPECT_EQ (scaledLength (0.825f, 46), 38);
    EXPECT_EQ (scaledLength (1.35f, 46), 62);
}

TEST (EditorLayoutMaths, SpotValuesAtTheExtremes)
{
    {
        const auto l = computeEditorLayout (924, 660);
        EXPECT_EQ (l.header, Box (0, 0, 924, 38));
        // The knob scale is its own value, 0.82, not the editor scale of 0.825.
        EXPECT_FLOAT_EQ (l.knobScale, 0.82f);
        const auto bar = computeBandBarLayout (l.bandBar, 924, 660);
        ASSERT_TRUE (bar.has_value());
        EXPECT_EQ (bar->knobs[0].getWidth(), 93);
        // The default column is 150 wide. 150 × 0.825 = 123.75, which rounds to 124. The span is
        // measured from detectSelector's left to modeSelector's right, plus one scaled 5-pixel
        // margin on each side.
        EXPECT_EQ (bar->modeSelector.getRight() + scaledLength (0.825f, 5) - bar->detectSelector.getX() +
                       scaledLength (0.825f, 5),
                   124); // the selector column
    }
    {
        const auto l = computeEditorLayout (1680, 1200);
        EXPECT_EQ (l.header.getHeight(), 62);
        EXPECT_FLOAT_EQ (l.knobScale, 1.35f);
        EXPECT_FLOAT_EQ (computeBandBarLayout (l.bandBar, 1680, 1200)->knobScale, 1.35f);
    }
    {
        // Scaled by height: the header keeps its default sizes, the extra width goes to the free parts.
        const auto l = computeEditorLayout (1680, 800);
        // The button keeps its default distance from the right edge: 1120 − 1074 = 1680 − 1634 =
        // 46. The preset box likewise sits 619 from the right. The harmonics flow takes all 560
        // extra pixels: 338 + 560 = 898.
        EXPECT_EQ (l.optionsButton, Box (1634, 11, 30, 24));
        EXPECT_EQ (l.presetBox, Box (1061, 9, 165, 28));
        EXPECT_EQ (l.harmonicsFlow, Box (594, 644, 898, 101));
        const auto bar = computeBandBarLayout (l.bandBar, 1680, 800);
        ASSERT_TRUE (bar.has_value());
        EXPECT_EQ (bar->knobs[0], Box (301, 489, 116, 114)); // capped at 116 and centred
        // The eight knobs abut, so the last ends 8 × 116 = 928 pixels after the first starts.
        EXPECT_EQ (bar->knobs[7].getRight(), 301 + 8 * 116);
    }
}

// Any empty area, including one with zero width or zero height, gives no band bar layout at all.
TEST (EditorLayoutMaths, NoBandBarWithoutArea)
{
    EXPECT_FALSE (computeBandBarLayout ({}, 1120, 800).has_value());
    EXPECT_FALSE (computeBandBarLayout ({ 14, 458, 0, 152 }, 1120, 800).has_value());
    EXPECT_FALSE (computeBandBarLayout ({ 14, 458, 1092, 0 }, 1120, 800).has_value());
}

TEST (EditorLayoutMaths, ArrangementHoldsAtEverySize)
{
    // The steps land exactly on both limits: 924 + 7 × 108 = 1680 and 660 + 9 × 60 = 1200. The
    // first failing ASSERT ends the whole test, and SCOPED_TRACE names the size.
    for (int w = 924; w <= 1680; w += 7)
    {
        for (int h = 660; h <= 1200; h += 9)
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
            const auto l = computeEditorLayout (w, h);
            const auto s = editorScale (w, h);
            const Box editor (0, 0, w, h);

            // The header buttons sit in order, inside the header, without overlapping.
            const Box header[] { l.updateChip, l.presetBox,  l.slotAButton,   l.slotBButton,  l.copyButton,
                                 l.undoButton, l.redoButton, l.linkAllButton, l.optionsButton };

            for (size_t i = 0; i < std::size (header); ++i)
            {
                ASSERT_TRUE (isWithin (header[i], l.header));

                if (i > 0)
                {
                    // ASSERT_LE allows neighbouring buttons to touch but never to overlap or swap
                    // places.
                    ASSERT_LE (header[i - 1].getRight(), header[i].getX());
                }
            }

            // The rows stack without gaps and fill the editor.
            ASSERT_EQ (l.spectrum.getY(), l.header.getBottom());
            ASSERT_EQ (l.harmonicsArea.getY(), l.spectrum.getBottom());
            ASSERT_EQ (l.outputArea.getY(), l.harmonicsArea.getBottom());
            ASSERT_EQ (l.outputArea.getBottom(), h);

            // Only the harmonics row's children are listed, since each row is checked against its
            // own area.
            for (const auto& b : { l.harmInKnob, l.harmInModeSelector, l.harmOsSelector, l.harmCompButton,
                                   l.harmOutKnob, l.harmonicsFlow })
                ASSERT_TRUE (isWithin (b, l.harmonicsArea));

            for (const auto& b : { l.lookaheadKnob, l.mixKnob, l.outputKnob, l.outputStage })
                ASSERT_TRUE (isWithin (b, l.outputArea));

            // Left-to-right order within the harmonics and output rows, with touching allowed.
            ASSERT_LE (l.harmCompButton.getRight(), l.harmonicsFlow.getX());
            ASSERT_LE (l.harmonicsFlow.getRight(), l.harmOutKnob.getX());
            ASSERT_LE (l.lookaheadKnob.getRight(), l.outputStage.getX());
            ASSERT_LE (l.outputStage.getRight(), l.mixKnob.getX());

            // Meters and the band bar stay inside the display, the bar clear of the meters' lower ends.
            for (const auto& b : { l.inputMeter, l.outputMeter, l.bandBar })
                ASSERT_TRUE (isWithin (b, l.spectrum));

            ASSERT_LE (l.inputMeter.getBottom(), l.bandBar.getY());
            // The floating bar is exactly the band bar grown by 26 on each side. At the default
            // size that gives (−12, 432, 1144, 204), so it may run past the editor's left edge.
            ASSERT_EQ (l.floatingBar, l.bandBar.expanded (26));

            const auto bar = computeBandBarLayout (l.bandBar, w, h);
            ASSERT_TRUE (bar.has_value());

            for (const auto& b : { bar->status, bar->onButton, bar->soloButton, bar->muteButton, bar->detectSelector,
                                   bar->modeSelector })
                ASSERT_TRUE (isWithin (b, l.bandBar));

            ASSERT_LE (bar->status.getRight(), bar->onButton.getX());
            ASSERT_LE (bar->onButton.getRight(), bar->soloButton.getX());
            ASSERT_LE (bar->soloButton.getRight(), bar->muteButton.getX());

            // Eight equal knobs, side by side, never wider than the design allows, centred left of the selectors.
            const auto k = bar->knobs[0].getWidth();
            // The knob width is capped at the design width scaled by the editor scale.
            ASSERT_LE (k, scaledLength (s, 116));

            for (size_t i = 0; i < 8; ++i)
            {
                ASSERT_TRUE (isWithin (bar->knobs[i], l.bandBar));
                ASSERT_EQ (bar->knobs[i].getWidth(), k);

                if (i > 0)
                {
                    // No gaps: each knob starts exactly where the previous one ends.
                    ASSERT_EQ (bar->knobs[i].getX(), bar->knobs[i - 1].getRight());
                }
            }

            // Rebuilds the strip the knobs are centred in: the band bar minus a scaled 20 on each
            // side, with a scaled 150-wide selector column at its right. At the default size the
            // inner left is 34 and columnX is 936. The knobs run from 37 to 933, leaving 3 pixels
            // on each side.
            const auto inner = l.bandBar.reduced (scaledLength (s, 20), 0);
            const auto columnX = inner.getRight() - scaledLength (s, 150);
            ASSERT_LE (bar->knobs[7].getRight(), columnX);
            // Centring may be off by one pixel when the leftover width is odd.
            ASSERT_LE (std::abs ((bar->knobs[0].getX() - inner.getX()) - (columnX - bar->knobs[7].getRight())), 1);
            // Strict: the two selectors may not even touch.
            ASSERT_LT (bar->detectSelector.getRight(), bar->modeSelector.getX());

            ASSERT_TRUE (isWithin (l.spectrum, editor));
        }
    }
}
