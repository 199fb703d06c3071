#pragma once

#include <juce_core/juce_core.h>

namespace qfnui
{
/** Text written in UTF-8 in the source, such as the tooltips with their em dashes and signs. */
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace qfnui
