#pragma once

// The colours every glass painter shares, and the one colour move (in hue, saturation and brightness) that several
// of them use on top of the framework's own colour arithmetic.

#include <juce_graphics/juce_graphics.h>

namespace ostryn4::glass
{
inline const juce::Colour windowBackground { 0xFF050608 };
inline const juce::Colour base { 0xFF0B0D11 };
inline const juce::Colour well { 0xFF10141A };
inline const juce::Colour panel { 0xFF14161C };
inline const juce::Colour surfaceLow { 0xFF1A1E25 };
inline const juce::Colour surface { 0xFF1B1F26 };
inline const juce::Colour raised { 0xFF242933 };
inline const juce::Colour meterCool { 0xFF23384F };
inline const juce::Colour outline { 0xFF272C35 };
inline const juce::Colour textDim { 0xFF4E555F };
inline const juce::Colour textMuted { 0xFF79818C };
inline const juce::Colour textSecondary { 0xFFC4CAD3 };
inline const juce::Colour meterText { 0xFFC6D6E4 };
inline const juce::Colour textPrimary { 0xFFF2F5F8 };
inline const juce::Colour accent { 0xFFFF4A2B };
inline const juce::Colour accentLight { 0xFFFF7861 };
inline const juce::Colour accentBright { 0xFFFF7D57 };
inline const juce::Colour meterAccent { 0xFF86D4F2 };
inline const juce::Colour white { 0xFFFFFFFF };
inline const juce::Colour black { 0xFF000000 };
inline const juce::Colour transparent { 0x00000000 };

/** Opacity of the layer a disabled control is drawn in. */
inline constexpr float disabledOpacity = 0.38f;

/** Moves a colour a fraction of the way toward another along the shorter arc of the hue circle, mixing saturation
    and brightness linearly; the result is opaque. */
juce::Colour moveTowardsInHsb (juce::Colour from, juce::Colour to, float proportion);
} // namespace ostryn4::glass
