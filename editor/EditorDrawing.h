#pragma once

// Pieces of the editor's own drawing that stand on their own: the intro's per-group fade, the harmonics row's glass
// panel image and the header logo.

#include "ui/glass/GlassAnimation.h"

#include <juce_graphics/juce_graphics.h>

namespace qfnui
{
/** How far one of the intro's groups has faded in (0..1) and how far below its place it still sits, in pixels. */
struct IntroGroupState
{
    float progress = 1.0f;
    float offset = 0.0f;
};

IntroGroupState getIntroGroup (const ostryn4::glass::IntroAnimation& intro, int group);

/** Renders the harmonics row's glass panel, w x h logical pixels tinted with tint, at the pixel scale; the image
    is replaced when it does not have the matching RGB pixel size, and every pixel of it is painted. */
void renderHarmonicsPanel (juce::Image& image, int w, int h, float pixelScale, juce::Colour tint);

/** The header logo, decoded once for the process; a null image when the picture cannot be read. */
const juce::Image& getHeaderLogo();
} // namespace qfnui
