/*
 * Caches and renders the knob dome sprites. get looks in the fixed array for the entry with the
 * requested size and falls back to the least recently used entry. It re-renders that entry
 * whenever the colour key or the scale differs, and a rising use clock stamps each access. render
 * draws, in logical units scaled to physical pixels, a soft shadow, a graded body, a top sheen, an
 * inner ring, an outline, a dark arc along the bottom and three accent-tinted arcs along the top.
 * Because the key is the quantised accent, nearby accents share one sprite.
 */
#include "ui/glass/KnobSpriteCache.h"

#include "ui/glass/GlassPalette.h"

#include <cmath>

namespace ostryn4::glass
{
namespace
{
void strokeCentredArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromRadians, float toRadians,
                       float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromRadians, toRadians, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::uint32 KnobSpriteCache::quantiseColour (juce::Colour accentColour)
{
    // Rounding to 1/24 steps of hue and 1/16 steps of saturation and brightness lets slightly
    // different accents map to the same key; for example, hue 0.51 becomes round(12.24) / 24 =
    // 0.5.
    const auto hue = std::round (24.0f * accentColour.getHue()) / 24.0f;
    const auto saturation = std::round (16.0f * accentColour.getSaturation()) / 16.0f;
    const auto brightness = std::round (16.0f * accentColour.getBrightness()) / 16.0f;
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f).getARGB();
}

const juce::Image& KnobSpriteCache::get (int size, float scale, juce::Colour accentColour)
{
    const auto key = quantiseColour (accentColour);
    Entry* leastRecent = nullptr;
    Entry* found = nullptr;

    // The scan tracks the least recently used entry up to the first size match; when a match is
    // found, leastRecent is not needed.
    for (auto& entry : entries)
    {
        if (leastRecent == nullptr || entry.lastUse < leastRecent->lastUse)
            leastRecent = &entry;

        if (entry.size == size)
        {
            found = &entry;
            break;
        }
    }

    if (found == nullptr)
        found = leastRecent;

    // approximatelyEqual absorbs float noise in the scale, so a repeated call with the same
    // display scale counts as a hit.
    if (! (found->size == size && found->colourKey == key && juce::approximatelyEqual (found->scale, scale)))
    {
        // Only one entry per size: a new accent or display scale renders over the old sprite of that size.
        found->size = size;
        found->colourKey = key;
        found->scale = scale;
        found->image = render (size, scale, key);
    }

    // The pre-increment starts the stamps at 1, so every used entry ranks newer than a never-used
    // one (lastUse 0), and empty slots are replaced first.
    found->lastUse = ++useClock;
    return found->image;
}

juce::Image KnobSpriteCache::render (int size, float scale, juce::uint32 colourKey)
{
    // Sizes below 8 are rendered as 8.
    const auto S = (float) juce::jmax (size, 8);
    // The margin is 30 % of the dome, rounded up to whole units, and holds the shadow; for
    // example, size 40 gives a margin of 12 and a 64-unit sprite, which is 128 pixels at scale 2.
    const auto margin = (float) (int) std::ceil (0.3f * S);
    const auto L = S + 2.0f * margin;
    const auto pixels = juce::jmax (1, (int) std::ceil (L * scale));

    juce::Image image (juce::Image::ARGB, pixels, pixels, true, juce::NativeImageType());
    juce::Graphics g (image);
    // Everything below is drawn in logical units; this transform maps them to the image's physical
    // pixels.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto c = L / 2.0f;
    const auto r = S / 2.0f;
    const auto k = c - r;
    const juce::Point<float> centre (c, c);

    {
        // The shadow reaches 90 % of the margin past the rim and is centred slightly below the
        // dome's centre, so most of it shows beneath the dome.
        const auto R = 0.9f * margin + r;
        const auto cy = c + 0.11f * r;
        juce::ColourGradient shadow (black.withAlpha ((juce::uint8) 122), c, cy, black.withAlpha ((juce::uint8) 0),
                                     c + R, cy, true);
        shadow.addColour (0.6, black.withAlpha ((juce::uint8) 82));
        shadow.addColour (0.78, black.withAlpha ((juce::uint8) 33));
        shadow.addColour (0.91, black.withAlpha ((juce::uint8) 10));
        g.setGradientFill (shadow);
        g.fillEllipse (c - R, cy - R, 2.0f * R, 2.0f * R);
    }

    const juce::Rectangle<float> dome (k, k, S, S);

    {
        juce::ColourGradient body (raised.brighter (0.1f), c, k, surface.darker (0.16f), c, k + S, false);
        body.addColour (0.52, raised.darker (0.03f));
        g.setGradientFill (body);
        g.fillEllipse (dome);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (dome);
        g.reduceClipRegion (clip);
        g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 17), c, k, white.withAlpha (0.0f), c,
                                                 k + 0.42f * S, false));
        g.fillRect (juce::Rectangle<float> (k, k, S, 0.42f * S));
    }

    g.setColour (black.withAlpha ((juce::uint8) 26));
    // The dark inner ring is inset by half its width, so it lies just inside the dome edge; its
    // width is never below 1 unit.
    const auto ringSide = juce::jmax (0.0f, S - 0.11f * r);
    g.drawEllipse (k + 0.055f * r, k + 0.055f * r, ringSide, ringSide, juce::jmax (0.11f * r, 1.0f));

    g.setColour (outline.withAlpha ((juce::uint8) 242));
    g.drawEllipse (k + 0.5f, k + 0.5f, juce::jmax (0.0f, S - 1.0f), juce::jmax (0.0f, S - 1.0f), 1.1f);

    g.setColour (black.withAlpha ((juce::uint8) 87));
    strokeCentredArc (g, centre, r - 0.8f, juce::MathConstants<float>::pi - 1.15f,
                      juce::MathConstants<float>::pi + 1.15f, 1.2f);

    const auto key = juce::Colour (colourKey);
    // The rim tint keeps the accent's hue, with little saturation and a raised brightness clamped
    // to 1.
    const auto rim = juce::Colour::fromHSV (key.getHue(), 0.16f * key.getSaturation(),
                                            juce::jlimit (0.0f, 1.0f, 0.4f * key.getBrightness() + 0.55f), 1.0f);

    struct RimArc
    {
        float halfAngle, thickness, alpha;
    };

    // Three nested arcs around the top, drawn widest and faintest first, so the narrow brightest
    // one ends up in the middle.
    for (const auto arc : { RimArc { 1.45f, 1.6f, 0.12f }, RimArc { 1.15f, 1.3f, 0.3f }, RimArc { 0.8f, 1.0f, 0.6f } })
    {
        g.setColour (rim.withAlpha (arc.alpha));
        strokeCentredArc (g, centre, r - 1.0f, -arc.halfAngle, arc.halfAngle, arc.thickness);
    }

    return image;
}
} // namespace ostryn4::glass
