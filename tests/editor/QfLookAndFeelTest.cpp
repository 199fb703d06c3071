// The editor's look-and-feel: the warm hue correction, the precision and utility knob geometry, which knobs glow
// under the pointer, and the lit value label of a dragged slider.

#include "ui/ControlsTestSupport.h"
#include "ui/glass/GlassTestFixtures.h"

#include "editor/QfLookAndFeel.h"
#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace glass = ostryn4::glass;
using qfnui::adjustWarmHue;

namespace
{
// The sweep runs clockwise from 1.2π to 2.8π, 1.6π in all, leaving a 0.4π gap centred on six
// o'clock (π).
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// getHue returns 0..1, so the product is in degrees, matching the tolerances below.
float hueDegrees (juce::Colour c) { return c.getHue() * 360.0f; }

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from twelve o'clock: 0 gives the top point (centre.y - radius), and π/2
    // gives the right-hand one.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> logical, float scale)
{
    // Images are painted at a pixel scale, so logical points are multiplied by it and rounded to
    // the nearest pixel.
    return image.getPixelAt (juce::roundToInt (logical.x * scale), juce::roundToInt (logical.y * scale));
}

int alphaAt (const juce::Image& image, juce::Point<float> logical, float scale)
{
    return pixelAt (image, logical, scale).getAlpha();
}

float brightnessAt (const juce::Image& image, juce::Point<float> logical, float scale)
{
    return pixelAt (image, logical, scale).getPerceivedBrightness();
}

/** A rotary slider the look-and-feel draws, marked as one of the plug-in's knob styles. */
struct MarkedSlider : juce::Slider
{
    // style names a property set to true on the slider. With nullptr the slider carries no mark
    // and is drawn as a plain glass knob.
    explicit MarkedSlider (const char* style = nullptr)
        : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
    {
        if (style != nullptr)
            getProperties().set (style, true);
    }
};
} // namespace

TEST (WarmHue, LeavesColoursOutsideTheWarmBandUnchanged)
{
    const juce::uint32 unchanged[] = {
        0xFF5BC48E, 0xFF43A6E0, 0xFF9B8CFF, // band greens, blues and violets
        0xFFE5533A,                         // a red below 32 degrees
        0xFF808080, 0xFFFFFFFF, 0xFF000000, // greys have no saturation
        0x40202020,
    };

    // Each colour must come back with identical ARGB; a failure prints the value in hex.
    for (const auto argb : unchanged)
        EXPECT_EQ (adjustWarmHue (juce::Colour (argb)).getARGB(), argb) << juce::String::toHexString ((int) argb);
}

TEST (WarmHue, TurnsYellowsAndOrangesTowardRedByTheirWeight)
{
    struct Case
    {
        float hue, saturation;
        juce::uint8 alpha;
        float expectedShift; // degrees toward red
        float tolerance;
    };

    // Weight: rising from 32 to 40 degrees, 1 up to 70, falling to 0 at 100; saturation below 0.25 scales it down.
    const Case cases[] = {
        { 36.0f, 0.8f, 255, 4.75f, 0.8f },   { 40.0f, 0.8f, 255, 9.5f, 0.8f },  { 55.0f, 0.8f, 255, 9.5f, 0.6f },
        { 70.0f, 0.8f, 255, 9.5f, 0.6f },    { 85.0f, 0.8f, 255, 4.75f, 0.6f }, { 99.0f, 0.8f, 255, 0.32f, 0.6f },
        { 55.0f, 0.125f, 255, 4.75f, 1.6f }, { 55.0f, 0.8f, 0x80, 9.5f, 0.6f },
    };

    for (const auto& c : cases)
    {
        // Every colour has brightness 0.9; hue, saturation and alpha vary by case.
        const auto in = juce::Colour::fromHSV (c.hue / 360.0f, c.saturation, 0.9f, (float) c.alpha / 255.0f);
        const auto out = adjustWarmHue (in);
        // amount is the weight, the expected shift over the full 9.5 degrees: 4.75 gives 0.5.
        const auto amount = c.expectedShift / 9.5f;

        // 36 degrees lies halfway up 32..40 and 85 halfway down 70..100, so both shift 4.75. 99
        // gives 9.5 × 1/30 ≈ 0.32. Saturation 0.125 is half of 0.25, which halves the shift at 55
        // degrees to 4.75.
        EXPECT_NEAR (hueDegrees (in) - hueDegrees (out), c.expectedShift, c.tolerance) << c.hue << " " << c.saturation;
        // Saturation rises with the same weight, by up to 16 %, capped at 1: at 0.8 and weight 0.5
        // the expected value is 0.8 × 1.08 = 0.864.
        EXPECT_NEAR (out.getSaturation(), std::min (1.0f, in.getSaturation() * (1.0f + 0.16f * amount)), 0.02f)
            << c.hue << " " << c.saturation;
        // Brightness and alpha pass through unchanged.
        EXPECT_NEAR (out.getBrightness(), in.getBrightness(), 0.01f) << c.hue;
        EXPECT_EQ (out.getAlpha(), c.alpha) << c.hue;
    }

    // The band yellow, about 45 degrees, moves the full 9.5 degrees.
    const juce::Colour yellow (0xFFE8C24A);
    EXPECT_NEAR (hueDegrees (yellow) - hueDegrees (adjustWarmHue (yellow)), 9.5f, 0.6f);
}

TEST (QfKnobDrawing, PrecisionKnobHasItsFineScaleOnTheTrackRadius)
{
    // 100 x 100: r = 47, knob radius 40; major ticks reach in to 43.9, minor ones to 45.3.
    constexpr float scale = 4.0f;
    qfnui::QfLookAndFeel lookAndFeel;
    MarkedSlider slider ("quillfenPrecision");
    const juce::Point<float> centre (50.0f, 50.0f);
    const auto image = glass_testing::paintToImage (
        100, 100,
        [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 0.0f, startAngle, endAngle, slider); },
        scale);

    // Sixteen steps of 0.1π each span the sweep; eight steps from 1.2π land on 2π, which is twelve
    // o'clock.
    const auto tickStep = (endAngle - startAngle) / 16.0f;
    const auto major = startAngle + 8.0f * tickStep; // twelve o'clock
    const auto minor = startAngle + 7.0f * tickStep;
    const auto between = startAngle + 7.5f * tickStep;

    // The dome's shadow lies under all of it: ticks show as light marks on it, the track as an opaque line.
    EXPECT_GT (brightnessAt (image, onCircle (centre, 44.5f, major), scale), 0.2f);
    // A minor tick reaches in only to 45.3, so at 44.5 it is dark, while at 46.0 it is lit.
    // Halfway between ticks, at 45, nothing is drawn.
    EXPECT_LT (brightnessAt (image, onCircle (centre, 44.5f, minor), scale), 0.05f);
    EXPECT_GT (brightnessAt (image, onCircle (centre, 46.0f, minor), scale), 0.2f);
    EXPECT_LT (brightnessAt (image, onCircle (centre, 45.0f, between), scale), 0.05f);
    // The track at radius 47 is opaque (alpha over 180); by 49 it has faded out.
    EXPECT_GT (alphaAt (image, onCircle (centre, 47.0f, between), scale), 180);
    EXPECT_LT (alphaAt (image, onCircle (centre, 49.0f, between), scale), 100);

    // The dome is 80 px across.
    const auto& entries = lookAndFeel.getKnobSpriteCache().getEntries();
    // Each cache entry records its sprite size; one must be the 80 px dome, twice the knob radius.
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [] (const auto& e) { return e.size == 80; }));
}

TEST (QfKnobDrawing, UtilityKnobIsTheGlassKnobGrownIntoItsMargin)
{
    qfnui::QfLookAndFeel lookAndFeel;
    glass::GlassLookAndFeel glassLook;
    MarkedSlider utility ("quillfenUtility");
    MarkedSlider plain;

    for (const auto position : { 0.0f, 0.35f, 1.0f })
    {
        // At every position, the utility knob drawn into 36 px with a 6 px margin must match the
        // glass knob drawn across the whole 48 px.
        const auto grown = glass_testing::paintToImage (
            48, 48,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawRotarySlider (g, 6, 6, 36, 36, position, startAngle, endAngle, utility); },
            2.0f);
        const auto reference = glass_testing::paintToImage (
            48, 48,
            [&] (juce::Graphics& g)
            { glassLook.drawRotarySlider (g, 0, 0, 48, 48, position, startAngle, endAngle, plain); },
            2.0f);

        EXPECT_TRUE (glass_testing::imagesEqual (grown, reference)) << position;
    }
}

TEST (QfKnobDrawing, OnlyEnabledGlassKnobsGlowUnderThePointer)
{
    struct Case
    {
        const char* name;
        const char* style;
        bool enabled;
        float probeRadius; // at six o'clock, below the knob, where no scale or track is drawn
        bool changesWhenHovered;
    };

    // 100 x 100 glass knob: knob radius 26.07, glow ring 7 px wide around radius 29.6. Precision knob: its accent
    // ring lies on the knob radius 40; a glow would reach out to 47.
    const Case cases[] = {
        { "enabled glass knob glows", nullptr, true, 31.0f, true },
        { "disabled glass knob does not", nullptr, false, 31.0f, false },
        { "precision knob shows its ring", "quillfenPrecision", true, 40.0f, true },
        { "precision knob has no glow", "quillfenPrecision", true, 45.5f, false },
    };

    qfnui::QfLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        MarkedSlider slider (c.style);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setEnabled (c.enabled);
        // The slider sits at (20, 20) in the window, so window point (70, 70) is its centre.
        controls_testing::ShownComponent shown (slider, { 20, 20, 100, 100 });
        auto& window = shown.getWindow();

        const auto paintWithPointerAt = [&] (juce::Point<float> inWindow)
        {
            // Both the real pointer and the framework's idea of it are moved, so the hover matches
            // the point before painting.
            juce::Desktop::setMousePosition (window.localPointToGlobal (inWindow).roundToInt());
            testing_support::runMessageLoopFor (40);
            shown.mouse (inWindow, {});
            return glass_testing::paintComponent (slider);
        };

        // (300, 220) lies outside the slider's 100 px bounds.
        const auto away = paintWithPointerAt ({ 300.0f, 220.0f });
        const auto over = paintWithPointerAt ({ 70.0f, 70.0f });
        ASSERT_TRUE (slider.isMouseOver()) << c.name;

        // The probe sits straight below the centre, in the sweep's gap, so only a glow or ring can
        // change it.
        const auto probe = juce::Point<float> (50.0f, 50.0f + c.probeRadius).roundToInt();
        EXPECT_EQ (away.getPixelAt (probe.x, probe.y) != over.getPixelAt (probe.x, probe.y), c.changesWhenHovered)
            << c.name;

        slider.setLookAndFeel (nullptr);
    }
}

TEST (QfKnobDrawing, ValueLabelLightsWhileItsSliderIsPressed)
{
    qfnui::QfLookAndFeel lookAndFeel;
    juce::Component holder;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider other (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    holder.setLookAndFeel (&lookAndFeel);
    holder.addAndMakeVisible (slider);
    holder.addAndMakeVisible (other);
    slider.setBounds (0, 0, 100, 120);
    other.setBounds (110, 0, 100, 120);
    slider.setValue (5.0);
    controls_testing::ShownComponent shown (holder, { 10, 10, 210, 120 });

    // The TextBoxBelow slider's first child is its value label; the cast confirms it.
    auto* label = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    const auto lit = [&]
    {
        const auto image = glass_testing::paintComponent (*label);
        // Lit means at least one accent-coloured pixel in the label's painted image.
        return glass_testing::hasAccentPixel (image, image.getBounds());
    };

    // holder sits at (10, 10) in the window, so (60, 50) falls on slider and (170, 50) on other.
    const auto onSlider = juce::Point<float> (60.0f, 50.0f);
    const auto onOther = juce::Point<float> (170.0f, 50.0f);

    EXPECT_FALSE (lit());

    // Pressing a different slider must leave this label unlit.
    shown.press (onOther);
    EXPECT_FALSE (lit()) << "pressing another slider";
    shown.release (onOther);

    shown.press (onSlider);
    EXPECT_TRUE (lit()) << "pressing its slider";
    // Disabling the slider while it is pressed turns its label off before release.
    slider.setEnabled (false);
    EXPECT_FALSE (lit()) << "its slider disabled";
    slider.setEnabled (true);
    shown.release (onSlider);
    EXPECT_FALSE (lit()) << "released";

    // Detaches the look-and-feel from holder before the locals are destroyed.
    holder.setLookAndFeel (nullptr);
}
