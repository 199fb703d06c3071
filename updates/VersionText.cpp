/*
 * Validates and orders version texts made of dot-separated digit fields with an optional dash
 * suffix. isVersionText checks the shape. compareVersions, once both texts pass, compares the
 * fields as digit strings, counting missing ones as 0, and then compares the suffixes run by run.
 * isNewerVersion applies the same check and ordering. No state is kept between calls.
 */
#include "updates/VersionText.h"

namespace ondrel::updates
{
namespace
{
constexpr int maxSuffixLength = 12;

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

bool isLetter (juce::juce_wchar c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct SplitVersion
{
    juce::StringArray fields;
    juce::String suffix;
};

SplitVersion split (const juce::String& text)
{
    SplitVersion result;
    // Everything after the first dash, or empty when there is none; a second dash would stay in
    // the suffix, but isVersionText refuses it there.
    result.suffix = text.fromFirstOccurrenceOf ("-", false, false);
    result.fields.addTokens (text.upToFirstOccurrenceOf ("-", false, false), ".", {});
    return result;
}

juce::String withoutLeadingZeros (const juce::String& digits)
{
    const auto firstNonZero = digits.indexOfAnyOf ("123456789");
    // A run of only zeros becomes empty, so "000" and "0" compare equal.
    return firstNonZero < 0 ? juce::String() : digits.substring (firstNonZero);
}

int sign (int value) noexcept { return (value > 0) - (value < 0); }

/** Compares two runs of digits of any length by value. */
int compareDigitStrings (const juce::String& a, const juce::String& b)
{
    const auto x = withoutLeadingZeros (a);
    const auto y = withoutLeadingZeros (b);

    // Once leading zeros are gone, the longer run is the larger number: "10" against "9" gives 1.
    // Runs of equal length compare character by character, which then matches numeric order.
    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;

    return sign (x.compare (y));
}

/** Splits a suffix into alternating runs of digits and of letters. */
juce::StringArray runsOf (const juce::String& suffix)
{
    juce::StringArray runs;
    auto p = suffix.getCharPointer();

    while (! p.isEmpty())
    {
        const auto digits = isDigit (*p);
        auto end = p;

        while (! end.isEmpty() && isDigit (*end) == digits)
            ++end;

        runs.add (juce::String (p, end));
        p = end;
    }

    return runs;
}

int compareSuffixes (const juce::String& a, const juce::String& b)
{
    const auto runsA = runsOf (a);
    const auto runsB = runsOf (b);

    for (int i = 0; i < juce::jmin (runsA.size(), runsB.size()); ++i)
    {
        const auto& x = runsA[i];
        const auto& y = runsB[i];
        // Runs are never empty, so the first character tells whether a run is digits or letters.
        const auto xDigits = isDigit (x[0]);
        const auto yDigits = isDigit (y[0]);

        // A number sorts before letters at the same place ("1a" < "a1").
        if (xDigits != yDigits)
            return xDigits ? -1 : 1;

        const auto order = xDigits ? compareDigitStrings (x, y) : sign (x.compareIgnoreCase (y));

        if (order != 0)
            return order;
    }

    // When all shared runs are equal, the suffix with more runs is newer, so "beta" < "beta2".
    return sign (runsA.size() - runsB.size());
}
} // namespace

bool isVersionText (const juce::String& text)
{
    if (text.isEmpty() || text.length() > maxVersionTextLength)
        return false;

    const auto numeric = text.upToFirstOccurrenceOf ("-", false, false);
    const auto hasSuffix = numeric.length() < text.length();
    // With no dash the substring starts past the end and is empty; hasSuffix tells this apart from
    // a trailing dash such as "2.1-", which is refused below.
    const auto suffix = text.substring (numeric.length() + 1);

    auto fieldLength = 0;

    for (auto c : numeric)
    {
        if (isDigit (c))
        {
            ++fieldLength;
        }
        else if (c == '.' && fieldLength > 0)
        {
            fieldLength = 0;
        }
        else
        {
            return false;
        }
    }

    if (fieldLength == 0)
        return false;

    if (! hasSuffix)
        return true;

    if (suffix.isEmpty() || suffix.length() > maxSuffixLength)
        return false;

    for (auto c : suffix)
        if (! isDigit (c) && ! isLetter (c))
            return false;

    return true;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    if (! isVersionText (a) || ! isVersionText (b))
        return 0;

    const auto x = split (a);
    const auto y = split (b);

    for (int i = 0; i < juce::jmax (x.fields.size(), y.fields.size()); ++i)
    {
        // A missing field counts as "0", so "2.1" equals "2.1.0".
        const auto fieldX = i < x.fields.size() ? x.fields[i] : juce::String ("0");
        const auto fieldY = i < y.fields.size() ? y.fields[i] : juce::String ("0");

        if (const auto order = compareDigitStrings (fieldX, fieldY); order != 0)
            return order;
    }

    // When all fields are equal, the text without a suffix is newer, so "2.2.0" > "2.2.0-beta2".
    if (x.suffix.isEmpty() != y.suffix.isEmpty())
        return x.suffix.isEmpty() ? 1 : -1;

    return compareSuffixes (x.suffix, y.suffix);
}

bool isNewerVersion (const juce::String& latest, const juce::String& installed)
{
    return isVersionText (latest) && isVersionText (installed) && compareVersions (latest, installed) > 0;
}

} // namespace ondrel::updates
