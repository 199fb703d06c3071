/*
 * Tests the glass pill and button painters, the dimming of disabled controls and the
 * look-and-feel's button drawing, by painting into transparent images and reading the highest
 * alpha in chosen strips. A pressed pill keeps its glow but loses its shadow, while a pressed
 * button leaves nothing below its body. Rectangles without area paint nothing. ScopedDimIfDisabled
 * draws a control into one layer at disabledOpacity when the control or its parent is disabled. A
 * toggled button's background and caption are both dimmed that way.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassSurfaces.h"

#include <gtest/gtest.h>

namespace glass = ostryn4::glass;
using glass_testing::maxAlpha;
using glass_testing::paintToImage;

TEST (GlassSurfaces, PillCastsItsShadowOnlyWhenNotPressed)
{
    const auto pill = [] (bool pressed)
    {
        return paintToImage (80, 40,
                             [pressed] (juce::Graphics& g) {
            glass::paintGlassPill (g, { 10, 10, 60, 20 }, glass::accent, glass::accentLight, 100, pressed);
        });
    };

    // Below the body (which ends at y 30) lie the shadow (to 31.1) and the glow (to 31.8).
    const juce::Rectangle<int> belowBody (25, 30, 30, 2);
    const auto idleAlpha = maxAlpha (pill (false), belowBody);
    const auto pressedAlpha = maxAlpha (pill (true), belowBody);
    EXPECT_GT (pressedAlpha, 0) << "the glow stays when pressed";
    // The margin of 20 separates the shadow from the glow alone, which stays faintly visible when
    // pressed.
    EXPECT_GT (idleAlpha, pressedAlpha + 20);
}

TEST (GlassSurfaces, PressedButtonDropsBothShadows)
{
    const auto button = [] (bool pressed)
    {
        return paintToImage (80, 40,
                             [pressed] (juce::Graphics& g) {
            glass::paintGlassButton (g, { 10, 10, 60, 20 }, 100, false, pressed);
        });
    };

    // This strip starts one row lower than the pill's, and a pressed button must leave it fully
    // clear.
    const juce::Rectangle<int> belowBody (25, 31, 30, 2);
    EXPECT_GT (maxAlpha (button (false), belowBody), 0);
    EXPECT_EQ (maxAlpha (button (true), belowBody), 0);
}

TEST (GlassSurfaces, SurfacesWithoutAreaPaintNothing)
{
    // Zero and negative widths and heights, each tried pressed and unpressed, through both
    // painters.
    for (const auto r : { juce::Rectangle<float> (10, 10, 60, 0), juce::Rectangle<float> (10, 10, 0, 20),
                          juce::Rectangle<float> (10, 10, -4, 20), juce::Rectangle<float> (10, 10, 60, -1) })
    {
        for (const auto pressed : { false, true })
        {
            const auto image = paintToImage (80, 40,
                                             [&] (juce::Graphics& g)
                                             {
                glass::paintGlassPill (g, r, glass::accent, glass::accentLight, 100, pressed);
                glass::paintGlassButton (g, r, 100, true, pressed);
            });
            EXPECT_EQ (maxAlpha (image, image.getBounds()), 0) << r.toString() << (pressed ? " pressed" : "");
        }
    }
}

TEST (GlassSurfaces, DisabledControlsAreDrawnAsOneLayerAtReducedOpacity)
{
    // The alpha a single dimmed layer gives an opaque fill.
    const auto dimmedAlpha = juce::roundToInt (glass::disabledOpacity * 255.0f);

    const struct
    {
        const char* name;
        bool parentEnabled, selfEnabled;
        int expectedAlpha;
    } cases[] = { { "enabled", true, true, 255 },
                  { "disabled itself", true, false, dimmedAlpha },
                  { "inside a disabled parent", false, true, dimmedAlpha } };

    for (const auto& c : cases)
    {
        juce::Component parent, child;
        parent.addAndMakeVisible (child);
        parent.setEnabled (c.parentEnabled);
        child.setEnabled (c.selfEnabled);

        // Two overlapping opaque fills: one layer keeps them at the layer's opacity, two layers would add up.
        const auto image = paintToImage (20, 20,
                                         [&] (juce::Graphics& g)
                                         {
            // Declared before dim, so dim is destroyed first at the closing brace and its layer
            // ends before the state is restored.
            juce::Graphics::ScopedSaveState state (g);
            glass::ScopedDimIfDisabled dim (g, child);
            g.setColour (juce::Colours::white);
            g.fillRect (0, 0, 20, 20);
            g.fillRect (5, 5, 10, 10);
        });
        // A tolerance of 1 absorbs rounding in the layer's compositing.
        EXPECT_NEAR (maxAlpha (image, image.getBounds()), c.expectedAlpha, 1) << c.name;
    }
}

TEST (GlassSurfaces, ToggledDisabledButtonDimsPillAndBothCaptionPasses)
{
    glass::GlassLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::TextButton button ("LINK ALL");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 90, 28);
    // Toggled on, so the pill is drawn in its selected look rather than the plain one.
    button.setToggleState (true, juce::dontSendNotification);

    const auto paintParts = [&]
    {
        const auto background = paintToImage (
            90, 28, [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, {}, false, false); });
        const auto text =
            paintToImage (90, 28, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
        return std::pair { maxAlpha (background, background.getBounds()), maxAlpha (text, text.getBounds()) };
    };

    const auto [enabledBackground, enabledText] = paintParts();
    EXPECT_EQ (enabledBackground, 255);
    EXPECT_EQ (enabledText, 255);

    // The button itself stays enabled; it counts as disabled only through its parent.
    parent.setEnabled (false);
    const auto [disabledBackground, disabledText] = paintParts();
    EXPECT_GT (disabledText, 60) << "the caption is still drawn";
    EXPECT_LE (disabledBackground, 98);
    // The caption stays above 60 yet at or under 98. If the shadow and the caption each sat in its
    // own dimmed layer, their overlap would add up past the layer's alpha.
    EXPECT_LE (disabledText, 98) << "the shadow and the caption share one layer";
}
