/*
 * Tests the glass panel painters and GlassPanelCache by painting into transparent images and
 * comparing pixels. warmGlassTint keeps the source hue and the colour's brightness, and pulls the
 * colour's saturation towards a boosted value by a weight set by how warm and how saturated the
 * source is. A panel painted with zero amount equals vignette plus grain alone. Grain repeats
 * exactly and its opacity is capped. Empty or negative areas paint nothing. The cache reuses its
 * image while the size holds, reallocates on resize, turns RGB when opaque and renders the
 * previous image only during a fade.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"

#include <gtest/gtest.h>

namespace glass = ostryn4::glass;
using glass_testing::paintToImage;

namespace
{
// Positional values in GlassStyle's field order; the tests below name only its vignette and grain.
const glass::GlassStyle editorStyle { 0.03f, 0.15f, 0.06f, 0.06f, 0.085f, 0.14f, 0.008f, 0.5f, 0.3f, 0.11f };

juce::Colour hsv (float hueDegrees, float saturation, float brightness)
{
    // fromHSV takes hue in 0..1, so the degrees used in the cases are divided by 360.
    return juce::Colour::fromHSV (hueDegrees / 360.0f, saturation, brightness, 1.0f);
}
} // namespace

TEST (GlassPanel, WarmTintPullsWarmHuesOnlyWithTheirWeight)
{
    const auto colour = juce::Colour (0xFF406080);

    const struct
    {
        juce::Colour source;
        // The warm band covers red through yellow: 10 and 70 degrees weigh fully, 85 and 340 sit
        // half way along the fades, and 105 and 310 lie outside them.
        float weight; // 0 means: returned unchanged
    } cases[] = {
        { juce::Colour (0xFF808080), 0.0f }, // grey: no saturation
        { hsv (220.0f, 0.8f, 0.9f), 0.0f },  // blue
        { hsv (105.0f, 0.8f, 0.9f), 0.0f },  // past the end of the fade
        { hsv (310.0f, 0.8f, 0.9f), 0.0f },  // before the magenta fade
        { hsv (10.0f, 0.8f, 0.9f), 1.0f },   // red-orange
        { hsv (70.0f, 0.8f, 0.9f), 1.0f },   // yellow
        { hsv (85.0f, 0.8f, 0.9f), 0.5f },   // half way out of yellow
        { hsv (340.0f, 0.8f, 0.9f), 0.5f },  // half way into red from magenta
        { hsv (10.0f, 0.1f, 0.9f), 0.4f },   // pale: saturation x 4 weighs in
    };

    for (const auto& c : cases)
    {
        const auto result = glass::warmGlassTint (c.source, colour);

        if (c.weight == 0.0f)
        {
            EXPECT_EQ (result, colour) << "source hue " << c.source.getHue() * 360.0f;
            continue;
        }

        const auto sc = colour.getSaturation();
        // Worked for colour 0xFF406080, whose saturation is (128 - 64) / 128 = 0.5. A 0.8 source
        // gives 1.35 x 0.8 = 1.08, clamped to 1. The pale 0.1 source gives ts = 1.35 x 0.5 =
        // 0.675, and with weight 0.4 the result is 0.5 + 0.175 x 0.4 = 0.57.
        const auto ts = juce::jlimit (0.0f, 1.0f, 1.35f * juce::jmax (sc, c.source.getSaturation()));
        EXPECT_NEAR (result.getHue(), c.source.getHue(), 0.01f);
        EXPECT_NEAR (result.getSaturation(), sc + (ts - sc) * c.weight, 0.01f)
            << "source hue " << c.source.getHue() * 360.0f;
        EXPECT_NEAR (result.getBrightness(), colour.getBrightness(), 0.01f);
        EXPECT_EQ (result.getAlpha(), 255);
    }
}

TEST (GlassPanel, WithoutAmountOnlyVignetteAndGrainShow)
{
    const juce::Rectangle<float> area (3.0f, 2.0f, 150.0f, 90.0f);

    // The same offset area is painted three ways, so the only difference between the images is the
    // tint amount.
    const auto panel = paintToImage (
        160, 100, [&] (juce::Graphics& g) { glass::paintGlassPanel (g, area, glass::accent, editorStyle, 0.0f); });
    const auto effectsOnly = paintToImage (160, 100,
                                           [&] (juce::Graphics& g)
                                           {
        glass::paintVignette (g, area, editorStyle.vignette);
        glass::paintGrain (g, area, editorStyle.grain);
    });
    const auto tinted = paintToImage (
        160, 100, [&] (juce::Graphics& g) { glass::paintGlassPanel (g, area, glass::accent, editorStyle, 1.0f); });

    // With zero amount the panel adds nothing beyond vignette and grain, while amount 1 visibly
    // changes the result.
    EXPECT_TRUE (glass_testing::imagesEqual (panel, effectsOnly));
    EXPECT_FALSE (glass_testing::imagesEqual (panel, tinted));
}

TEST (GlassPanel, GrainIsFixedAndCappedAtAFaintOpacity)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 140.0f, 140.0f);
    const auto grainAt = [&] (float opacity)
    { return paintToImage (140, 140, [&] (juce::Graphics& g) { glass::paintGrain (g, area, opacity); }); };

    const auto strong = grainAt (0.5f);
    // 0.5 matching 0.012 shows opacities at or above 0.012 are clamped; 0.006 differing shows the
    // cap sits above it. Painting 0.5 twice alike shows the pattern is not random per call.
    EXPECT_TRUE (glass_testing::imagesEqual (strong, grainAt (0.012f)));
    EXPECT_TRUE (glass_testing::imagesEqual (strong, grainAt (0.5f)));
    EXPECT_FALSE (glass_testing::imagesEqual (strong, grainAt (0.006f)));
    EXPECT_GT (glass_testing::maxAlpha (strong, strong.getBounds()), 0);
    // 0.012 x 255 is about 3, hence the ceiling of 3 on any pixel's alpha.
    EXPECT_LE (glass_testing::maxAlpha (strong, strong.getBounds()), 3);
}

TEST (GlassPanel, EmptyAreasPaintNothing)
{
    // Zero width, zero height and negative width, passed to all four painters at full strength.
    for (const auto area :
         { juce::Rectangle<float> (5.0f, 5.0f, 0.0f, 40.0f), juce::Rectangle<float> (5.0f, 5.0f, 40.0f, 0.0f),
           juce::Rectangle<float> (5.0f, 5.0f, -10.0f, 40.0f) })
    {
        const auto image = paintToImage (60, 60,
                                         [&] (juce::Graphics& g)
                                         {
            glass::paintGlassPanel (g, area, glass::accent, editorStyle, 1.0f);
            glass::paintVignette (g, area, 1.0f);
            glass::paintGrain (g, area, 1.0f);
            glass::paintGlassRule (g, area, 4.0f, 1.0f);
        });
        EXPECT_EQ (glass_testing::maxAlpha (image, image.getBounds()), 0) << area.toString();
    }
}

TEST (GlassPanel, CacheKeepsItsImageWhileTheSizeStays)
{
    glass::GlassPanelCache cache;
    cache.bounds = { 10, 20, 120, 80 };
    // Marked initialised so the tint is applied; the first render allocates an image of the
    // bounds' size, not their position.
    cache.initialised = true;

    cache.render (cache.currentImage, glass::accent);
    ASSERT_TRUE (cache.currentImage.isValid());
    EXPECT_EQ (cache.currentImage.getBounds(), juce::Rectangle<int> (120, 80));
    EXPECT_EQ (cache.currentImage.getFormat(), juce::Image::ARGB);
    const auto* firstPixels = cache.currentImage.getPixelData();

    cache.render (cache.currentImage, glass::meterAccent);
    // The same pixel pointer means a tint change alone repaints into the existing image and does
    // not reallocate it.
    EXPECT_EQ (cache.currentImage.getPixelData(), firstPixels);

    // One pixel wider is enough to force a new image.
    cache.bounds.setSize (121, 80);
    cache.render (cache.currentImage, glass::accent);
    EXPECT_NE (cache.currentImage.getPixelData(), firstPixels);
    EXPECT_EQ (cache.currentImage.getWidth(), 121);

    cache.opaque = true;
    cache.render (cache.currentImage, glass::accent);
    // An opaque cache renders into RGB, where a translucent one uses ARGB.
    EXPECT_EQ (cache.currentImage.getFormat(), juce::Image::RGB);
}

TEST (GlassPanel, OpaqueCacheStartsFromAClearedImage)
{
    glass::GlassPanelCache cache;
    cache.bounds = { 0, 0, 64, 48 };
    cache.opaque = true;
    cache.fillColour = juce::Colour (0x40000000); // translucent: whatever lies below would show through
    cache.style = {};

    // The image is prefilled red, so any red left after rendering would mean the old contents were
    // not cleared first.
    cache.currentImage = juce::Image (juce::Image::RGB, 64, 48, false);
    cache.currentImage.clear (cache.currentImage.getBounds(), juce::Colours::red);
    cache.render (cache.currentImage, glass::accent);

    for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (32, 24), juce::Point<int> (63, 47) })
        EXPECT_LT (cache.currentImage.getPixelAt (p.x, p.y).getRed(), 10) << p.toString();
}

TEST (GlassPanel, CacheBeforeAnyTintIgnoresTheTint)
{
    glass::GlassPanelCache cache;
    cache.bounds = { 0, 0, 90, 60 };
    cache.fillColour = glass::windowBackground;
    cache.opaque = true;

    const auto renderWith = [&] (juce::Colour tint)
    {
        juce::Image image;
        // Each render gets a fresh, empty image, so the comparison sees only the tint's effect.
        cache.render (image, tint);
        return image;
    };

    // Before initialised is set, two different tints give identical images; afterwards they
    // differ.
    EXPECT_TRUE (glass_testing::imagesEqual (renderWith (glass::accent), renderWith (glass::meterAccent)));

    cache.initialised = true;
    EXPECT_FALSE (glass_testing::imagesEqual (renderWith (glass::accent), renderWith (glass::meterAccent)));
}

TEST (GlassPanel, RefreshRendersThePreviousImageOnlyDuringAFade)
{
    glass::GlassPanelCache cache;
    cache.refresh();
    // With empty bounds refresh renders nothing at all.
    EXPECT_FALSE (cache.currentImage.isValid()) << "no size, no render";

    cache.bounds = { 0, 0, 40, 30 };
    cache.refresh();
    EXPECT_TRUE (cache.currentImage.isValid());
    // Without a fade running, only the current image is rendered.
    EXPECT_FALSE (cache.previousImage.isValid());

    cache.fadeDurationMs = 280.0f;
    cache.fadeElapsedMs = 100.0f;
    // A fade is in progress (100 of 280 ms elapsed), so refresh also renders the previous image.
    cache.refresh();
    EXPECT_TRUE (cache.previousImage.isValid());
}
