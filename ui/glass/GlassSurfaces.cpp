/*
 * Paints two small raised controls, an accent-coloured pill and a neutral button, as layered
 * rounded rectangles. Each gets a drop shadow unless pressed, a vertical-gradient body, highlights
 * clipped to the body, and a rim stroke. The pressed flag swaps in darker gradients and an inner
 * shade. ScopedDimIfDisabled draws a disabled component's painting in a translucent layer and
 * closes it when the object goes out of scope. It must therefore be created before the drawing it
 * should dim and destroyed after it.
 */
#include "ui/glass/GlassSurfaces.h"

#include "ui/glass/GlassPalette.h"

namespace ostryn4::glass
{
namespace
{
juce::ColourGradient verticalGradient (juce::Colour top, float topY, juce::Colour bottom, float bottomY, float x)
{
    return juce::ColourGradient (top, x, topY, bottom, x, bottomY, false);
}

// Caps the radius at half the height, so a large limit gives fully round ends; a negative limit
// gives square corners.
float cornerRadiusFor (juce::Rectangle<float> r, float cornerLimit)
{
    return juce::jmax (0.0f, juce::jmin (r.getHeight() * 0.5f, cornerLimit));
}
} // namespace

void paintGlassPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accentColour,
                     juce::Colour accentLightColour, float cornerLimit, bool pressed)
{

    // A pill with no area would still leave a glow strip around nothing.
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto bottom = r.getBottom();
    const auto cr = cornerRadiusFor (r, cornerLimit);
    const auto midX = x + w * 0.5f;

    // Only an unpressed pill casts a shadow, offset 1.1 pixels down, so a pressed one looks sunk.
    if (! pressed)
    {
        g.setColour (black.withAlpha (0.22f));
        g.fillRoundedRectangle (x, y + 1.1f, w, h, cr);
    }

    // An accent halo 1.8 pixels outside the body on every side, with its corner radius grown to
    // match.
    g.setColour (accentColour.withAlpha (0.22f));
    g.fillRoundedRectangle (x - 1.8f, y - 1.8f, w + 3.6f, h + 3.6f, cr + 1.8f);

    juce::Path body;
    body.addRoundedRectangle (r, cr);

    if (pressed)
        g.setGradientFill (
            verticalGradient (accentLightColour.darker (0.08f), y, accentColour.darker (0.25f), bottom, midX));
    else
        g.setGradientFill (
            verticalGradient (accentLightColour.brighter (0.18f), y, accentColour.darker (0.15f), bottom, midX));

    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (body);

        // The sheen covers the top 55% of the body and is weaker when pressed.
        auto sheen = verticalGradient (white.withAlpha (pressed ? 0.18f : 0.42f), y, white.withAlpha (0.0f),
                                       y + 0.55f * h, midX);
        sheen.addColour (0.38, white.withAlpha (pressed ? 0.10f : 0.22f));
        g.setGradientFill (sheen);
        g.fillRect (juce::Rectangle<float> (x, y, w, 0.55f * h));

        // A faint reflected light rises over the bottom 24%, with a thin dark accent line along
        // the very bottom.
        g.setGradientFill (
            verticalGradient (white.withAlpha (0.0f), bottom - 0.24f * h, white.withAlpha (0.18f), bottom, midX));
        g.fillRect (juce::Rectangle<float> (x, bottom - 0.24f * h, w, 0.24f * h));

        g.setColour (accentColour.darker (0.55f).withAlpha (0.45f));
        g.fillRect (juce::Rectangle<float> (x, bottom - 1.4f, w, 1.4f));

        // When pressed, an inner shade darkens the top 48%, fading out downward.
        if (pressed)
        {
            const auto shade = accentColour.darker (0.62f);
            auto inner = verticalGradient (shade.withAlpha (0.42f), y, shade.withAlpha (0.0f), y + 0.48f * h, midX);
            inner.addColour (0.45, shade.withAlpha (0.16f));
            g.setGradientFill (inner);
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.48f * h));
        }
    }

    // An inner rim inset 0.9 pixels; jmax keeps its size and radius from going negative on tiny
    // pills.
    g.setColour (accentLightColour.brighter (0.35f).withAlpha (pressed ? 0.3f : 0.6f));
    g.drawRoundedRectangle (x + 0.9f, y + 0.9f, juce::jmax (0.0f, w - 1.8f), juce::jmax (0.0f, h - 1.8f),
                            juce::jmax (0.0f, cr - 0.9f), 1.1f);
}

// Built like the pill but from the palette's neutral surface colours, with a highlighted state in
// place of an accent.
void paintGlassButton (juce::Graphics& g, juce::Rectangle<float> r, float cornerLimit, bool highlighted, bool pressed)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto bottom = r.getBottom();
    const auto cr = cornerRadiusFor (r, cornerLimit);
    const auto midX = x + w * 0.5f;

    if (! pressed)
    {
        // Byte alphas: 66 is about 0.26 and 26 about 0.10, giving a close shadow plus a wider,
        // softer one.
        g.setColour (black.withAlpha ((juce::uint8) 66));
        g.fillRoundedRectangle (x, y + 1.1f, w, h, cr);
        g.setColour (black.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (x - 0.6f, y + 1.4f, w + 1.2f, h + 1.2f, cr + 0.6f);
    }

    juce::Path body;
    body.addRoundedRectangle (r, cr);

    if (pressed)
        g.setGradientFill (verticalGradient (surface.darker (0.1f), y, surface.darker (0.02f), bottom, midX));
    else
        g.setGradientFill (
            verticalGradient (highlighted ? raised.brighter (0.07f) : raised, y, surface.darker (0.1f), bottom, midX));

    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (body);

        // Pressed adds an inner shadow over the top 45% and a faint light line at the bottom edge.
        if (pressed)
        {
            auto inner = verticalGradient (black.withAlpha ((juce::uint8) 76), y, black.withAlpha ((juce::uint8) 0),
                                           y + 0.45f * h, midX);
            inner.addColour (0.45, black.withAlpha ((juce::uint8) 31));
            g.setGradientFill (inner);
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.45f * h));

            g.setColour (white.withAlpha ((juce::uint8) 13));
            g.fillRect (juce::Rectangle<float> (x, bottom - 1.2f, w, 1.2f));
        }
        else
        {
            // Unpressed adds a one-pixel top highlight and a soft gradient over the top 38%, both
            // brighter when highlighted.
            g.setColour (white.withAlpha (highlighted ? 0.16f : 0.11f));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 0.8f, juce::jmax (0.0f, w - 2.0f), 1.0f));

            g.setGradientFill (verticalGradient (white.withAlpha (highlighted ? 0.07f : 0.05f), y,
                                                 white.withAlpha (0.0f), y + 0.38f * h, midX));
            g.fillRect (juce::Rectangle<float> (x, y, w, 0.38f * h));
        }
    }

    // The outline at alpha 242, about 0.95, is inset 0.4 pixels so the one-pixel stroke stays
    // inside the body.
    g.setColour (outline.withAlpha ((juce::uint8) 242));
    g.drawRoundedRectangle (x + 0.4f, y + 0.4f, juce::jmax (0.0f, w - 0.8f), juce::jmax (0.0f, h - 0.8f),
                            juce::jmax (0.0f, cr - 0.4f), 1.0f);
}

// Everything painted while a layer is open is composited at disabledOpacity. The flag makes sure
// the destructor ends only a layer this object began.
ScopedDimIfDisabled::ScopedDimIfDisabled (juce::Graphics& g, const juce::Component& c)
    : graphics (g)
{
    if (! c.isEnabled())
    {
        graphics.beginTransparencyLayer (disabledOpacity);
        beganLayer = true;
    }
}

ScopedDimIfDisabled::~ScopedDimIfDisabled()
{
    if (beganLayer)
        graphics.endTransparencyLayer();
}
} // namespace ostryn4::glass
