/*
 * Checks the number parser and the trailing-zero trimmer against tables of text cases.
 * checkParseCases is shared by two tests: one runs in the process's own locale, and the other runs
 * under a German locale where the C library reads a comma as the decimal point. The same table
 * must therefore give the same answers whatever locale is in force. The trimming test is a
 * separate table, compared string for string.
 */
#include <gtest/gtest.h>

#include "ui/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

using namespace ostryn4::ui;

namespace
{
// One parser case: the text as typed, the unit that must follow the number, and the value
// expected, where nullopt means the text must be refused.
struct ParseCase
{
    const char* text;
    const char* suffix;
    std::optional<float> expected;
};

// The rows pin down these rules. The unit matches without regard to case ("-3DB" is accepted).
// Text after the number is refused when no unit is asked for ("5 dB" with ""). Hex is read ("0x10"
// gives 16). Values beyond float are refused ("1e39", "3.5e38"), while the largest float itself is
// accepted. Anything but a plain ASCII sign or digit at the start is refused.
const ParseCase parseCases[] {
    { "  -3 dB  ", "dB", -3.0f },
    { "-3DB", "dB", -3.0f },
    { "-3 dBx", "dB", std::nullopt },
    { "5 dB", "", std::nullopt },
    { "dB", "dB", std::nullopt },
    { "12.5ms", "ms", 12.5f },
    { "1,5", "", std::nullopt },
    { "1.5.2", "", std::nullopt },
    { "1e3", "", 1000.0f },
    { "+.5", "", 0.5f },
    { "-0", "", 0.0f },
    { "0x10", "", 16.0f },
    { "1e39", "", std::nullopt },
    { "1e-400", "", std::nullopt },
    { "3.5e38", "", std::nullopt },
    { "3.4028234e38", "", 3.4028234e38f },
    { "inf", "", std::nullopt },
    { "nan", "", std::nullopt },
    { "", "", std::nullopt },
    { "   ", "ms", std::nullopt },
    { "- 3", "", std::nullopt },
    { "abc", "", std::nullopt },
    { "\xe2\x88\x92"
      "3",
      "", std::nullopt }, // a typographic minus is not a sign
};

void checkParseCases()
{
    for (const auto& c : parseCases)
    {
        errno = ERANGE; // a stale error from elsewhere must not refuse good text
        const auto result = parseEnteredNumber (juce::String::fromUTF8 (c.text), c.suffix);

        ASSERT_EQ (result.has_value(), c.expected.has_value()) << '"' << c.text << "\" / " << c.suffix;

        if (c.expected)
        {
            EXPECT_FLOAT_EQ (*result, *c.expected) << '"' << c.text << '"';
        }
    }
}
} // namespace

TEST (NumberText, ParseEnteredNumber) { checkParseCases(); }

TEST (NumberText, ParseIgnoresACommaDecimalProcessLocale)
{
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // A missing locale fails the test instead of skipping it, so the locale-independence check can
    // never pass silently.
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing (locales-all)";

    // The locale really is in force: the C library now reads a comma as the decimal separator.
    EXPECT_EQ (std::strtod ("1,5", nullptr), 1.5);

    checkParseCases();
    // The point must still work as the separator even though the C library now expects a comma.
    EXPECT_EQ (parseEnteredNumber ("1.5", {}), 1.5f);

    std::setlocale (LC_ALL, previous.c_str());
}

TEST (NumberText, TrimTrailingZeros)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Only a number at the start of the text is trimmed. "0.10 s 2.50" keeps its second number,
    // and "dB 1.50" is left alone. A zero loses its sign ("-0.00 dB" gives "0 dB"), and ".0" trims
    // to nothing.
    const Case cases[] {
        { "12.50 ms", "12.5 ms" },
        { "2.000 dB", "2 dB" },
        { "-0.00 dB", "0 dB" },
        { "100 %", "100 %" },
        { "1.0:1", "1:1" },
        { ".0", "" },
        { "dB 1.50", "dB 1.50" },
        { "", "" },
        { "0.0500", "0.05" },
        { "-12.0", "-12" },
        { "+1.50x", "+1.5x" },
        { "10", "10" },
        { "-0", "0" },
        { "0.10 s 2.50", "0.1 s 2.50" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (trimTrailingZeros (c.text), juce::String (c.expected)) << '"' << c.text << '"';
}
