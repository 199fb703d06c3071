/*
 * Paints tinted glass as a stack of gradient layers and renders it into cached images.
 * paintGlassPanel derives a lifted highlight and a warm-shifted colour from the tint, fills up to
 * five layers whose strengths come from GlassStyle, then adds the corner vignette and a fixed
 * grain tile. GlassPanelCache owns the images: render() sizes or clears a target and paints an
 * optional opaque fill, the glass, the owner's content, then vignette and grain again. refresh()
 * redraws the current image and, during a fade, the previous one at the same bounds.
 */
#include "ui/glass/GlassPanel.h"

#include "ui/glass/GlassPalette.h"

#include <cmath>

namespace ostryn4::glass
{
namespace
{
// Keeps a shifted hue in 0..1 even when it goes negative: -0.1 becomes 0.9.
float fractionalPart (float x) { return x - std::floor (x); }

// A radial gradient from centre, whose second point lies `radius` to the right, so gradient
// positions are fractions of that radius.
juce::ColourGradient radialGradient (juce::Point<float> centre, float radius, juce::Colour inner, juce::Colour outer)
{
    return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
}

// The texture is the same on every call, so the grain never shimmers between repaints.
constexpr juce::int64 grainSeed = 0x51f3a9c2d7e4b601LL;
} // namespace

// Weights the source's hue: full up to 70 degrees, falling linearly to zero at 100, zero from 100
// to 320, rising again to full at 360. A source at 85 degrees gets 0.5.
juce::Colour warmGlassTint (juce::Colour tintSource, juce::Colour colour)
{
    const auto hueDegrees = tintSource.getHue() * 360.0f;
    float weight = 0.0f;

    if (hueDegrees <= 70.0f)
        weight = 1.0f;
    else if (hueDegrees < 100.0f)
        weight = 1.0f - (hueDegrees - 70.0f) / 30.0f;
    else if (hueDegrees > 320.0f)
        weight = (hueDegrees - 320.0f) / 40.0f;

    // Saturation of 0.25 or more gives the full weight, so a grey source has f of zero and leaves
    // the colour unchanged.
    const auto f = juce::jmin (4.0f * tintSource.getSaturation(), 1.0f) * weight;

    if (f <= 0.0f)
        return colour;

    const auto sc = colour.getSaturation();
    // The target saturation is 1.35 times the stronger of the two, clamped. Source at 40 degrees
    // with saturation 0.5 and colour saturation 0.4 give f 1 and ts 0.675, so the result has
    // saturation 0.675 at the source's hue.
    const auto ts = juce::jlimit (0.0f, 1.0f, 1.35f * juce::jmax (sc, tintSource.getSaturation()));
    return juce::Colour::fromHSV (tintSource.getHue(), sc + (ts - sc) * f, colour.getBrightness(), 1.0f);
}

void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, const GlassStyle& s,
                      float amount)
{
    // An empty area draws nothing at all, not even the vignette or grain.
    const auto w = area.getWidth(), h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto a = juce::jlimit (0.0f, 1.0f, amount);
    // The longer side scales every glow radius, so glows keep their proportions on wide or tall
    // panels.
    const auto m = juce::jmax (w, h);
    const auto x = area.getX(), y = area.getY(), bottom = area.getBottom();

    if (a > 0.0f)
    {
        // Raises brightness by 1.55 times, capped at 1, keeping the tint's alpha; hi then moves
        // 40% toward a brighter tint.
        const auto lifted = juce::Colour::fromHSV (
            tint.getHue(), tint.getSaturation(), juce::jmin (1.55f * tint.getBrightness(), 1.0f), tint.getFloatAlpha());
        const auto hi = lifted.interpolatedWith (tint.brighter (0.4f), 0.4f);
        const auto warm = warmGlassTint (tint, hi);
        // The main and core glows share this centre, given as fractions of the panel by glowX and
        // glowY.
        const juce::Point<float> glowCentre (x + w * s.glowX, y + h * s.glowY);

        // Each layer is skipped when its style field is zero or less, and all of them are skipped
        // when amount is zero.
        if (s.washAlpha > 0.0f)
        {
            g.setColour (tint.withAlpha (a * s.washAlpha));
            g.fillRect (area);
        }

        if (s.glowStrength > 0.0f)
        {
            const auto gs = s.glowStrength;
            auto glow = radialGradient (glowCentre, 0.85f * m, hi.withAlpha (a * gs), warm.withAlpha (0.0f));
            glow.addColour (0.18, hi.interpolatedWith (warm, 0.3f).withAlpha (0.62f * gs * a));
            glow.addColour (0.36, hi.interpolatedWith (warm, 0.7f).withAlpha (0.3f * gs * a));
            // The outer stops cap alpha at 0.02 times a, and the gradient is fully transparent
            // from 0.7 of its radius outward.
            glow.addColour (0.55, warm.withAlpha (juce::jmin (0.02f, gs) * a));
            glow.addColour (0.7, warm.withAlpha (0.0f));
            g.setGradientFill (glow);
            g.fillRect (area);
        }

        if (s.coreGlow > 0.0f)
        {
            const auto q = s.coreGlow;
            auto core = radialGradient (glowCentre, 0.22f * m, hi.withAlpha (a * q), warm.withAlpha (0.0f));
            core.addColour (0.3, hi.interpolatedWith (warm, 0.25f).withAlpha (0.6f * q * a));
            core.addColour (0.6, hi.interpolatedWith (warm, 0.65f).withAlpha (0.22f * q * a));
            core.addColour (0.85, warm.withAlpha (0.06f * q * a));
            g.setGradientFill (core);
            // The core's radius is 0.22 m, so the 0.44 m square is its circle's bounding box;
            // filling only that square leaves the rest of the panel untouched.
            g.fillRect (area.getIntersection (juce::Rectangle<float> (0.44f * m, 0.44f * m).withCentre (glowCentre)));
        }

        if (s.warmGlowStrength > 0.0f)
        {
            const auto ws = s.warmGlowStrength;
            // Rotates both the highlight and the tint by warmHueShift, then warms the shifted
            // highlight toward the shifted tint.
            const auto c1 = juce::Colour::fromHSV (fractionalPart (hi.getHue() + s.warmHueShift), hi.getSaturation(),
                                                   hi.getBrightness(), 1.0f);
            const auto c2 = juce::Colour::fromHSV (fractionalPart (tint.getHue() + s.warmHueShift),
                                                   tint.getSaturation(), tint.getBrightness(), 1.0f);
            const auto v = warmGlassTint (c2, c1);
            // This glow sits near the lower left, 24% across and 12% up from the bottom edge.
            auto warmGlow = radialGradient ({ x + 0.24f * w, bottom - 0.12f * h }, 0.6f * m, c1.withAlpha (a * ws),
                                            v.withAlpha (0.0f));
            warmGlow.addColour (0.3, c1.interpolatedWith (v, 0.4f).withAlpha (0.42f * ws * a));
            warmGlow.addColour (0.55, v.withAlpha (juce::jmin (0.015f, ws) * a));
            warmGlow.addColour (0.7, v.withAlpha (0.0f));
            g.setGradientFill (warmGlow);
            g.fillRect (area);
        }

        if (s.floorLight > 0.0f)
        {
            const auto f = s.floorLight;
            // The floor light covers the bottom 38% of the height, running from transparent at its
            // top to hi at full strength along the bottom edge.
            const auto top = bottom - 0.38f * h;
            juce::ColourGradient floor (warm.withAlpha (0.0f), x + w * 0.5f, top, hi.withAlpha (a * f), x + w * 0.5f,
                                        bottom, false);
            floor.addColour (0.3, warm.withAlpha (0.09f * f * a));
            floor.addColour (0.55, hi.interpolatedWith (warm, 0.55f).withAlpha (0.28f * f * a));
            floor.addColour (0.8, hi.interpolatedWith (warm, 0.2f).withAlpha (0.62f * f * a));
            g.setGradientFill (floor);
            g.fillRect (juce::Rectangle<float> (x, top, w, 0.38f * h));
        }
    }

    // Vignette and grain are painted whatever the amount, so an untinted panel still gets them.
    paintVignette (g, area, s.vignette);
    paintGrain (g, area, s.grain);
}

void paintVignette (juce::Graphics& g, juce::Rectangle<float> area, float amount)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || amount <= 0.0f)
        return;

    // Strength is capped at 0.2 whatever the style asks for.
    const auto k = juce::jmin (0.2f, juce::jlimit (0.0f, 1.0f, amount));
    const auto centre = area.getCentre();
    // q is 0.4 of the half-diagonal, the distance at which each corner gradient ends. For a 200 by
    // 100 area this is about 44.7.
    const auto q = 0.4f * centre.getDistanceFrom (area.getTopLeft());

    for (const auto corner : { area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
    {
        juce::ColourGradient shade (black.withAlpha (k), corner, transparent, corner + (centre - corner) * 0.4f, true);
        shade.addColour (0.4, black.withAlpha (0.42f * k));
        shade.addColour (0.7, black.withAlpha (0.12f * k));
        g.setGradientFill (shade);
        // Each corner fills only a 2q square around itself, clipped to the area, so the shading
        // never reaches the middle.
        g.fillRect (area.getIntersection (juce::Rectangle<float> (corner.x - q, corner.y - q, 2.0f * q, 2.0f * q)));
    }
}

void paintGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || opacity <= 0.0f)
        return;

    constexpr int side = 128;
    // The tile is rebuilt on each call from the same seed, giving identical pixels every time.
    juce::Image texture (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());

    {
        juce::Random random (grainSeed);
        juce::Image::BitmapData pixels (texture, juce::Image::BitmapData::writeOnly);

        for (int py = 0; py < side; ++py)
        {
            for (int px = 0; px < side; ++px)
            {
                // Each texel is white or black at random, with alpha 0.25 plus a quarter of two
                // uniform draws. That spans 0.25 to 0.75 and clusters at 0.5.
                const auto colour = random.nextBool() ? white : black;
                const auto u1 = random.nextFloat();
                const auto u2 = random.nextFloat();
                pixels.setPixelColour (px, py, colour.withAlpha (0.25f + (u1 + u2) / 4.0f));
            }
        }
    }

    // The tile origin is the area's floored top-left, so the pattern moves with the area. It runs
    // after the block above has closed its pixel access, and its opacity is capped at 0.012.
    g.setTiledImageFill (texture, (int) std::floor (area.getX()), (int) std::floor (area.getY()),
                         juce::jmin (opacity, 0.012f));
    g.fillRect (area);
}

void paintGlassRule (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float alpha)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || alpha <= 0.0f)
        return;

    const auto x = area.getX(), y = area.getY(), w = area.getWidth();

    // Restores the clip on return, so the rounded clip does not leak to the caller.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (clip);

    // A horizontal gradient, transparent at both ends and at full alpha from 15% to 85% of the
    // width.
    juce::ColourGradient rule (white.withAlpha (0.0f), x + 1.0f, y + 1.5f, white.withAlpha (0.0f), x + w - 1.0f,
                               y + 1.5f, false);
    rule.addColour (0.15, white.withAlpha (alpha));
    rule.addColour (0.85, white.withAlpha (alpha));
    g.setGradientFill (rule);
    // One row just inside the top edge, inset a pixel at each side and trimmed by the rounded clip
    // at the corners.
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, w - 2.0f, 1.0f));
}

void GlassPanelCache::refresh()
{
    // A zero-sized bounds leaves both images as they were.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    render (currentImage, currentTint);

    // The previous image is redrawn only during a fade, so both images match the new size.
    if (isFading())
        render (previousImage, previousTint);
}

void GlassPanelCache::render (juce::Image& target, juce::Colour tint)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();

    if (w <= 0 || h <= 0)
        return;

    // An opaque panel uses an RGB image, with no alpha channel.
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;

    // Cleared in both modes: an opaque render whose fill colour is translucent must not show old pixels.
    if (! target.isValid() || target.getWidth() != w || target.getHeight() != h || target.getFormat() != format)
        target = juce::Image (format, w, h, true, juce::NativeImageType());
    else
        target.clear (target.getBounds());

    juce::Graphics g (target);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);

    if (opaque)
    {
        g.setColour (fillColour);
        g.fillAll();
    }

    // Until initialised is set, the tinted layers are left out, leaving only the fill, vignette
    // and grain.
    paintGlassPanel (g, area, tint, style, initialised ? 1.0f : 0.0f);

    // The content painter receives the image's whole integer bounds and draws over the glass.
    if (contentPainter)
        contentPainter (g, { 0, 0, w, h });

    // Vignette and grain go on again after the content, so the content is shaded and grained too.
    paintVignette (g, area, style.vignette);
    paintGrain (g, area, style.grain);
}
} // namespace ostryn4::glass
