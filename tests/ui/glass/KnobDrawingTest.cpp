/*
 * Tests the glass look-and-feel's knob and linear slider drawing and its knob sprite cache. Knobs
 * are painted by paintKnob into images at four physical pixels per logical pixel, then probed at
 * points placed with onCircle; brightnessAt and around turn logical points back into image pixels.
 * Cache tests read the entries through entryOfSize and entriesOfSize, and they compare pixel data
 * pointers to tell a cache hit from a fresh render. Each test builds its own look-and-feel or
 * cache, so no state passes between tests.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/KnobSpriteCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glass = ostryn4::glass;
using glass_testing::hasAccentPixel;
using glass_testing::paintToImage;

namespace
{
// The rotary range is 1.6π wide and centred on 2π, so the middle of the range, (1.2π + 2.8π) / 2 =
// 2π, lies at twelve o'clock.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
// Every knob image holds scale physical pixels per logical pixel, and the helpers below multiply
// logical coordinates by it.
constexpr float scale = 4.0f;

// The slider is a default object that only fills the drawing call's argument; sliderPos is the
// proportion of the range from start to end angle.
juce::Image paintKnob (glass::GlassLookAndFeel& lookAndFeel, int size, float sliderPos)
{
    juce::Slider slider;
    return paintToImage (
        size, size,
        [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, size, size, sliderPos, startAngle, endAngle, slider); },
        scale);
}

// Takes the nearest physical pixel. For example, logical (50, 20) reads pixel (200, 80).
float brightnessAt (const juce::Image& image, juce::Point<float> logical)
{
    return image.getPixelAt (juce::roundToInt (logical.x * scale), juce::roundToInt (logical.y * scale))
        .getPerceivedBrightness();
}

// Angles run clockwise from twelve o'clock, the same convention as the rotary angles: angle 0
// gives (cx, cy - r) and π/2 gives (cx + r, cy).
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Gives a square of 2 × halfSizePx physical pixels around the scaled point, which tolerates
// rounding at the arc's edge. For example, logical (50, 10.5) becomes a square centred on (200,
// 42) spanning x 194..206 and y 36..48.
juce::Rectangle<int> around (juce::Point<float> logical, int halfSizePx = 6)
{
    return juce::Rectangle<int> (2 * halfSizePx, 2 * halfSizePx).withCentre ((logical * scale).roundToInt());
}

const glass::KnobSpriteCache::Entry* entryOfSize (const glass::KnobSpriteCache& cache, int size)
{
    for (const auto& entry : cache.getEntries())
        if (entry.size == size)
            return &entry;

    return nullptr;
}

// Test 136 treats entries of size 0 as free, so a count of 0 at size 0 means every entry is in
// use.
int entriesOfSize (const glass::KnobSpriteCache& cache, int size)
{
    int count = 0;

    for (const auto& entry : cache.getEntries())
        count += entry.size == size ? 1 : 0;

    return count;
}
} // namespace

TEST (KnobDrawing, ScaleTicksNeedRoomBetweenKnobAndArc)
{
    glass::GlassLookAndFeel lookAndFeel;
    // Tick 10 in the middle implies ticks a twentieth of the span apart, so a fortieth of the span
    // puts between halfway from tick 10 to tick 11.
    const auto tickAngle = (startAngle + endAngle) / 2.0f; // tick 10, at twelve o'clock
    const auto between = tickAngle + (endAngle - startAngle) / 40.0f;

    // 100 px: r 44, arc radius 39.5, knob radius 26.07; ticks run from radius 28.57 to 31.87.
    const auto large = paintKnob (lookAndFeel, 100, 0.0f);
    // Radius 30.2 falls inside the tick band. A bright tick point and a dark point beside it show
    // that the ticks are separate marks, not a ring.
    EXPECT_GT (brightnessAt (large, onCircle ({ 50, 50 }, 30.2f, tickAngle)), 0.1f);
    EXPECT_LT (brightnessAt (large, onCircle ({ 50, 50 }, 30.2f, between)), 0.05f);

    // 60 px: arc radius 19.5 leaves 6.6 px beside the knob, too little for ticks.
    const auto small = paintKnob (lookAndFeel, 60, 0.0f);
    // The 60 px knob is probed at a radius in the gap between knob and arc, at the same tick
    // angle, and that point must stay dark.
    EXPECT_LT (brightnessAt (small, onCircle ({ 30, 30 }, 16.9f, tickAngle)), 0.05f);
}

TEST (KnobDrawing, ValueArcStartsAboveAThreshold)
{
    glass::GlassLookAndFeel lookAndFeel;
    const juce::Point<float> centre (50, 50);
    // Both probes sit on the arc radius of a 100 px knob: top is the middle of the range, startDot
    // is the start angle.
    const auto top = onCircle (centre, 39.5f, (startAngle + endAngle) / 2.0f);
    const auto startDot = onCircle (centre, 39.5f, startAngle);

    // A value of 0.003 must leave the arc undrawn at the top, while 0.75 must carry the arc past
    // the middle of the range.
    const auto nearlyZero = paintKnob (lookAndFeel, 100, 0.003f);
    EXPECT_FALSE (hasAccentPixel (nearlyZero, around (top)));
    EXPECT_TRUE (hasAccentPixel (nearlyZero, around (startDot))) << "the end dot is always drawn";

    const auto threeQuarters = paintKnob (lookAndFeel, 100, 0.75f);
    EXPECT_TRUE (hasAccentPixel (threeQuarters, around (top)));
}

TEST (KnobDrawing, KnobsTooSmallForTheirArcsDrawNoArcs)
{
    glass::GlassLookAndFeel lookAndFeel;

    // Even at full value these sizes show no accent anywhere, and a 0 px knob must paint nothing
    // visible at all.
    for (const auto size : { 12, 16, 20 })
    {
        const auto image = paintKnob (lookAndFeel, size, 1.0f);
        EXPECT_FALSE (hasAccentPixel (image, image.getBounds())) << size << " px";
    }

    const auto zero = paintKnob (lookAndFeel, 0, 0.5f);
    EXPECT_EQ (glass_testing::maxAlpha (zero, zero.getBounds()), 0);
}

// The expected sides fit a side of dome + 2 × ceil(0.3 × dome), multiplied by the scale: 52 gives
// 52 + 32 = 84, and 84 × 1.5 = 126; 20 gives 20 + 12 = 32, and 32 × 1.25 = 40; 8 gives 8 + 6 = 14.
TEST (KnobDrawing, SpriteSizeFollowsTheDomeItsMarginAndTheScale)
{
    const struct
    {
        int size;
        float scale;
        int expectedPixels;
    } cases[] = {
        { 6, 1.0f, 14 },                      // drawn as an 8 px dome: margin 3, side 14
        { 6, 2.0f, 28 },   { 52, 1.0f, 84 },  // margin ceil(15.6) = 16
        { 52, 1.5f, 126 }, { 20, 1.25f, 40 }, // side 32 x 1.25
    };

    for (const auto& c : cases)
    {
        glass::KnobSpriteCache cache;
        const auto& sprite = cache.get (c.size, c.scale, glass::accent);
        EXPECT_EQ (sprite.getWidth(), c.expectedPixels) << c.size << " at " << c.scale;
        EXPECT_EQ (sprite.getHeight(), c.expectedPixels);
        // The entry is keyed by the requested size (6), not by the 8 px dome that is drawn.
        ASSERT_NE (entryOfSize (cache, c.size), nullptr) << "cached under the requested size";
    }
}

TEST (KnobDrawing, SpriteCacheHitsAndReplacesTheLeastRecentlyUsed)
{
    glass::KnobSpriteCache cache;

    // Holding these image copies keeps their pixel data alive, since juce::Image shares pixel data
    // between copies. A later render therefore cannot reuse the same address, and equal pointers
    // mean the cached image came back.
    const auto first30 = cache.get (30, 1.0f, glass::accent);
    const auto first40 = cache.get (40, 1.0f, glass::accent);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (cache.get (30, 1.0f, glass::accent).getPixelData(), first30.getPixelData());
        EXPECT_EQ (cache.get (40, 1.0f, glass::accent).getPixelData(), first40.getPixelData());
    }

    // Fill all 24 entries: 30, 40 and 22 more sizes; then touch 30 so that 40 becomes the oldest.
    for (int size = 10; size < 33; ++size)
        if (size != 30)
            cache.get (size, 1.0f, glass::accent);

    // This precondition makes the next miss evict an entry. The get of 30 after it leaves 40, last
    // touched before the fill loop, as the oldest entry.
    ASSERT_EQ (entriesOfSize (cache, 0), 0) << "all 24 entries in use";
    EXPECT_EQ (cache.get (30, 1.0f, glass::accent).getPixelData(), first30.getPixelData());

    // Size 60 misses, so the least recently used entry, 40, is replaced, while 30 survives.
    cache.get (60, 1.0f, glass::accent);
    EXPECT_EQ (entryOfSize (cache, 40), nullptr) << "the least recently used size made room";
    EXPECT_NE (entryOfSize (cache, 60), nullptr);
    EXPECT_EQ (cache.get (30, 1.0f, glass::accent).getPixelData(), first30.getPixelData());
    EXPECT_NE (cache.get (40, 1.0f, glass::accent).getPixelData(), first40.getPixelData()) << "rendered again";
}

TEST (KnobDrawing, NewScaleOrAccentRendersOverTheSameSize)
{
    glass::GlassLookAndFeel lookAndFeel;
    const auto& cache = lookAndFeel.getKnobSpriteCache();

    // A new scale must render over the existing entry for 36 rather than add a second one. Asking
    // again at the same scale must then hit.
    const auto atOne = lookAndFeel.getKnobSprite (36, 1.0f);
    const auto atTwo = lookAndFeel.getKnobSprite (36, 2.0f);
    EXPECT_NE (atTwo.getPixelData(), atOne.getPixelData());
    EXPECT_EQ (atTwo.getWidth(), 2 * atOne.getWidth());
    EXPECT_EQ (entriesOfSize (cache, 36), 1);
    EXPECT_EQ (lookAndFeel.getKnobSprite (36, 2.0f).getPixelData(), atTwo.getPixelData());

    // A nearby accent that quantises to the same key keeps the sprite; a clearly different one renders again.
    const auto nearby = juce::Colour (0xFFFF4B2C);
    // This precondition is what makes the next check meaningful: the two colours share one cache
    // key.
    ASSERT_EQ (glass::KnobSpriteCache::quantiseColour (nearby), glass::KnobSpriteCache::quantiseColour (glass::accent));
    lookAndFeel.setAccent (nearby, nearby.brighter (0.35f));
    EXPECT_EQ (lookAndFeel.getKnobSprite (36, 2.0f).getPixelData(), atTwo.getPixelData());

    lookAndFeel.setAccent (juce::Colour (0xFF43A6E0), juce::Colour (0xFF73BDE8));
    EXPECT_NE (lookAndFeel.getKnobSprite (36, 2.0f).getPixelData(), atTwo.getPixelData());
    EXPECT_EQ (entriesOfSize (cache, 36), 1);
}

// drawLinearSlider gets the thumb position in pixels, with min and max unused.
TEST (KnobDrawing, LinearSliderFillsFromTheTrackStartAndSizesItsThumb)
{
    glass::GlassLookAndFeel lookAndFeel;
    juce::Slider slider;

    const auto paintLinear = [&] (int w, int h, float pos, juce::Slider::SliderStyle style)
    {
        return paintToImage (
            w, h, [&] (juce::Graphics& g) { lookAndFeel.drawLinearSlider (g, 0, 0, w, h, pos, 0, 0, style, slider); });
    };

    // 200 x 24: the track runs from x 4 to 196.
    const auto atStart = paintLinear (200, 24, 4.0f, juce::Slider::LinearHorizontal);
    // At the track start there is no fill. The thumb sprite is cached at 24 - 4 = 20.
    EXPECT_FALSE (hasAccentPixel (atStart, atStart.getBounds()));
    EXPECT_NE (entryOfSize (lookAndFeel.getKnobSpriteCache(), 20), nullptr);

    const auto halfway = paintLinear (200, 24, 100.0f, juce::Slider::LinearHorizontal);
    // Halfway, the accent fill must cover x 10..80 and nothing may show right of x 120.
    EXPECT_TRUE (hasAccentPixel (halfway, { 10, 8, 70, 8 }));
    EXPECT_FALSE (hasAccentPixel (halfway, { 120, 0, 80, 24 }));

    // Vertical: the fill runs from the thumb down to the bottom of the track.
    const auto vertical = paintLinear (24, 160, 60.0f, juce::Slider::LinearVertical);
    EXPECT_TRUE (hasAccentPixel (vertical, { 8, 80, 8, 60 }));
    EXPECT_FALSE (hasAccentPixel (vertical, { 0, 0, 24, 45 }));

    // Thumb sizes are the cross size less 4, within 12..20.
    paintLinear (200, 14, 50.0f, juce::Slider::LinearHorizontal);
    // 14 - 4 = 10 is clamped up to 12. Below, 40 - 4 = 36 is clamped down to 20, so no entry of
    // size 36 may appear.
    EXPECT_NE (entryOfSize (lookAndFeel.getKnobSpriteCache(), 12), nullptr);
    paintLinear (40, 200, 50.0f, juce::Slider::LinearVertical);
    EXPECT_EQ (entryOfSize (lookAndFeel.getKnobSpriteCache(), 36), nullptr);
}
