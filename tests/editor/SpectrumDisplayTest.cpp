// The display without a window: its plot mapping, hit testing, crossover limits, gain readouts, repaint policy and
// what it makes of values a host should not have sent.

#include "SpectrumTestSupport.h"
#include "ui/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace spectrum_testing;
using Display = SpectrumCrossoverDisplay;
using Access = SpectrumDisplayTestAccess;

namespace
{
// The fixture lays out the display once. frames() drives updateFrame with a 16.7 ms frame time.
class SpectrumDisplayTest : public ::testing::Test
{
protected:
    SpectrumDisplayTest() { layOut (display); }

    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            display.updateFrame (16.7f);
    }

    // Members are built in declaration order, so the processor exists before the display that is
    // given it.
    QuillfenAudioProcessor processor;
    Display display { processor };
};
} // namespace

TEST (SpectrumPlotMapping, FrequenciesAndLevelsMapToPixelsAndBack)
{
    // Width is 1120 − 52 − 52 = 1016. Both this case and the 318-high one fit a plot height of the
    // component height, less the bottom inset, less 18: 572 − 166 − 18 = 388.
    const auto plot = SpectrumPlot::forComponent (1120, 572, 52, 52, 166);
    EXPECT_EQ (plot.getBounds(), juce::Rectangle<float> (52.0f, 0.0f, 1016.0f, 388.0f));

    struct HzCase
    {
        float hz, x;
    };

    // Three decades across the plot; values beyond it stick to its ends.
    const HzCase hzCases[] { { 20.0f, 52.0f },
                             { 200.0f, 52.0f + 1016.0f / 3.0f },
                             { 2000.0f, 52.0f + 2032.0f / 3.0f },
                             { 20000.0f, 1068.0f },
                             { 5.0f, 52.0f },
                             { 40000.0f, 1068.0f } };

    // x grows with log10(hz / 20) over three decades, so 200 Hz lies a third of the way across.
    // Tones outside 20 Hz..20 kHz clamp to the ends, so only in-range cases are mapped back.
    for (const auto& c : hzCases)
    {
        EXPECT_NEAR (plot.xForHz (c.hz), c.x, 1.0e-3f) << c.hz;

        if (c.hz >= 20.0f && c.hz <= 20000.0f)
        {
            EXPECT_NEAR (plot.hzForX (c.x), c.hz, c.hz * 1.0e-5f) << c.hz;
        }
    }

    EXPECT_EQ (plot.hzForX (0.0f), 20.0f);
    EXPECT_NEAR (plot.hzForX (5000.0f), 20000.0f, 0.01f);

    struct DbCase
    {
        float dB, y;
    };

    // The y axis runs from +6 dB at the top to −60 dB at the bottom, 66 dB in all. So 0 dB sits
    // 6/66 of the height down, and values outside the range clamp.
    const DbCase dbCases[] {
        { 6.0f, 0.0f }, { 0.0f, 388.0f * 6.0f / 66.0f }, { -60.0f, 388.0f }, { -80.0f, 388.0f }, { 12.0f, 0.0f }
    };

    for (const auto& c : dbCases)
    {
        EXPECT_NEAR (plot.yForDb (c.dB), c.y, 1.0e-3f) << c.dB;

        if (c.dB >= -60.0f && c.dB <= 6.0f)
        {
            EXPECT_NEAR (plot.dbForY (c.y), c.dB, 1.0e-4f) << c.dB;
        }
    }

    const auto small = SpectrumPlot::forComponent (100, 318, 0, 0, 0);
    // On a 300-high plot, −18 dB sits at 300 × 24 / 66 ≈ 109.1.
    EXPECT_NEAR (small.yForDb (-18.0f), 109.1f, 0.01f);

    // Insets wider than the component leave an empty plot, never a negative one.
    const auto empty = SpectrumPlot::forComponent (80, 10, 52, 52, 166);
    EXPECT_EQ (empty.width, 0.0f);
    EXPECT_EQ (empty.height, 0.0f);
}

// Crossover 3 (index 2) at 1000 Hz is grabbed 5.5 px away but not 6.5 px away, where band 4's
// threshold line takes over. The threshold line is grabbed 6.5 px away but not 7.5 px away. A
// badge still hits 1.5 px outside its corner. The plot's right and bottom edges are outside it.
TEST_F (SpectrumDisplayTest, HitTestingPrefersBadgesThenCrossoversThenLinesThenBands)
{
    const auto plot = display.getPlot();
    const auto x1000 = plot.xForHz (1000.0f);
    const auto yThreshold = plot.yForDb (-18.0f);
    const auto band3Centre = (x1000 + plot.xForHz (350.0f)) / 2.0f;
    const auto soloBadge = display.getBadgeBounds (2, false);
    const auto muteBadge = display.getBadgeBounds (2, true);

    struct Case
    {
        juce::Point<float> at;
        Display::HitTarget expected;
    };

    const Case cases[] {
        { soloBadge.getCentre(), { Display::soloBadge, 2 } },
        { muteBadge.getCentre(), { Display::muteBadge, 2 } },
        { soloBadge.getTopLeft() - juce::Point<float> (1.5f, 1.5f), { Display::soloBadge, 2 } },
        { { x1000 + 5.5f, yThreshold }, { Display::crossover, 2 } },
        { { x1000 + 6.5f, yThreshold }, { Display::threshold, 3 } },
        { { band3Centre, yThreshold - 6.5f }, { Display::threshold, 2 } },
        { { band3Centre, yThreshold - 7.5f }, { Display::band, 2 } },
        { { band3Centre, 300.0f }, { Display::band, 2 } },
        { { plot.left - 1.0f, 200.0f }, {} },
        { { plot.left + plot.width, 200.0f }, {} },
        { { band3Centre, plot.height }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (display.getHitAt (c.at), c.expected) << c.at.toString();

    // A band too narrow for its badges shows none, so its crossover stays within reach where they would sit.
    setPlain (processor, "xover3", 380.0f);
    const auto badge = display.getBadgeBounds (2, true);
    const auto crossing = juce::Point<float> (plot.xForHz (380.0f), badge.getCentreY());
    ASSERT_TRUE (badge.expanded (2.0f).contains (crossing));
    EXPECT_EQ (display.getHitAt (crossing), (Display::HitTarget { Display::crossover, 2 }));
}

// Each limit stays 5 % from the neighbouring crossover: 2000 × 0.95 = 1900, 1000 × 1.05 = 1050 and
// 3500 × 0.95 = 3325. The outer crossovers stop at 20 Hz and 20 kHz.
TEST_F (SpectrumDisplayTest, CrossoverLimitsKeepFivePercentFromEachNeighbour)
{
    setPlain (processor, "xover3", 3500.0f);
    setPlain (processor, "xover2", 2000.0f);
    setPlain (processor, "xover1", 1000.0f);

    EXPECT_EQ (display.getCrossoverLimits (0).lo, 20);
    EXPECT_EQ (display.getCrossoverLimits (0).hi, 1900);
    EXPECT_EQ (display.getCrossoverLimits (1).lo, 1050);
    EXPECT_EQ (display.getCrossoverLimits (1).hi, 3325);
    EXPECT_EQ (display.getCrossoverLimits (4).lo, 3675);
    EXPECT_EQ (display.getCrossoverLimits (4).hi, 20000);

    // Neighbours closer than the margins allow leave no room.
    setPlain (processor, "xover3", 1100.0f);
    EXPECT_EQ (display.getCrossoverLimits (1).lo, 1050);
    EXPECT_EQ (display.getCrossoverLimits (1).hi, 1045);
    EXPECT_FALSE (display.getCrossoverLimits (1).hasRoom());

    setPlain (processor, "xover2", 20.0f);
    EXPECT_FALSE (display.getCrossoverLimits (0).hasRoom());
}

TEST_F (SpectrumDisplayTest, UndefinedHostValuesStandAtTheDefaults)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Storing into the raw value pointer puts NaN past the parameter's own range handling.
    processor.apvts.getRawParameterValue ("xover2")->store (nan);
    processor.apvts.getRawParameterValue ("band3_thresh")->store (nan);

    // Crossover 2 counts as its default, 350 Hz, for its neighbours' limits and for drawing.
    EXPECT_EQ (display.getCrossoverLimits (0).hi, 332);
    EXPECT_EQ (display.getCrossoverLimits (2).lo, 368);
    EXPECT_EQ (display.getHitAt ({ display.getPlot().xForHz (350.0f), 300.0f }),
               (Display::HitTarget { Display::crossover, 1 }));

    const auto plot = display.getPlot();
    const auto band3 = (plot.xForHz (350.0f) + plot.xForHz (1000.0f)) / 2.0f;
    // A NaN threshold is drawn and hit at the −18 dB default line.
    EXPECT_EQ (display.getHitAt ({ band3, plot.yForDb (-18.0f) }), (Display::HitTarget { Display::threshold, 2 }));

    // Painting such values draws nothing undefined.
    juce::Image image (juce::Image::ARGB, designWidth, designHeight, true);
    juce::Graphics g (image);
    display.paint (g);
    // The test passes if painting finishes at all.
    SUCCEED();
}

// The engine stores reduction as a negative change; gainShown holds the reduction as a positive
// number. Two hundred frames let the readout settle before the label is read.
TEST_F (SpectrumDisplayTest, GainReadoutsSettleOnTheirTenthAndMarkLift)
{
    struct Case
    {
        float gainChangeDb;
        const char* text;
    };

    // Reduction is shown negative; lift gets a plus and LIFT; tiny changes read 0.0.
    const Case cases[] {
        { -3.04f, "-3.0" }, { 1.96f, "+2.0 LIFT" }, { -0.04f, "0.0" }, { 0.0f, "0.0" }, { -12.36f, "-12.4" }
    };

    for (const auto& c : cases)
    {
        processor.engine.bandGainChangeDb[1].store (c.gainChangeDb);
        frames (200);
        EXPECT_EQ (display.getGainChangeLabel (1), c.text) << c.gainChangeDb;
        EXPECT_NEAR (Access::gainShown (display, 1), -c.gainChangeDb, 1.0e-3f);
    }

    // More reduction is followed faster than its release.
    processor.engine.bandGainChangeDb[0].store (-10.0f);
    frames (1);
    // Starting from zero, one frame toward 10 dB of reduction covers 45 %.
    EXPECT_NEAR (Access::gainShown (display, 0), 4.5f, 1.0e-4f);
    processor.engine.bandGainChangeDb[0].store (0.0f);
    frames (1);
    // On release, the shown reduction keeps 88 % of its value each frame.
    EXPECT_NEAR (Access::gainShown (display, 0), 4.5f * 0.88f, 1.0e-4f);
}

// After markChanged, repaints run on that frame and the next five (frames 1–6), then every 120
// frames (126, 246). Fifty idle frames before the change do not shift this pattern.
TEST (SpectrumRepaintPacer, RepaintsWhileThingsChangeThenOnceEveryHundredTwentyFrames)
{
    RepaintPacer pacer;

    // A change repaints in its own frame and the five after it, then every 120th frame; a later change in the
    // middle of an idle stretch starts the count again.
    for (const int idleBefore : { 0, 50 })
    {
        for (int i = 0; i < idleBefore; ++i)
            pacer.advanceFrame();

        pacer.markChanged();
        std::vector<int> repainted;

        for (int frame = 1; frame <= 300; ++frame)
            if (pacer.advanceFrame())
                repainted.push_back (frame);

        EXPECT_EQ (repainted, (std::vector<int> { 1, 2, 3, 4, 5, 6, 126, 246 })) << idleBefore;
    }
}

// framesSinceChange stays at 1 while the background is unrendered, because each frame counts as a
// change. Once painted, it climbs past the active window.
TEST_F (SpectrumDisplayTest, AnIdleDisplayCountsItsFramesAndAChangeWakesIt)
{
    // A background waiting to be rendered counts as a change until a paint renders it.
    auto& pacer = Access::pacer (display);
    frames (40);
    EXPECT_EQ (pacer.framesSinceChange, 1);

    juce::Image image (juce::Image::ARGB, designWidth, designHeight, true);
    juce::Graphics g (image);
    display.paint (g);
    frames (40);
    EXPECT_GT (pacer.framesSinceChange, RepaintPacer::activeRepaintFrames);

    // Any of the followed parameters, a gain readout or the intro wakes it.
    setPlain (processor, "band4_mute", 1.0f);
    frames (1);
    EXPECT_EQ (pacer.framesSinceChange, 1);

    frames (40);
    processor.engine.bandGainChangeDb[5].store (-6.0f);
    frames (1);
    EXPECT_EQ (pacer.framesSinceChange, 1);

    frames (100);
    // The intro resets the count to zero at once, without waiting for a frame.
    display.setIntroProgress (0.5f);
    EXPECT_EQ (pacer.framesSinceChange, 0);
}

TEST (SpectrumDisplayLayout, EntryBoxesOpenAboveTheirCrossoverWithinThePlot)
{
    struct Case
    {
        int width, height;
        int index;
        float hz;
        juce::Rectangle<int> expected; // x of -1: centred on the crossover
    };

    // Boxes are 184 × 52 at y 66 when 1120 wide and 1.5 times that at 1680. Near 19 kHz the box
    // ends at the plot's right edge, 1068; near 25 Hz it starts at the left edge, 52.
    const Case cases[] {
        { 1120, 572, 2, 1000.0f, { -1, 66, 184, 52 } }, { 800, 500, 2, 1000.0f, { -1, 66, 184, 52 } },
        { 1680, 858, 2, 1000.0f, { -1, 99, 276, 78 } }, { 1120, 572, 4, 19000.0f, { 1068 - 184, 66, 184, 52 } },
        { 1120, 572, 0, 25.0f, { 52, 66, 184, 52 } },   { 1680, 858, 0, 25.0f, { 52, 99, 276, 78 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " wide, crossover " << c.index + 1 << " at " << c.hz);
        QuillfenAudioProcessor processor;
        Display display (processor);
        layOut (display, c.width, c.height);
        setPlain (processor, crossoverParameterId (c.index), c.hz);

        display.showCrossoverEntry (c.index);
        auto expected = c.expected;

        // A −1 x stands for a box centred on the crossover, rounded to the nearest pixel.
        if (expected.getX() < 0)
            expected.setX (juce::roundToInt (display.getPlot().xForHz (c.hz) - (float) expected.getWidth() / 2.0f));

        const auto& entry = display.getCrossoverEntry (c.index);
        EXPECT_EQ (entry.getBounds(), expected);
        EXPECT_TRUE (entry.isVisible());
        EXPECT_EQ (entry.getComponentID(), "xover" + juce::String (c.index + 1));
        EXPECT_EQ (entry.getName(), "CROSSOVER " + juce::String (c.index + 1));

        // Opening another closes the first.
        display.showCrossoverEntry ((c.index + 1) % 5);
        EXPECT_FALSE (entry.isVisible());
        display.cancelInteraction();
    }
}

// A listener deletes the display partway through a key step. keyPressed must still report the key
// as handled and leave the host's gestures balanced.
TEST (SpectrumDisplayLifetime, AKeyStepStopsWhenACallOutDeletedTheDisplay)
{
    enum When
    {
        atGestureStart,
        atValueChange
    };

    // A host (or the editor) may delete the display from inside a notification the step sends.
    struct Deleter : juce::AudioProcessorParameter::Listener
    {
        Deleter (std::unique_ptr<Display>& d, When w)
            : display (d)
            , when (w)
        {
        }

        // Resets the test's unique_ptr, which destroys the display while its key step is still on
        // the stack.
        void parameterValueChanged (int, float) override
        {
            if (when == atValueChange)
                display.reset();
        }

        void parameterGestureChanged (int, bool starting) override
        {
            if (starting && when == atGestureStart)
                display.reset();
        }

        std::unique_ptr<Display>& display;
        When when;
    };

    for (const auto when : { atGestureStart, atValueChange })
    {
        SCOPED_TRACE (when);
        QuillfenAudioProcessor processor;
        auto display = std::make_unique<Display> (processor);
        layOut (*display);

        auto& xover1 = *processor.apvts.getParameter ("xover1");
        controls_testing::HostLog log (xover1);
        Deleter deleter (display, when);
        xover1.addListener (&deleter);

        // Kept because display becomes null during the call it is used for.
        auto* raw = display.get();
        EXPECT_TRUE (raw->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        EXPECT_EQ (display, nullptr);
        EXPECT_TRUE (log.gesturesBalanced());

        // Removed before the processor, which owns the parameter, is destroyed at the end of the
        // iteration.
        xover1.removeListener (&deleter);
    }
}

// Each hover target gives its own tooltip and an empty target gives empty text. The literals are
// UTF-8 bytes, converted through CharPointer_UTF8 before comparing.
TEST_F (SpectrumDisplayTest, TooltipsNameWhatIsUnderTheMouse)
{
    struct Case
    {
        Display::HitTarget hover;
        const char* text;
    };

    const Case cases[] {
        { { Display::crossover, 1 },
          "CROSSOVER \xe2\x80\x94 drag to move the band split; 20 Hz to 20 kHz. Wheel steps a semitone, Shift = 10 "
          "cents. "
          "Double-click or Enter opens exact frequency" },
        { { Display::threshold, 2 },
          "THRESHOLD \xe2\x80\x94 drag band 3; -60 to 0 dB, snaps to whole dB, Shift = fine. Wheel steps 1 dB, "
          "double-click resets" },
        { { Display::soloBadge, 0 }, "S \xe2\x80\x94 solo band 1; click to toggle, or press S with the band shown" },
        { { Display::muteBadge, 5 }, "M \xe2\x80\x94 mute band 6; click to toggle, or press M with the band shown" },
        { { Display::band, 3 },
          "BAND 4 \xe2\x80\x94 click to select (or press 1-6); the gap between the PRE line and POST fill shows "
          "input/output; signed values show band gain change" },
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        Access::setHover (display, c.hover);
        EXPECT_EQ (display.getTooltip(), juce::String (juce::CharPointer_UTF8 (c.text)));
    }

    EXPECT_EQ (display.getTitle(), "Spectrum and crossover display");
    EXPECT_EQ (display.getDescription(), "Live spectrum, draggable crossovers and thresholds, per-band gain reduction");
    EXPECT_TRUE (display.getWantsKeyboardFocus());
}
