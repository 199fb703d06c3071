// Painting the display into images at the pixel scales screens use: the cached backdrop follows the scale, and every
// pixel of the display is opaque, the last column and row too.

#include "SpectrumTestSupport.h"

#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

using namespace spectrum_testing;
using Display = SpectrumCrossoverDisplay;
using Access = SpectrumDisplayTestAccess;

namespace
{
juce::Image paintAt (Display& display, float scale)
{
    juce::Image image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) display.getWidth() * scale)),
                       std::max (1, juce::roundToInt ((float) display.getHeight() * scale)), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    display.paint (g);
    return image;
}

/** Pixels whose alpha is not full, with the first one's position. */
int countSeeThroughPixels (const juce::Image& image, juce::Point<int>& first)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() != 255)
            {
                if (count++ == 0)
                    first = { x, y };
            }
        }
    }

    return count;
}
} // namespace

TEST (SpectrumPainting, EveryPixelIsOpaqueAtTheCommonScales)
{
    struct Size
    {
        int width, height;
    };

    // Sizes whose scaled edges fall on, just past and just short of a whole pixel.
    const Size sizes[] { { designWidth, designHeight }, { 403, 301 }, { 401, 299 }, { 300, 200 } };

    for (const auto& size : sizes)
    {
        QuillfenAudioProcessor processor;
        Display display (processor);
        layOut (display, size.width, size.height);
        display.setIntroProgress (1.0f);

        // One display moved between screens of different density renders its backdrop anew for each.
        for (const auto scale : { 1.0f, 1.25f, 2.0f, 1.25f })
        {
            SCOPED_TRACE (testing::Message() << size.width << " x " << size.height << " at " << scale);
            const auto image = paintAt (display, scale);

            const auto& background = Access::background (display);
            ASSERT_TRUE (background.isValid());
            EXPECT_EQ (background.getWidth(), juce::roundToInt ((float) size.width * scale));
            EXPECT_EQ (background.getHeight(), juce::roundToInt ((float) size.height * scale));

            juce::Point<int> first;
            EXPECT_EQ (countSeeThroughPixels (background, first), 0) << "first at " << first.toString();
            EXPECT_EQ (countSeeThroughPixels (image, first), 0) << "first at " << first.toString();
        }
    }
}

TEST (SpectrumPainting, AScaleBelowOneRendersAtOne)
{
    QuillfenAudioProcessor processor;
    Display display (processor);
    layOut (display, 400, 300);
    paintAt (display, 0.5f);

    EXPECT_EQ (Access::background (display).getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
}

TEST (SpectrumPainting, TheBackdropDoesNotDependOnWhatWasRenderedBefore)
{
    // At 1.25 the backdrop's last column and row are only partly covered by its drawing; a reused image must not
    // show the previous render (or whatever memory held) through them.
    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        QuillfenAudioProcessor processor;
        const auto accent = juce::Colour (0xFF43A6E0);

        Display fresh (processor);
        layOut (fresh, 403, 301);
        fresh.setAccentColour (accent, false);
        paintAt (fresh, scale);

        Display reused (processor);
        layOut (reused, 403, 301);
        paintAt (reused, scale);
        reused.setAccentColour (accent, false);
        paintAt (reused, scale);

        const auto& a = Access::background (fresh);
        const auto& b = Access::background (reused);
        ASSERT_EQ (a.getBounds(), b.getBounds());
        int differing = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST (SpectrumPainting, AComponentWithoutAreaDropsItsBackdropAndStillPaints)
{
    struct Size
    {
        int width, height;
    };

    for (const auto size : { Size { 0, 300 }, Size { 500, 0 }, Size { 0, 0 } })
    {
        SCOPED_TRACE (testing::Message() << size.width << " x " << size.height);
        QuillfenAudioProcessor processor;
        Display display (processor);
        layOut (display, 500, 300);
        paintAt (display, 1.0f);
        ASSERT_TRUE (Access::background (display).isValid());

        display.setSize (size.width, size.height);
        EXPECT_FALSE (Access::background (display).isValid());

        for (const auto scale : { 1.0f, 1.25f, 2.0f })
        {
            juce::Image image (juce::Image::ARGB, 8, 8, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            display.paint (g);
            EXPECT_EQ (image.getPixelAt (3, 3), ostryn4::glass::base);
            EXPECT_FALSE (Access::background (display).isValid());
        }
    }
}

TEST (SpectrumPainting, APlotTooSmallForItsInsetsStillPaintsTheComponent)
{
    QuillfenAudioProcessor processor;
    Display display (processor);
    layOut (display, 90, 150); // narrower than both insets, lower than the bottom inset

    for (const auto scale : { 1.0f, 1.25f, 2.0f })
    {
        const auto image = paintAt (display, scale);
        juce::Point<int> first;
        EXPECT_EQ (countSeeThroughPixels (image, first), 0) << scale;
    }
}

TEST (SpectrumPainting, ANarrowBandKeepsItsLabelAndBadgesOffItsCrossoverLines)
{
    struct Case
    {
        float lowHz, highHz;
        bool label, badges;
    };

    // Band 3 is shown (its label in its colour) and soloed (its S badge filled with it): about 154, 30 and 15 px.
    const Case cases[] { { 350.0f, 1000.0f, true, true },
                         { 816.0f, 1000.0f, true, false },
                         { 903.0f, 1000.0f, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lowHz << " to " << c.highHz << " Hz");
        QuillfenAudioProcessor processor;
        setPlain (processor, "xover2", c.lowHz);
        setPlain (processor, "xover3", c.highHz);
        setPlain (processor, "band3_solo", 1.0f);

        Display display (processor);
        layOut (display);
        display.setSelectedBand (2);
        const auto image = paintAt (display, 1.0f);

        const auto plot = display.getPlot();
        const auto xLo = plot.xForHz (c.lowHz), xHi = plot.xForHz (c.highHz);
        const auto isBandColour = [] (juce::Colour p)
        { return p.getRed() > 180 && p.getGreen() > 140 && p.getBlue() < 120; };

        // Pixels of band 3's colour in the label row (y 8 to 20) and the badge row (y 26 to 41), and any of them
        // closer than two pixels to a crossover line.
        int inLabelRow = 0, inBadgeRow = 0, onLines = 0;

        for (int y = 8; y <= 41; ++y)
        {
            for (int x = juce::roundToInt (xLo) - 30; x <= juce::roundToInt (xHi) + 30; ++x)
            {
                if (! isBandColour (image.getPixelAt (x, y)))
                    continue;

                if (y <= 20)
                    ++inLabelRow;
                else if (y >= 26)
                    ++inBadgeRow;

                onLines += std::abs ((float) x - xLo) < 2.0f || std::abs ((float) x - xHi) < 2.0f ? 1 : 0;
            }
        }

        EXPECT_EQ (inLabelRow > 0, c.label);
        EXPECT_EQ (inBadgeRow > 0, c.badges);
        EXPECT_EQ (onLines, 0);
        EXPECT_EQ (display.hasRoomForLabel (2), c.label);
        EXPECT_EQ (display.hasRoomForBadges (2), c.badges);
    }
}

TEST (SpectrumPainting, AThresholdLineLeavesTheScaleLabelsReadable)
{
    // Band 6's threshold runs under the level labels at the plot's right end; at these levels it would cross the
    // "-12" label's text.
    for (const auto dB : { -10.5f, -11.0f, -11.5f })
    {
        SCOPED_TRACE (dB);
        QuillfenAudioProcessor processor;
        setPlain (processor, "band6_thresh", -60.0f);

        Display display (processor);
        layOut (display);
        const auto withoutLine = paintAt (display, 1.0f);

        setPlain (processor, "band6_thresh", dB);
        const auto withLine = paintAt (display, 1.0f);

        // Every pixel of the label's text is as it was without the line.
        const auto plot = display.getPlot();
        const auto box =
            juce::Rectangle<float> (plot.left + plot.width - 38.0f, plot.yForDb (-12.0f) - 12.0f, 26.0f, 10.0f)
                .getSmallestIntegerContainer();
        int glyphPixels = 0, struck = 0;

        for (int y = box.getY(); y < box.getBottom(); ++y)
        {
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                if (withoutLine.getPixelAt (x, y).getPerceivedBrightness() < 0.2f)
                    continue;

                ++glyphPixels;
                struck += withLine.getPixelAt (x, y) != withoutLine.getPixelAt (x, y) ? 1 : 0;
            }
        }

        EXPECT_GT (glyphPixels, 0);
        EXPECT_EQ (struck, 0);
    }
}
