#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::updates
{

/** Longest version text accepted from the service or the settings file. */
constexpr int maxVersionTextLength = 32;

/** True for a version as the service names it: numeric fields joined by single dots ("2.1.13"), optionally followed
    by one suffix of a dash and 1 to 12 letters or digits ("2.2.0-beta2"), at most maxVersionTextLength characters.
*/
bool isVersionText (const juce::String& text);

/** Orders two version texts; both must pass isVersionText (anything else compares as equal).

    Numeric fields are compared one by one as digit strings (leading zeros ignored, then the longer string is larger,
    then digit by digit), so no field can overflow; a missing field counts as 0. When all fields are equal, a version
    without a suffix is newer than one with a suffix (a pre-release comes before its release), and two suffixes are
    compared in natural order: runs of digits as numbers, other runs by letter ignoring case ("beta2" < "beta10" <
    "rc1").

    Returns a negative number when a is older than b, 0 when they are equal, a positive number when a is newer.
*/
int compareVersions (const juce::String& a, const juce::String& b);

/** True when latest is a version newer than installed; false when either is empty or not a version. */
bool isNewerVersion (const juce::String& latest, const juce::String& installed);

} // namespace ondrel::updates
