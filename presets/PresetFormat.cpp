/*
 * Writes and reads the preset text format. It has a magic line carrying the version, a product
 * line and a name line, then a counted block of "p" parameter lines and a counted block of "x"
 * extra lines, and finally an "end" line holding a 16-hex-digit checksum of everything before it.
 * serialisePreset applies the same limits, character sets and uniqueness rules that parsePreset
 * enforces, so anything it writes reads back. Parameter values are stored as the raw 32-bit
 * pattern of the float, so they round-trip exactly. Parsing fills a local PresetData and moves it
 * to the caller only once the checksum and end of text have been verified.
 */
#include "presets/PresetFormat.h"

#include "presets/PresetNames.h"
#include "presets/PresetText.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace ondrel::presets
{
namespace
{
// The trailing space is part of the prefix; the version digits follow it directly, as in "…PRESET
// 1".
constexpr std::string_view magic = "ONDREL-PRESET ";
constexpr size_t maxParamIdBytes = 128;

// Both errors carry the code damaged; only the message shown to the user differs.
PresetResult damaged() { return { PresetError::damaged, "The preset file is damaged." }; }
PresetResult notOurs() { return { PresetError::damaged, "This is not a Ondrel preset." }; }

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    return text.substr (0, prefix.size()) == prefix;
}

/** Takes the line at `position` without its line feed; false when no line feed follows (the line is missing). */
bool readLine (std::string_view text, size_t& position, std::string_view& line) noexcept
{
    // A position equal to the size gives no line feed and so returns false: a file must end with
    // "\n".
    if (position > text.size())
        return false;

    const auto end = text.find ('\n', position);

    if (end == std::string_view::npos)
        return false;

    line = text.substr (position, end - position);
    position = end + 1;
    return true;
}

/** 1 to 6 ASCII digits and nothing else. */
bool parseDecimal (std::string_view digits, size_t& value) noexcept
{
    // Six digits at most caps the value at 999999, so the multiply-and-add below never overflows.
    // Leading zeros are accepted, so "007" gives 7.
    if (digits.empty() || digits.size() > 6)
        return false;

    size_t result = 0;

    for (const auto c : digits)
    {
        if (c < '0' || c > '9')
            return false;

        result = result * 10 + (size_t) (c - '0');
    }

    value = result;
    return true;
}

bool parseCountLine (std::string_view text, size_t& position, std::string_view prefix, size_t maximum,
                     size_t& count) noexcept
{
    std::string_view line;
    // For example, "params 12" with prefix "params " gives 12; "params 5000" fails because it is
    // above maxPresetParams.
    return readLine (text, position, line) && startsWith (line, prefix) &&
           parseDecimal (line.substr (prefix.size()), count) && count <= maximum;
}

bool isValidParamId (std::string_view id) noexcept
{
    // Printable ASCII without the space (bytes 33 to 126), so an ID never contains the space that
    // separates it from its value.
    if (id.empty() || id.size() > maxParamIdBytes)
        return false;

    for (const auto c : id)
        if ((unsigned char) c < 33 || (unsigned char) c > 126)
            return false;

    return true;
}

// In IEEE 754 single precision an all-ones exponent field means infinity or NaN, whatever the
// mantissa.
bool isInfinityOrNaN (std::uint32_t bits) noexcept { return (bits & 0x7f800000u) == 0x7f800000u; }

void appendEscaped (std::string& out, std::string_view value)
{
    // Backslash, line feed and carriage return get short escapes. Other control bytes (below 0x20,
    // and 0x7f) become "\x" plus two digits from formatHex. Bytes 0x80 and above pass unchanged,
    // so UTF-8 text stays readable. With no raw line feed left, each extra stays on one line.
    for (const auto c : value)
    {
        const auto byte = (unsigned char) c;

        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (byte < 0x20 || byte == 0x7f)
            out += "\\x" + formatHex (byte, 2);
        else
            out += c;
    }
}

// Only lowercase hex letters are accepted, so "\x1F" fails to decode while "\x1f" gives byte 31.
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    return -1;
}
} // namespace

bool isValidProductCode (std::string_view code) noexcept
{
    if (code.empty() || code.size() > 16)
        return false;

    for (const auto c : code)
    {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (! allowed)
            return false;
    }

    return true;
}

bool isValidExtraKey (std::string_view key) noexcept
{
    if (key.empty() || key.size() > 64)
        return false;

    for (const auto c : key)
    {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_';
        if (! allowed)
            return false;
    }

    return true;
}

bool unescapeExtraValue (std::string_view text, std::string& value)
{
    value.clear();

    for (size_t i = 0; i < text.size(); ++i)
    {
        auto c = text[i];

        if (c == '\\')
        {
            // A backslash as the last character has nothing to escape, so the value is rejected.
            if (++i >= text.size())
                return false;

            switch (text[i])
            {
                case '\\':
                    c = '\\';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 'x':
                {
                    // At the 'x', fewer than three characters left means the two hex digits are
                    // not both present. For example, "\x4" fails, while "\x41" decodes to byte
                    // 0x41 and moves i past both digits.
                    if (text.size() - i < 3)
                        return false;

                    const auto high = hexValue (text[i + 1]);
                    const auto low = hexValue (text[i + 2]);

                    if (high < 0 || low < 0)
                        return false;

                    c = (char) (high * 16 + low);
                    i += 2;
                    break;
                }
                default:
                    return false;
            }
        }

        // The limit counts decoded bytes, so an escaped value may be up to four times longer in
        // the file and still be accepted.
        if (value.size() >= maxExtraValueBytes)
            return false;

        value += c;
    }

    return true;
}

PresetResult serialisePreset (const PresetData& data, std::string& text)
{
    text.clear();

    if (! isValidProductCode (data.productCode))
        return { PresetError::damaged, "Bad product code." };

    std::string validated;

    if (auto result = validatePresetName (data.name, validated); result.code != PresetError::ok)
        return result;

    // The header parser rejects a stored name that validation would change, so saving an untrimmed
    // name would give a file that never loads.
    if (validated != data.name)
        return { PresetError::invalidName, "The name must be trimmed before saving." };

    if (data.params.size() > maxPresetParams || data.extras.size() > maxPresetExtras)
        return { PresetError::tooLarge, "Too many settings to save." };

    std::string out;
    out += std::string (magic) + "1\n";
    out += "product " + data.productCode + "\n";
    out += "name " + data.name + "\n";
    out += "params " + std::to_string (data.params.size()) + "\n";

    // The reader refuses a repeated ID or key, so the writer must too, or a save would report success for a file
    // that can never be loaded.
    std::unordered_set<std::string_view> seen;

    for (const auto& param : data.params)
    {
        // std::isfinite mirrors the reader's isInfinityOrNaN check; an infinite or NaN value would
        // make the file unloadable.
        if (! isValidParamId (param.id) || ! std::isfinite (param.value) || ! seen.insert (param.id).second)
            return { PresetError::damaged, "A parameter could not be saved: " + param.id };

        std::uint32_t bits = 0;
        // The memcpy copies the float's bit pattern without reinterpreting it; 1.0f, for example,
        // becomes the bits 0x3f800000.
        std::memcpy (&bits, &param.value, sizeof (bits));
        out += "p " + param.id + " " + formatHex (bits, 8) + "\n";
    }

    out += "extras " + std::to_string (data.extras.size()) + "\n";
    seen.clear();

    for (const auto& extra : data.extras)
    {
        if (! isValidExtraKey (extra.key) || extra.value.size() > maxExtraValueBytes ||
            ! seen.insert (extra.key).second)
            return { PresetError::tooLarge, "An extra could not be saved: " + extra.key };

        out += "x " + extra.key + " ";
        appendEscaped (out, extra.value);
        out += '\n';
    }

    // The 32 reserved bytes cover the end line, which is "end " plus 16 hex digits plus a line
    // feed, 21 bytes. The finished file therefore stays within maxPresetFileBytes.
    if (out.size() + 32 > maxPresetFileBytes)
        return { PresetError::tooLarge, "The preset is too large to save." };

    // The checksum covers every byte up to and including the last extra line's line feed, the same
    // span the reader hashes before its end line.
    out += "end " + formatHex (presetChecksum (out), 16) + "\n";
    text = std::move (out);
    return {};
}

PresetResult parsePresetHeader (std::string_view text, size_t& position, std::string& productCode, std::string& name)
{
    std::string_view line;

    if (! readLine (text, position, line) || line.size() < magic.size() || ! startsWith (line, magic))
        return notOurs();

    size_t version = 0;

    // Only version 1 gets past these checks: non-digits or 0 mean a foreign file, and 2 or more a
    // newer format.
    if (! parseDecimal (line.substr (magic.size()), version) || version == 0)
        return notOurs();

    if (version >= 2)
        return { PresetError::newerVersion, "This preset was saved by a newer version of the plugin." };

    constexpr std::string_view productPrefix = "product ";

    if (! readLine (text, position, line) || ! startsWith (line, productPrefix))
        return damaged();

    const auto code = line.substr (productPrefix.size());

    if (! isValidProductCode (code))
        return damaged();

    constexpr std::string_view namePrefix = "name ";

    if (! readLine (text, position, line) || ! startsWith (line, namePrefix))
        return damaged();

    const std::string storedName (line.substr (namePrefix.size()));
    std::string validated;

    // The stored name must be valid and already in its normalised form, exactly as serialisePreset
    // demands when writing.
    if (validatePresetName (storedName, validated).code != PresetError::ok || validated != storedName)
        return damaged();

    productCode.assign (code);
    name = storedName;
    return {};
}

PresetResult parsePreset (std::string_view text, std::string_view expectedProductCode, PresetData& data)
{
    data = PresetData();

    if (text.size() > maxPresetFileBytes)
        return { PresetError::tooLarge, "That file is too large to be a preset." };

    // A raw NUL or carriage return marks the file as damaged. This also refuses a copy whose line
    // endings were converted to CRLF.
    if (text.find ('\0') != std::string_view::npos || text.find ('\r') != std::string_view::npos)
        return damaged();

    PresetData result;
    size_t position = 0;

    if (auto header = parsePresetHeader (text, position, result.productCode, result.name);
        header.code != PresetError::ok)
        return header;

    if (result.productCode != expectedProductCode)
        return { PresetError::wrongProduct, "This preset belongs to a different plugin." };

    size_t count = 0;

    if (! parseCountLine (text, position, "params ", maxPresetParams, count))
        return damaged();

    std::unordered_set<std::string_view> seen;
    // count is at most maxPresetParams here, so the reservation is bounded however the file was
    // made.
    result.params.reserve (count);

    for (size_t i = 0; i < count; ++i)
    {
        std::string_view line;

        if (! readLine (text, position, line) || ! startsWith (line, "p "))
            return damaged();

        const auto space = line.find (' ', 2);

        if (space == std::string_view::npos)
            return damaged();

        const auto id = line.substr (2, space - 2);
        std::uint64_t bits = 0;

        // A line must be "p ", the ID, a space and then exactly 8 characters, hence id.size() +
        // 11. For example, "p gain 3f800000" has 15 bytes for an ID of 4. Repeated IDs are refused
        // through seen.
        if (! isValidParamId (id) || line.size() != id.size() + 11 ||
            ! parseHexDigits (line.substr (space + 1), bits) || isInfinityOrNaN ((std::uint32_t) bits) ||
            ! seen.insert (id).second)
            return damaged();

        const auto bits32 = (std::uint32_t) bits;
        float value = 0.0f;
        std::memcpy (&value, &bits32, sizeof (value));
        result.params.push_back ({ std::string (id), value });
    }

    if (! parseCountLine (text, position, "extras ", maxPresetExtras, count))
        return damaged();

    seen.clear();

    for (size_t i = 0; i < count; ++i)
    {
        std::string_view line;

        if (! readLine (text, position, line) || ! startsWith (line, "x "))
            return damaged();

        // Only the first space after "x " ends the key, so the escaped value may itself contain
        // spaces.
        const auto space = line.find (' ', 2);

        if (space == std::string_view::npos)
            return damaged();

        const auto key = line.substr (2, space - 2);
        PresetExtra extra;

        if (! isValidExtraKey (key) || ! unescapeExtraValue (line.substr (space + 1), extra.value) ||
            ! seen.insert (key).second)
            return damaged();

        extra.key.assign (key);
        result.extras.push_back (std::move (extra));
    }

    // Remembered so that the checksum is computed over exactly the text before the end line.
    const auto endLineStart = position;
    std::string_view line;
    std::uint64_t checksum = 0;

    // The end line must be exactly 20 bytes ("end " plus 16 hex digits) and must be the last line,
    // with nothing after its line feed.
    if (! readLine (text, position, line) || ! startsWith (line, "end ") || line.size() != 20 ||
        ! parseHexDigits (line.substr (4), checksum) || position != text.size() ||
        presetChecksum (text.substr (0, endLineStart)) != checksum)
        return damaged();

    data = std::move (result);
    return {};
}
} // namespace ondrel::presets
