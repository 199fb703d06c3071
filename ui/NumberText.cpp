/*
 * Turns a typed text into a float, and tidies the number at the start of a formatted text, reading
 * numbers in the "C" locale whatever the process locale is.
 */
#include "ui/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace ostryn4::ui
{
namespace
{
// The process locale may be the user's (a comma-decimal one refuses "1.5"), so numbers are always read in "C".
locale_t getCLocale()
{
    // Made once for the life of the process; if it cannot be made it stays null, and
    // parseEnteredNumber then gives no value.
    static const locale_t cLocale = ::newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
    return cLocale;
}
} // namespace

std::optional<float> parseEnteredNumber (const juce::String& text, const juce::String& suffix)
{
    auto t = text.trim();

    // Example: "12 ms" with suffix "ms" becomes "12"; the suffix is dropped only at the end.
    if (suffix.isNotEmpty() && t.endsWithIgnoreCase (suffix))
        t = t.dropLastCharacters (suffix.length()).trimEnd();

    if (t.isEmpty())
        return std::nullopt;

    const auto cLocale = getCLocale();

    if (cLocale == static_cast<locale_t> (nullptr))
        return std::nullopt;

    const auto utf8 = t.toStdString();
    const auto* begin = utf8.c_str();
    char* end = nullptr;

    // strtod_l sets errno only on trouble, so it is cleared first to tell a range error of this
    // call alone.
    errno = 0;
    const auto value = ::strtod_l (begin, &end, cLocale);
    const auto rangeError = errno == ERANGE;

    // The whole text must be read: "1.5x" stops at 'x' and gives no value. The bound is the
    // largest finite float, so a value the cast would make infinite is refused.
    if (end == begin || end != begin + std::strlen (begin) || rangeError || ! std::isfinite (value) ||
        std::abs (value) > 3.4028234663852886e38)
        return std::nullopt;

    return static_cast<float> (value);
}

juce::String trimTrailingZeros (const juce::String& text)
{
    // The leading number is the longest prefix of sign, digit and point characters: in "12.50 ms"
    // n is 5.
    const auto n = text.length() - text.trimCharactersAtStart ("+-0123456789.").length();

    auto number = text.substring (0, n);
    const auto rest = text.substring (n);

    if (number.containsChar ('.'))
    {
        number = number.trimCharactersAtEnd ("0");

        if (number.endsWithChar ('.'))
            number = number.dropLastCharacters (1);
    }

    // Trimming "-0.00" leaves "-0", shown as "0".
    if (number == "-0")
        number = "0";

    return number + rest;
}

} // namespace ostryn4::ui
