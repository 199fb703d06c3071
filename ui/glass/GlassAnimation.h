#pragma once

// Small animation helpers of the glass look: the easing curve, a colour that eases along the hue circle and the
// progress of the editor's intro.

#include <juce_graphics/juce_graphics.h>

namespace ostryn4::glass
{
/** A fast-out, soft-landing ease: 0 at t <= 0, 1 at t >= 1, monotonic in between. */
float easeOutCubic (float t);

/** A colour in transition. The owner starts a transition by setting the start and end values, hueDelta (signed,
    within -0.5..0.5) and durationMs, and advances elapsedMs; once elapsedMs reaches durationMs the target shows. */
struct AnimatedColour
{
    juce::Colour target;

    float startHue = 0.0f, startSaturation = 0.0f, startBrightness = 0.0f, startAlpha = 0.0f;
    float endHue = 0.0f, endSaturation = 0.0f, endBrightness = 0.0f, endAlpha = 0.0f;

    float hueDelta = 0.0f;
    float durationMs = 0.0f;
    float elapsedMs = 0.0f;

    /** Jumps to the colour and ends any transition. */
    void setImmediately (juce::Colour c);

    juce::Colour getCurrent() const;
};

/** The editor's intro: groups fade and slide in one after another, staggered. */
struct IntroAnimation
{
    static constexpr int done = 0, start = 1, running = 2;

    float staggerMs = 40.0f;
    float durationMs = 280.0f;
    float offsetPx = 8.0f;
    int state = done;
    int groupCount = 1;
    float elapsedMs = 0.0f;

    /** Overall progress 0..1: 1 when done, 0 at the start, eased in the last 70 % of the run. */
    float getProgress() const;
};
} // namespace ostryn4::glass
