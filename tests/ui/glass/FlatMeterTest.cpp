#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/FlatMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace glass = ostryn4::glass;

namespace
{
void tickTimes (glass::FlatMeter& meter, int n)
{
    for (int i = 0; i < n; ++i)
        meter.tick();
}
} // namespace

TEST (FlatMeter, PeakRisesFastAndTheHoldWaitsBeforeFalling)
{
    glass::FlatMeter meter ("IN");
    meter.targetPeakDb = 0.0f;
    meter.tick();
    EXPECT_NEAR (meter.getShownPeakDb(), -15.0f, 1.0e-4f);
    EXPECT_NEAR (meter.getHoldDb(), -15.0f, 1.0e-4f) << "the hold follows the bar up";

    tickTimes (meter, 40);
    const auto top = meter.getHoldDb();
    EXPECT_NEAR (top, 0.0f, 1.0e-3f);

    // The peak ends: the bar falls by 24 % of the distance per tick, the hold stays for 24 ticks...
    meter.targetPeakDb = -100.0f;
    meter.tick();
    EXPECT_NEAR (meter.getShownPeakDb(), top - 0.24f * (100.0f + top), 1.0e-3f);

    for (int i = 1; i < 24; ++i)
        meter.tick();

    EXPECT_EQ (meter.getHoldDb(), top) << "held for 24 ticks after the peak";

    // ...then falls 0.7 dB per tick while above the bar.
    for (int i = 1; i <= 10; ++i)
    {
        meter.tick();
        EXPECT_NEAR (meter.getHoldDb(), top - 0.7f * (float) i, 1.0e-3f) << "tick " << i;
    }

    // A new peak above the hold restarts the wait.
    meter.targetPeakDb = 6.0f;
    tickTimes (meter, 3);
    EXPECT_NEAR (meter.getHoldDb(), meter.getShownPeakDb(), 1.0e-6f);
}

TEST (FlatMeter, HoldNeverFallsBelowTheBar)
{
    glass::FlatMeter meter ("OUT");
    meter.targetPeakDb = -10.0f;
    tickTimes (meter, 40);
    meter.targetPeakDb = -12.0f;
    tickTimes (meter, 100);
    EXPECT_NEAR (meter.getHoldDb(), meter.getShownPeakDb(), 1.0e-3f);
    EXPECT_GE (meter.getHoldDb(), meter.getShownPeakDb());
}

TEST (FlatMeter, RmsRisesByHalfAndDecaysByFourteenPercent)
{
    glass::FlatMeter meter ("IN");
    meter.targetRmsDb = 0.0f;
    meter.tick();
    EXPECT_NEAR (meter.getShownRmsDb(), -50.0f, 1.0e-4f);

    tickTimes (meter, 60);
    ASSERT_NEAR (meter.getShownRmsDb(), 0.0f, 1.0e-3f);

    meter.targetRmsDb = -60.0f;
    auto expected = meter.getShownRmsDb();

    for (int i = 1; i <= 8; ++i)
    {
        meter.tick();
        expected += (-60.0f - expected) * 0.14f;
        EXPECT_NEAR (meter.getShownRmsDb(), expected, 1.0e-3f) << "tick " << i;
    }
}

TEST (FlatMeter, ReadoutShowsTheHoldWithOneDecimal)
{
    const struct
    {
        float holdDb;
        const char* text;
    } cases[] = { { -100.0f, "-inf" }, { -90.0f, "-inf" }, { -89.9f, "-89.9" }, { -6.2f, "-6.2" },
                  { -6.26f, "-6.3" },  { 0.0f, "0.0" },    { 3.04f, "3.0" },    { 12.0f, "12.0" } };

    for (const auto& c : cases)
        EXPECT_EQ (glass::FlatMeter::getReadoutText (c.holdDb), juce::String (c.text)) << c.holdDb;
}

TEST (FlatMeter, AccentLeansTheCoolColourAQuarterOfTheWay)
{
    glass::FlatMeter meter ("IN");
    EXPECT_EQ (meter.getAccent(), glass::meterAccent);
    EXPECT_EQ (meter.getTitle(), "IN level meter");
    EXPECT_EQ (meter.getDescription(), "Peak and RMS level in dB");

    const auto green = juce::Colour (0xFF5BC48E);
    meter.setAccent (green.withAlpha (0.5f));
    EXPECT_EQ (meter.getAccent(), glass::moveTowardsInHsb (glass::meterAccent, green, 0.25f));
    EXPECT_EQ (meter.getAccent().getAlpha(), 255);
}

TEST (FlatMeter, ScaleAndFrameAppearOnlyWithAnAccent)
{
    glass::FlatMeter meter ("IN");
    meter.setBounds (0, 0, 40, 200);

    // 40 x 200: caption 16, readout 14, bars from y 20 with height 162; the frame's left edge is at x 0.5.
    const juce::Rectangle<int> frameLeftEdge (0, 60, 1, 80);
    const auto before = glass_testing::paintComponent (meter);
    EXPECT_EQ (glass_testing::maxAlpha (before, frameLeftEdge), 0);

    meter.setAccent (glass::accent);
    const auto after = glass_testing::paintComponent (meter);
    EXPECT_GT (glass_testing::maxAlpha (after, frameLeftEdge), 0);
}

TEST (FlatMeter, BarsFillWithinTheRangeOnly)
{
    // The peak bar is 19.38 px wide at x 2; the RMS bar starts at x 24.38. Bars span y 20 to 182.
    const auto fillAt = [] (float peakDb, float rmsDb)
    {
        glass::FlatMeter meter ("IN");
        meter.setBounds (0, 0, 40, 200);
        meter.targetPeakDb = peakDb;
        meter.targetRmsDb = rmsDb;
        tickTimes (meter, 80);
        const auto image = glass_testing::paintComponent (meter);
        return std::pair { image.getPixelAt (11, 24), image.getPixelAt (31, 24) };
    };

    const auto [quietPeak, quietRms] = fillAt (-70.0f, -70.0f);
    const auto [loudPeak, loudRms] = fillAt (9.0f, 9.0f);

    EXPECT_EQ (quietPeak, glass::well) << "below the floor: empty track";
    EXPECT_EQ (quietRms, glass::well);
    EXPECT_NE (loudPeak, glass::well) << "above the top: filled to the top";
    EXPECT_NE (loudRms, glass::well);
    EXPECT_GT (loudPeak.getBlue(), loudRms.getBlue()) << "the peak bar is brighter than the RMS bar";
}

TEST (FlatMeter, NarrowMeterLeavesOutBarsWithoutWidth)
{
    // Below 2.6 px of inner width the peak bar has no width; it must not be drawn inside out to the left.
    glass::FlatMeter meter ("IN");
    meter.setBounds (0, 0, 3, 120);
    meter.targetPeakDb = 0.0f;
    tickTimes (meter, 10);

    const auto image = glass_testing::paintComponent (meter);
    EXPECT_EQ (glass_testing::maxAlpha (image, { 0, 22, 2, 60 }), 0);
}

TEST (FlatMeter, LevelsThatAreNotFiniteReadAsTheFloor)
{
    // A meter given NaN or infinity for a frame goes on exactly as one given the floor of -100 dB: its bars, its hold
    // and the hold's fall, and it follows the next finite level as usual.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        glass::FlatMeter meter ("IN"), floored ("IN");

        const auto feed = [&] (float peakDb, float rmsDb, int ticks)
        {
            for (int i = 0; i < ticks; ++i)
            {
                meter.targetPeakDb = peakDb;
                meter.targetRmsDb = rmsDb;
                floored.targetPeakDb = std::isfinite (peakDb) ? peakDb : -100.0f;
                floored.targetRmsDb = std::isfinite (rmsDb) ? rmsDb : -100.0f;
                meter.tick();
                floored.tick();

                ASSERT_EQ (meter.getShownPeakDb(), floored.getShownPeakDb());
                ASSERT_EQ (meter.getShownRmsDb(), floored.getShownRmsDb());
                ASSERT_EQ (meter.getHoldDb(), floored.getHoldDb());
            }
        };

        feed (-6.0f, -12.0f, 10);
        feed (bad, bad, 1);
        feed (-20.0f, -26.0f, 60);
        feed (bad, -30.0f, 1);
        feed (-3.0f, bad, 1);
        feed (-3.0f, -9.0f, 10);
        EXPECT_NEAR (meter.getShownPeakDb(), -3.0f, 0.01f);
        EXPECT_EQ (glass::FlatMeter::getReadoutText (meter.getHoldDb()), "-3.0");
    }
}
