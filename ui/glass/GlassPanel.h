#pragma once

// Tinted glass for large surfaces (glows, warm shift, floor light, vignette and grain), its separate effects, and an
// image cache that renders a whole panel once per size or tint and keeps the previous render for cross-fades.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ostryn4::glass
{
/** How strongly each layer of a glass panel shows. The glows are centred at (glowX, glowY), fractions of the
    panel's size; warmHueShift is a fraction of a turn. */
struct GlassStyle
{
    float washAlpha = 0.0f;
    float glowStrength = 0.0f;
    float warmGlowStrength = 0.0f;
    float warmHueShift = 0.0f;
    float floorLight = 0.0f;
    float vignette = 0.0f;
    float grain = 0.0f;
    float glowX = 0.0f;
    float glowY = 0.0f;
    float coreGlow = 0.0f;
};

/** Paints tinted glass over the area; amount (0..1) scales the tinted layers, the vignette and grain always show. */
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour tint, const GlassStyle& style,
                      float amount);

/** Pulls a colour onto the hue of a warm tint source (red to yellow, magenta to red) with a stronger saturation;
    cool or grey sources return the colour unchanged. */
juce::Colour warmGlassTint (juce::Colour tintSource, juce::Colour colour);

/** Darkens the four corners of the area. */
void paintVignette (juce::Graphics& g, juce::Rectangle<float> area, float amount);

/** A faint, fixed film grain; the opacity is capped at 0.012. */
void paintGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity);

/** A one-pixel light rule along the top edge, fading out at both ends. */
void paintGlassRule (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float alpha);

/** A glass panel rendered into an image at its size. The owner sets the fields directly, calls refresh() after a
    size change and swaps the images for a tint cross-fade. */
struct GlassPanelCache
{
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> contentPainter;
    GlassStyle style { 0.03f, 0.15f, 0.06f, 0.06f, 0.085f, 0.14f, 0.008f, 0.5f, 0.3f, 0.11f };
    juce::Colour fillColour;
    bool opaque = false;
    bool initialised = false;
    juce::Colour previousTint, currentTint;
    juce::Image previousImage, currentImage;
    juce::Rectangle<int> bounds;
    float fadeDurationMs = 0.0f;
    float fadeElapsedMs = 0.0f;

    bool isFading() const noexcept { return fadeDurationMs > 0.0f && fadeDurationMs > fadeElapsedMs; }

    /** Renders the current image, and the previous one while a cross-fade runs, at the size of bounds. */
    void refresh();

    /** Renders the panel with this tint into target, replacing target when its size or format does not fit. */
    void render (juce::Image& target, juce::Colour tint);
};
} // namespace ostryn4::glass
