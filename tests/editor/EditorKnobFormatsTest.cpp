// The knobs' value texts and parsers: one table of cases per function.

#include "editor/KnobFormats.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace qfnui;

namespace
{
using TextFunction = juce::String (*) (double);
using DialParser = double (*) (const juce::String&);
using EntryParser = std::optional<float> (*) (const juce::String&);

// Runs each value through the formatter and compares the whole string exactly. EXPECT_EQ lets the
// loop go on after a mismatch, so every wrong case in the table is reported, each tagged with the
// function's name and the input value.
void checkTexts (const char* name, TextFunction f, const std::vector<std::pair<double, const char*>>& cases)
{
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (f (value), juce::String (expected)) << name << " (" << value << ")";
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so "45.5 %" only has to come back as
// roughly 0.455. Dial parsers always return a number and have no way to refuse, which is why
// unreadable text has a plain expected value such as 0.0.
void checkDialParser (const char* name, DialParser f, const std::vector<std::pair<const char*, double>>& cases)
{
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (f (text), expected) << name << " (\"" << text << "\")";
}

// The expected value is an optional, so one table can hold both accepted entries and refusals
// (refused, below). The case passes only when presence matches and, if present, the value matches.
void checkEntryParser (const char* name, EntryParser f,
                       const std::vector<std::pair<const char*, std::optional<float>>>& cases)
{
    for (const auto& [text, expected] : cases)
    {
        const auto result = f (text);
        ASSERT_EQ (result.has_value(), expected.has_value()) << name << " (\"" << text << "\")";

        // When both sides are empty the refusal matched and there is nothing left to compare.
        if (expected)
        {
            // Compares within a few float ULPs, so 0.45f from "45" need not be bit-exact after the
            // division by 100.
            EXPECT_FLOAT_EQ (*result, *expected) << name << " (\"" << text << "\")";
        }
    }
}

// Reads as the expected value in a table. std::nullopt_t converts to an empty std::optional<float>
// inside each pair.
constexpr std::nullopt_t refused = std::nullopt;
} // namespace

TEST (EditorKnobFormats, DialTexts)
{
    // Fractions are shown as percent with one decimal: 0.455 × 100 gives "45.5 %".
    checkTexts ("percentText", percentText, { { 0.455, "45.5 %" }, { 0.0, "0.0 %" }, { 1.0, "100.0 %" } });
    // There is no clamp at 100 %: 2.0 shows as "200 %". Half a percent, 0.005, still shows as "0
    // %".
    checkTexts ("percentTextWhole", percentTextWhole,
                { { 1.0, "100 %" }, { 0.5, "50 %" }, { 2.0, "200 %" }, { 0.005, "0 %" } });
    // The switch to OFF sits between 0.049 and 0.05 ms. At 0.05 ms the value shows one decimal and
    // reads "0.1 ms", not "OFF".
    checkTexts ("lookaheadText", lookaheadText,
                { { 0.0, "OFF" }, { 0.049, "OFF" }, { 0.05, "0.1 ms" }, { 2.5, "2.5 ms" }, { 10.0, "10.0 ms" } });
    // Ratios always carry two decimals and the ":1" suffix, including 1.00:1 at no compression.
    checkTexts ("ratioText", ratioText, { { 4.0, "4.00:1" }, { 1.0, "1.00:1" }, { 20.0, "20.00:1" } });
    // Whole milliseconds, ties to the even neighbour.
    checkTexts ("releaseText", releaseText, { { 120.0, "120 ms" }, { 120.5, "120 ms" }, { 121.5, "122 ms" } });
    // Truncated toward zero, below 1 Hz the filter is off.
    checkTexts ("detHpfText", detHpfText,
                { { 0.0, "OFF" }, { 0.99, "OFF" }, { 1.0, "1 Hz" }, { 120.0, "120 Hz" }, { 120.9, "120 Hz" } });
    // A value a hair under 60, such as 59.99995, still shows "MAX", while 59.9 stays numeric with
    // one decimal.
    checkTexts ("rangeText", rangeText,
                { { 60.0, "MAX" }, { 59.99995, "MAX" }, { 59.9, "59.9 dB" }, { 0.0, "0.0 dB" } });
}

TEST (EditorKnobFormats, DialParsers)
{
    // Plain numbers are taken as percent and divided by 100 ("50" gives 0.5). Unparsable text
    // falls back to 0.0.
    checkDialParser ("percentParse", percentParse, { { "45.5 %", 0.455 }, { "50", 0.5 }, { "abc", 0.0 } });
    // OFF is matched without regard to case or surrounding spaces. A bare "0" gives the same 0.0.
    checkDialParser ("lookaheadParse", lookaheadParse,
                     { { "OFF", 0.0 }, { "  off ", 0.0 }, { "2.5 ms", 2.5 }, { "0", 0.0 } });
    checkDialParser ("detHpfParse", detHpfParse, { { "Off", 0.0 }, { "120 Hz", 120.0 }, { "120", 120.0 } });
    // The ":1" suffix is optional and may have spaces around the colon. The number before it is
    // the result.
    checkDialParser ("ratioParse", ratioParse, { { "4.00:1", 4.0 }, { "3", 3.0 }, { "2.5 : 1", 2.5 } });
    checkDialParser ("releaseParse", releaseParse, { { "120 ms", 120.0 }, { "85", 85.0 } });
    // The inverse of rangeText: MAX in any case, with spaces, gives 60.
    checkDialParser ("rangeParse", rangeParse, { { "MAX", 60.0 }, { " max ", 60.0 }, { "30.5 dB", 30.5 } });
}

TEST (EditorKnobFormats, ReadoutParsers)
{
    // The unit is optional, in any case, with or without a space. Anything after it ("dBx"), a
    // unit with no number, or empty text is refused instead of returning a fallback.
    checkEntryParser ("decibelEntryParse", decibelEntryParse,
                      { { "-12 dB", -12.0f },
                        { "-12dB", -12.0f },
                        { "-12", -12.0f },
                        { " -12 DB ", -12.0f },
                        { "-12 dBx", refused },
                        { "dB", refused },
                        { "", refused } });
    // Only ":1" is accepted after the number. "4:2" is refused rather than read as 2, and a
    // missing numerator is refused too.
    checkEntryParser ("ratioEntryParse", ratioEntryParse,
                      { { "4:1", 4.0f }, { "4", 4.0f }, { " 4 :1 ", 4.0f }, { "4:2", refused }, { ":1", refused } });
    // Like the dial parser this divides by 100 and does not clamp ("150" gives 1.5). Only the "%"
    // sign is accepted as a unit, and it needs a number before it.
    checkEntryParser ("percentEntryParse", percentEntryParse,
                      { { "45", 0.45f },
                        { "45%", 0.45f },
                        { "45 %", 0.45f },
                        { "150", 1.5f },
                        { "%", refused },
                        { "45 percent", refused } });
    // "max" must be the whole word, so "maximum" is refused rather than read as MAX.
    checkEntryParser (
        "rangeEntryParse", rangeEntryParse,
        { { "max", 60.0f }, { " MAX ", 60.0f }, { "59.9", 59.9f }, { "59.9 dB", 59.9f }, { "maximum", refused } });
    // Seconds are converted to milliseconds ("0.002 s" gives 2). "off" must be the whole text
    // after trimming, so "offset" is refused.
    checkEntryParser ("lookaheadEntryParse", lookaheadEntryParse,
                      { { "off", 0.0f },
                        { " OFF ", 0.0f },
                        { "0", 0.0f },
                        { "2.5", 2.5f },
                        { "2.5 ms", 2.5f },
                        { "0.002 s", 2.0f },
                        { "offset", refused } });
    // "ms" is tested before "s"; seconds are scaled only when they parse.
    checkEntryParser ("parseTimeMs", parseTimeMs,
                      { { "1.5 s", 1500.0f },
                        { "0.5s", 500.0f },
                        { "120", 120.0f },
                        { "120ms", 120.0f },
                        { " 120 MS ", 120.0f },
                        { "abc s", refused },
                        { "s", refused },
                        { "ms", refused },
                        { "", refused },
                        { "5 Hz", refused } });
    // A unit without a number is refused rather than scaled.
    checkEntryParser ("parseFrequencyHz", parseFrequencyHz,
                      { { "0.2k", 200.0f },
                        { "0.2 kHz", 200.0f },
                        { "200 Hz", 200.0f },
                        { "200", 200.0f },
                        { "2 KHZ", 2000.0f },
                        { " off ", 0.0f },
                        { "abc kHz", refused },
                        { "kHz", refused },
                        { "k", refused },
                        { "abc", refused } });
}
