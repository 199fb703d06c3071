#pragma once

// The colour of each of the six bands, low to high, shared by the editor's band controls and the spectrum display.

#include "dsp/BandLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qfnui
{
inline const std::array<juce::Colour, numBands> bandAccentColours {
    juce::Colour (0xFFE5533A), juce::Colour (0xFFF0883C), juce::Colour (0xFFE8C24A),
    juce::Colour (0xFF5BC48E), juce::Colour (0xFF43A6E0), juce::Colour (0xFF9B8CFF),
};
} // namespace qfnui
