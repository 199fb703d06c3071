#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostryn4::ui
{
/** The same font, except that each character its face has no glyph for is drawn from a system face that has one
    (as the system's font configuration ranks them). For text the user typed, such as preset names in Chinese or
    Japanese. Text the face covers is drawn and measured exactly as with the font itself. */
juce::Font withGlyphFallback (const juce::Font& font);

/** The installed face the system would draw a character with when the given family lacks it: {family, style}, both
    empty when no installed face the framework can load has the character. */
std::pair<juce::String, juce::String> findFallbackFace (const juce::String& family, const juce::String& style,
                                                        juce::juce_wchar character);
} // namespace ostryn4::ui
