/*
 * Turns what the user types into an accepted preset name, and that name into a file stem.
 * validatePresetName trims spaces and then decodes the text one code point at a time, refusing
 * invalid UTF-8, control and direction characters, overlong names and names made only of full
 * stops. presetFileStem rewrites a name so that it works as a file name: it replaces forbidden
 * characters, a leading dot, trailing dots and spaces, and reserved device names, and it shortens
 * long names with a checksum suffix so they stay distinct. hasPresetExtension recognises the files
 * saved under these stems.
 */
#include "presets/PresetNames.h"

#include "presets/PresetText.h"

#include <algorithm>

namespace ondrel::presets
{
namespace
{
bool isControlOrDirection (char32_t c) noexcept
{
    // Covers both control ranges and a fixed set of formatting code points.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

bool isForbiddenInFileName (char32_t c) noexcept
{
    switch (c)
    {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            return true;
        default:
            return false;
    }
}

bool isReservedDeviceName (const std::string& stem)
{
    // Only the part before the first dot counts, lower-cased, so "Con.Lead" yields "con" and is
    // reserved.
    const auto base = asciiLower (stem.substr (0, stem.find ('.')));

    if (base == "con" || base == "prn" || base == "aux" || base == "nul")
        return true;

    // For example, "com1" goes on to the digit test, while "com" is too short and "combo" fails
    // it.
    if (base.size() < 4 || (base.compare (0, 3, "com") != 0 && base.compare (0, 3, "lpt") != 0))
        return false;

    const auto rest = std::string_view (base).substr (3);
    // Accepts one ASCII digit after the prefix, or one of the three listed two-byte sequences.
    return (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') || rest == "\xc2\xb9" || rest == "\xc2\xb2" ||
           rest == "\xc2\xb3";
}

void trimTrailingDotsAndSpaces (std::string& text)
{
    // A stem made only of dots and spaces ends up empty.
    while (! text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
}
} // namespace

PresetResult validatePresetName (const std::string& raw, std::string& name)
{
    // Cleared first, so `name` is empty on every failure.
    name.clear();

    if (! isValidUtf8 (raw))
        return { PresetError::invalidName, "That name is not valid text." };

    // Only the space character is trimmed; a tab stays in and is then rejected as a control
    // character.
    const auto first = raw.find_first_not_of (' ');

    if (first == std::string::npos)
        return { PresetError::invalidName, "A preset needs a name." };

    // For example, "  Pad 1  " becomes "Pad 1", with inner spaces kept.
    const auto trimmed = std::string_view (raw).substr (first, raw.find_last_not_of (' ') - first + 1);

    size_t codePoints = 0;
    bool onlyFullStops = true;

    for (size_t i = 0; i < trimmed.size();)
    {
        char32_t c = 0;
        size_t length = 0;
        // The return value is ignored because raw already passed isValidUtf8, so each step
        // decodes.
        decodeUtf8 (trimmed, i, c, length);

        if (isControlOrDirection (c))
            return { PresetError::invalidName, "Preset names cannot contain control characters." };

        // "..." is rejected, but "a." or ".a" passes.
        onlyFullStops = onlyFullStops && c == '.';
        ++codePoints;
        i += length;
    }

    // The limit counts code points, not bytes: 64 three-byte characters (192 bytes) pass.
    if (codePoints > maxPresetNameCodePoints)
        return { PresetError::invalidName, "Preset names can be up to 64 characters." };

    if (onlyFullStops)
        return { PresetError::invalidName, "Please use letters or numbers in the name." };

    name.assign (trimmed);
    return {};
}

std::string presetFileStem (const std::string& name)
{
    std::string stem;
    stem.reserve (name.size());

    for (size_t i = 0; i < name.size();)
    {
        char32_t c = 0;
        size_t length = 0;

        // Each undecodable byte becomes one underscore, and the scan moves on by a single byte.
        if (! decodeUtf8 (name, i, c, length))
        {
            stem += '_';
            ++i;
            continue;
        }

        // Printable ASCII outside the forbidden set and everything from 0xa0 up are kept; C0
        // controls, DEL and C1 controls become '_'.
        const bool keep = (c >= 0x20 && c <= 0x7e && ! isForbiddenInFileName (c)) || c >= 0xa0;

        if (keep)
            stem.append (name, i, length);
        else
            stem += '_';

        i += length;
    }

    // A leading dot would make the file hidden on POSIX systems.
    if (! stem.empty() && stem.front() == '.')
        stem.front() = '_';

    trimTrailingDotsAndSpaces (stem);

    // For example, an unvalidated name "..." trims to nothing and becomes "preset".
    if (stem.empty())
        stem = "preset";

    // For example, "NUL" becomes "_NUL".
    if (isReservedDeviceName (stem))
        stem.insert (stem.begin(), '_');

    constexpr size_t maxStemBytes = 96;
    constexpr size_t cutBytes = 87;

    // For a 100-byte ASCII stem, the cut keeps 87 bytes, and '-' plus 8 hex digits bring it to 96.
    // The hash is taken over the full name, not the stem.
    if (stem.size() > maxStemBytes)
    {
        // Cut on a character boundary, then tell long names apart by a hash of the whole name.
        size_t end = cutBytes;

        // If byte 87 is a UTF-8 continuation byte, the cut moves back so that no character is
        // split.
        while (end > 0 && (((unsigned char) stem[end]) & 0xc0) == 0x80)
            --end;

        stem.resize (end);
        trimTrailingDotsAndSpaces (stem);
        stem += '-';
        stem += formatHex (presetChecksum (name), 8);
    }

    return stem;
}

bool hasPresetExtension (std::string_view fileName) noexcept
{
    constexpr std::string_view extension = ".odpreset";

    // A bare ".odpreset" is rejected, because something must come before the extension.
    if (fileName.size() <= extension.size())
        return false;

    const auto tail = fileName.substr (fileName.size() - extension.size());
    // Only the file name's letters are lowered, since the literal is already lower case.
    return std::equal (tail.begin(), tail.end(), extension.begin(),
                       [] (char a, char b) { return (a >= 'A' && a <= 'Z' ? (char) (a - 'A' + 'a') : a) == b; });
}
} // namespace ondrel::presets
