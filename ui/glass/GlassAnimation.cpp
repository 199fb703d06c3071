/*
 * Implements the easing curve, the colour blend along the hue circle and the intro's progress;
 * both structs get their eased fraction from easeOutCubic.
 */
#include "ui/glass/GlassAnimation.h"

namespace ostryn4::glass
{
float easeOutCubic (float t)
{
    const auto x = juce::jlimit (0.0f, 1.0f, t);

    // The time curve is a cubic Bezier in x (control points 0.16 and 0.30); invert it with Newton steps, then ease.
    auto u = x;

    for (int i = 0; i < 4; ++i)
    {
        const auto b = ((0.58f * u - 0.06f) * u + 0.48f) * u;
        // The slope 1.74u² - 0.12u + 0.48 has no real root and stays above about 0.478, so a
        // Newton step never divides by zero.
        const auto slope = (1.74f * u - 0.12f) * u + 0.48f;
        u -= (b - x) / slope;
    }

    u = juce::jlimit (0.0f, 1.0f, u);
    const auto rest = 1.0f - u;
    return 1.0f - rest * rest * rest;
}

void AnimatedColour::setImmediately (juce::Colour c)
{
    target = c;
    startHue = endHue = c.getHue();
    startSaturation = endSaturation = c.getSaturation();
    startBrightness = endBrightness = c.getBrightness();
    startAlpha = endAlpha = (float) c.getAlpha() / 255.0f;
    hueDelta = 0.0f;
    durationMs = 0.0f;
    elapsedMs = 0.0f;
}

juce::Colour AnimatedColour::getCurrent() const
{
    // The test is written negated so that a NaN duration also shows the target.
    if (! (durationMs > 0.0f && durationMs > elapsedMs))
        return target;

    const auto e = easeOutCubic (elapsedMs / durationMs);
    auto hue = startHue + e * hueDelta;

    // Wraps the hue into 0..1: a start of 0.9 with hueDelta +0.2 at e = 1 gives 1.1, which shows
    // as 0.1.
    if (hue < 0.0f)
        hue += 1.0f;
    else if (hue >= 1.0f)
        hue -= 1.0f;

    return juce::Colour::fromHSV (hue, startSaturation + e * (endSaturation - startSaturation),
                                  startBrightness + e * (endBrightness - startBrightness),
                                  startAlpha + e * (endAlpha - startAlpha));
}

float IntroAnimation::getProgress() const
{
    if (state == done)
        return 1.0f;

    if (state == start)
        return 0.0f;

    // With 8 groups, a 40 ms stagger and a 280 ms duration, the total is 560 ms and the delay 168
    // ms. Before the delay, the negative argument eases to 0.
    const auto total = juce::jmax (520.0f, (float) (groupCount - 1) * staggerMs + durationMs);
    const auto delay = 0.3f * total;
    return easeOutCubic ((elapsedMs - delay) / juce::jmax (total - delay, 1.0f));
}
} // namespace ostryn4::glass
