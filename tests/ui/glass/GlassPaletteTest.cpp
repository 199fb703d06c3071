/*
 * Checks the glass palette's colour constants and the colour arithmetic the other glass tests
 * depend on. The light accent must come out of the accent brightened by 0.35 with truncated
 * channels. Alpha given to withAlpha is rounded to the nearest byte and clamped outside 0..1.
 * brighter and darker truncate each channel. moveTowardsInHsb moves hue the short way round the
 * circle and mixes saturation and brightness linearly.
 */
#include "ui/glass/GlassPalette.h"

#include "support/FrameworkAssertions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glass = ostryn4::glass;

TEST (GlassPalette, LightAccentIsTheAccentBrightenedWithTruncation)
{
    EXPECT_EQ (glass::accentLight.getARGB(), 0xFFFF7861u);
    // Pins the light accent to the computation, so changing the accent or the brighten amount
    // changes both sides together.
    EXPECT_EQ (glass::accent.brighter (0.35f).getARGB(), glass::accentLight.getARGB());
}

TEST (GlassPalette, AlphaIsRoundedToTheNearestByte)
{
    const struct
    {
        float alpha;
        juce::uint8 byte;
    } cases[] = { { 0.22f, 56 }, { 0.65f, 166 }, { 0.9f, 230 }, { 0.35f, 89 }, { 0.95f, 242 },
                  { -0.5f, 0 },  { 0.0f, 0 },    { 1.0f, 255 }, { 1.7f, 255 } };

    // Held for the whole loop, so the -0.5 and 1.7 cases can raise the framework's range assertion
    // without failing the test.
    const testing_support::ExpectedFrameworkAssertion outOfRange ("juce_Colour.cpp:326",
                                                                  "the framework clamps the alphas outside 0..1 here");

    for (const auto& c : cases)
        EXPECT_EQ (glass::accent.withAlpha (c.alpha).getAlpha(), c.byte) << "alpha " << c.alpha;
}

TEST (GlassPalette, BrighterAndDarkerTruncateEachChannel)
{
    // 255 - (255 - c) / (1 + k) and c / (1 + k), both truncated toward zero, alpha kept.
    const auto c = juce::Colour (0x80102030);

    for (const auto k : { 0.07f, 0.35f, 0.55f })
    {
        const auto b = c.brighter (k);
        const auto d = c.darker (k);
        // Worked for k = 0.35: red 0x10 = 16 brightens to 255 - 239 / 1.35 = 77.96, so 77; green
        // 0x20 = 32 darkens to 32 / 1.35 = 23.7, so 23.
        const auto brighten = [k] (int v) { return (int) (255.0f - (1.0f / (1.0f + k)) * (float) (255 - v)); };
        const auto darken = [k] (int v) { return (int) ((1.0f / (1.0f + k)) * (float) v); };

        EXPECT_EQ ((int) b.getRed(), brighten (0x10)) << k;
        EXPECT_EQ ((int) b.getBlue(), brighten (0x30)) << k;
        EXPECT_EQ ((int) d.getGreen(), darken (0x20)) << k;
        EXPECT_EQ (b.getAlpha(), 0x80);
        EXPECT_EQ (d.getAlpha(), 0x80);
    }
}

TEST (GlassPalette, HsbMoveTakesTheShorterWayRoundTheHueCircle)
{
    const auto hsv = [] (float h, float s, float v) { return juce::Colour::fromHSV (h, s, v, 1.0f); };

    const struct
    {
        juce::Colour from, to;
        float proportion, expectedHue;
    } cases[] = {
        { hsv (0.2f, 0.5f, 0.5f), hsv (0.4f, 0.5f, 0.5f), 0.25f, 0.25f },  // plain move up
        { hsv (0.9f, 0.5f, 0.5f), hsv (0.1f, 0.5f, 0.5f), 0.5f, 0.0f },    // across 1.0 upward, wraps to 0
        { hsv (0.1f, 0.5f, 0.5f), hsv (0.9f, 0.5f, 0.5f), 0.25f, 0.05f },  // across 0 downward
        { hsv (0.05f, 0.5f, 0.5f), hsv (0.8f, 0.5f, 0.5f), 0.5f, 0.925f }, // below 0 wraps to the top
    };

    for (const auto& c : cases)
    {
        const auto moved = glass::moveTowardsInHsb (c.from, c.to, c.proportion);
        const auto hueError = std::abs (moved.getHue() - c.expectedHue);
        // The error is measured round the circle, so a result of 0.995 against an expected 0.0
        // counts as 0.005 off.
        EXPECT_LT (juce::jmin (hueError, 1.0f - hueError), 0.01f) << "hue " << moved.getHue();
    }

    // Saturation and brightness mix linearly, the result is opaque, and a zero move keeps the colour.
    const auto from = glass::meterAccent;
    // The target is translucent so that the opaque alpha checked below can only come from the move
    // itself.
    const auto to = glass::accent.withAlpha (0.3f);
    const auto moved = glass::moveTowardsInHsb (from, to, 0.25f);
    EXPECT_NEAR (moved.getSaturation(), from.getSaturation() + 0.25f * (to.getSaturation() - from.getSaturation()),
                 0.01f);
    EXPECT_NEAR (moved.getBrightness(), from.getBrightness() + 0.25f * (to.getBrightness() - from.getBrightness()),
                 0.01f);
    EXPECT_EQ (moved.getAlpha(), 255);
    EXPECT_EQ (glass::moveTowardsInHsb (from, to, 0.0f).getARGB(), from.getARGB());
}
