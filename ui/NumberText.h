#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ostryn4::ui
{

/** Reads a number a user typed, with an optional unit suffix (compared ignoring case). The decimal point is always
    "."; empty, partial, out-of-range and non-finite texts give no value. */
std::optional<float> parseEnteredNumber (const juce::String& text, const juce::String& suffix);

/** Drops trailing zeros after the decimal point of a leading number ("12.50 ms" -> "12.5 ms", "-0.00" -> "0"). */
juce::String trimTrailingZeros (const juce::String& text);

} // namespace ostryn4::ui
