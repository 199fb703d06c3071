#pragma once

#include "updates/UpdateInfo.h"

namespace ondrel::updates
{

/** The largest reply body read; a longer one fails the check. */
constexpr int maxReplyBytes = 16384;

/** The deepest nesting of arrays and objects a reply may have; the JSON parser recurses once per level. */
constexpr int maxReplyNesting = 16;

/** The platform named in the query and in the reply's platform keys: "win" on Windows, "linux" here. */
juce::String platformName();

/** True when the bytes are well-formed UTF-8 without NUL characters (no overlong forms, surrogates or code points
    above U+10FFFF).
*/
bool isValidUtf8 (const void* data, size_t numBytes);

/** True when arrays and objects nest no deeper than maxDepth, reading the text as the framework's JSON parser does:
    brackets inside strings in either quote character (with backslash escapes) do not count. A minus sign that no
    digit follows makes it false, since the parser would take the next character, bracket or quote, as a digit.
    Safe on any bytes; it agrees with the parser only on well-formed UTF-8.
*/
bool isNestingWithin (const juce::String& json, int maxDepth);

/** Reads the service's reply. Only a JSON object counts; "latest" (else the platform's version key, else "version")
    must be text that passes isVersionText, and a value of another type makes the whole reply fail. "page" and the
    platform's member of the "download" object are kept only when isAcceptedReplyAddress accepts them for
    serviceHost. Text that is not well-formed UTF-8 or nests deeper than maxReplyNesting is refused before it is
    parsed. A reply that fails has an empty latest.
*/
UpdateInfo parseReplyText (const juce::String& json, const juce::String& product, const juce::String& installedVersion,
                           const juce::String& serviceHost);

} // namespace ondrel::updates
