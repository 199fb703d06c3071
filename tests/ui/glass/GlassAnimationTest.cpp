/*
 * Tests the glass animation helpers against an independent reference: easeOutCubic's curve,
 * clamping and monotonic rise, the staggered intro's progress at given elapsed times, and
 * AnimatedColour's blend along an explicit hue arc. The intro and colour tests set public fields
 * directly instead of running a timer, so each expected value follows from the numbers set in the
 * test.
 */
#include "ui/glass/GlassAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glass = ostryn4::glass;

namespace
{
// The same timing curve found by bisection on its Bernstein form, independent of the Newton steps.
float referenceEase (float t)
{
    // Inputs outside 0..1 are clamped first, so the reference matches the clamping checked below.
    const auto x = juce::jlimit (0.0f, 1.0f, t);
    double lo = 0.0, hi = 1.0;

    // The curve's x is a cubic Bezier with inner control values 0.16 and 0.30; these rise from 0
    // to 1, so x grows with u and bisection finds where it meets the input. Sixty halvings is far
    // finer than float precision.
    for (int i = 0; i < 60; ++i)
    {
        const auto u = (lo + hi) / 2.0;
        const auto bx = 3.0 * (1.0 - u) * (1.0 - u) * u * 0.16 + 3.0 * (1.0 - u) * u * u * 0.30 + u * u * u;
        (bx < x ? lo : hi) = u;
    }

    const auto u = (lo + hi) / 2.0;
    // The curve's y at that u is 1 - (1 - u)^3.
    return (float) (1.0 - std::pow (1.0 - u, 3.0));
}
} // namespace

TEST (GlassAnimation, EaseOutCubicFollowsTheCurveAndClamps)
{
    for (const auto t : { -2.0f, -0.01f, 0.0f, 0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.5f })
        EXPECT_NEAR (glass::easeOutCubic (t), referenceEase (t), 1.0e-4f) << "t " << t;

    EXPECT_EQ (glass::easeOutCubic (0.0f), 0.0f);
    EXPECT_EQ (glass::easeOutCubic (1.0f), 1.0f);

    // A thousand evenly spaced samples check that the curve never falls back between the reference
    // points.
    auto previous = 0.0f;

    for (int i = 1; i <= 1000; ++i)
    {
        const auto value = glass::easeOutCubic ((float) i / 1000.0f);
        ASSERT_GE (value, previous) << "at " << i;
        previous = value;
    }
}

TEST (GlassAnimation, IntroProgressWithTheEditorsTiming)
{
    glass::IntroAnimation intro;
    intro.staggerMs = 40.0f;
    intro.durationMs = 280.0f;
    intro.groupCount = 4;

    // The done and start states give their end values whatever elapsedMs holds.
    intro.state = glass::IntroAnimation::done;
    EXPECT_EQ (intro.getProgress(), 1.0f);

    intro.state = glass::IntroAnimation::start;
    EXPECT_EQ (intro.getProgress(), 0.0f);

    // T = max(520, 3 x 40 + 280) = 520; the curve starts at 0.3 T = 156 ms and ends at 520 ms.
    intro.state = glass::IntroAnimation::running;
    // 338 ms is halfway through the span from 156 to 520 ms, since (338 - 156) / 364 = 0.5, so the
    // expected value is the curve at 0.5.
    const struct
    {
        float elapsedMs, expected;
    } cases[] = {
        { 0.0f, 0.0f }, { 156.0f, 0.0f }, { 338.0f, referenceEase (0.5f) }, { 520.0f, 1.0f }, { 900.0f, 1.0f }
    };

    for (const auto& c : cases)
    {
        intro.elapsedMs = c.elapsedMs;
        EXPECT_NEAR (intro.getProgress(), c.expected, 1.0e-4f) << "elapsed " << c.elapsedMs;
    }

    // Ten groups stretch T to 9 x 40 + 280 = 640 ms: at 520 ms the intro still runs.
    intro.groupCount = 10;
    intro.elapsedMs = 520.0f;
    // With T = 640 the curve starts at 0.3 x 640 = 192 ms and spans 640 - 192 = 448 ms.
    EXPECT_NEAR (intro.getProgress(), referenceEase ((520.0f - 192.0f) / 448.0f), 1.0e-4f);
    intro.elapsedMs = 640.0f;
    EXPECT_EQ (intro.getProgress(), 1.0f);
}

TEST (GlassAnimation, AnimatedColourRunsAlongTheGivenHueArcThenShowsTheTarget)
{
    glass::AnimatedColour colour;
    EXPECT_EQ (colour.getCurrent(), juce::Colour());

    const auto red = juce::Colour (0xFFFF0000);
    const auto blue = juce::Colour (0xFF0000FF);
    colour.setImmediately (red);
    EXPECT_EQ (colour.getCurrent(), red);
    EXPECT_EQ (colour.durationMs, 0.0f);

    // Red (hue 0) to blue (hue 2/3) the short way goes down through magenta, so the hue leaves 0 below and wraps.
    colour.target = blue;
    // The end values and hueDelta are set by hand to force the short arc. hueDelta is blue's hue
    // minus 1, so the hue runs down from 1, and halfway it sits at 1 plus the eased half times
    // that delta.
    colour.endHue = blue.getHue();
    colour.endSaturation = 1.0f;
    colour.endBrightness = 1.0f;
    colour.endAlpha = 1.0f;
    colour.hueDelta = blue.getHue() - 1.0f;
    colour.durationMs = 280.0f;

    colour.elapsedMs = 140.0f;
    const auto halfway = colour.getCurrent();
    EXPECT_GT (halfway.getHue(), 2.0f / 3.0f);
    EXPECT_LT (halfway.getHue(), 1.0f);
    EXPECT_NEAR (halfway.getHue(), 1.0f + glass::easeOutCubic (0.5f) * colour.hueDelta, 0.01f);
    EXPECT_LT (halfway.getGreen(), 10) << "the long way would pass through green";

    colour.elapsedMs = 280.0f;
    // At the full duration, the current colour is exactly the target rather than a colour rebuilt
    // from HSB.
    EXPECT_EQ (colour.getCurrent(), blue);

    colour.setImmediately (blue.withAlpha (0.5f));
    EXPECT_EQ (colour.getCurrent(), blue.withAlpha (0.5f));
    // setImmediately also records the start alpha on a 0..1 scale; alpha 0.5 is held as the byte
    // 128, which gives 128 / 255.
    EXPECT_NEAR (colour.startAlpha, 128.0f / 255.0f, 1.0e-6f);
}
