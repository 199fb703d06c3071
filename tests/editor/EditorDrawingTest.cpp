// The editor's stand-alone drawing pieces: the harmonics panel image at fractional pixel scales, the intro's group
// fades and the embedded header logo.

#include "editor/EditorDrawing.h"

#include <gtest/gtest.h>

using namespace qfnui;

namespace
{
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;

    int different = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return different;
}
} // namespace

TEST (EditorDrawing, HarmonicsPanelPaintsEveryPixelAtFractionalScales)
{
    // Row sizes of the editor's smallest, default and largest layouts; at 1.25 and 1.75 the scaled panel ends in
    // the middle of the last pixel row.
    struct Case
    {
        int w, h;
        float scale;
    };
    const Case cases[] { { 1120, 134, 1.0f }, { 1120, 134, 1.25f }, { 924, 111, 1.5f },
                         { 924, 111, 1.75f }, { 1680, 181, 1.25f }, { 1120, 134, 2.0f } };
    const juce::Colour tintA (0xFFE5533A), tintB (0xFF43A6E0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " at " + juce::String (c.scale));

        juce::Image fresh;
        renderHarmonicsPanel (fresh, c.w, c.h, c.scale, tintB);
        ASSERT_TRUE (fresh.isValid());
        EXPECT_EQ (fresh.getWidth(), juce::roundToInt ((float) c.w * c.scale));
        EXPECT_EQ (fresh.getHeight(), juce::roundToInt ((float) c.h * c.scale));
        EXPECT_EQ (fresh.getFormat(), juce::Image::RGB);

        // An image of the right size is reused: whatever it held before must not show anywhere.
        juce::Image reused (juce::Image::RGB, fresh.getWidth(), fresh.getHeight(), false);
        reused.clear (reused.getBounds(), juce::Colours::magenta);
        renderHarmonicsPanel (reused, c.w, c.h, c.scale, tintB);
        EXPECT_EQ (countDifferentPixels (reused, fresh), 0);

        // Nor what an earlier render in another tint left.
        juce::Image retinted;
        renderHarmonicsPanel (retinted, c.w, c.h, c.scale, tintA);
        renderHarmonicsPanel (retinted, c.w, c.h, c.scale, tintB);
        EXPECT_EQ (countDifferentPixels (retinted, fresh), 0);
    }
}

TEST (EditorDrawing, HarmonicsPanelIsReplacedWhenItsSizeOrFormatDiffers)
{
    juce::Image image (juce::Image::ARGB, 1400, 168, true);
    renderHarmonicsPanel (image, 1120, 134, 1.25f, juce::Colour (0xFFE5533A));
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1400, 168));

    renderHarmonicsPanel (image, 0, 0, 1.0f, juce::Colour (0xFFE5533A));
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1, 1)); // never an image without pixels
}

TEST (EditorDrawing, IntroGroupFades)
{
    ostryn4::glass::IntroAnimation intro;
    intro.groupCount = 4;

    struct Case
    {
        int state;
        float elapsedMs;
        int group;
        float progress;
    };
    const Case cases[] {
        { 0, 0.0f, 2, 1.0f },
        { 1, 0.0f, 0, 0.0f },
        { 1, 500.0f, 3, 0.0f }, // done and start ignore the time
        { 2, 0.0f, 0, 0.0f },
        { 2, 40.0f, 1, 0.0f },
        { 2, 400.0f, 3, 1.0f }, // staggered by 40 ms
        { 2, 40.0f, 0, ostryn4::glass::easeOutCubic (40.0f / 280.0f) },
        { 2, 200.0f, 9, ostryn4::glass::easeOutCubic (80.0f / 280.0f) }, // groups past the last wait as it
    };

    for (const auto& c : cases)
    {
        intro.state = c.state;
        intro.elapsedMs = c.elapsedMs;
        const auto g = getIntroGroup (intro, c.group);
        EXPECT_FLOAT_EQ (g.progress, c.progress) << c.state << " " << c.elapsedMs << " " << c.group;
        EXPECT_FLOAT_EQ (g.offset, (1.0f - c.progress) * 8.0f) << c.state << " " << c.elapsedMs << " " << c.group;
    }
}

TEST (EditorDrawing, HeaderLogoIsDecodedOnce)
{
    const auto& logo = getHeaderLogo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 394);
    EXPECT_EQ (logo.getHeight(), 96);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (&getHeaderLogo(), &logo);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0); // transparent around the tile
}
