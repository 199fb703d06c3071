/*
 * Byte-level text helpers used by the preset code: a 64-bit checksum over raw bytes, fixed-width
 * lower-case hex formatting and its parser, strict UTF-8 decoding and validation, and lower-casing
 * limited to ASCII. Nothing here allocates except the two functions that return strings.
 */
#include "presets/PresetText.h"

namespace ondrel::presets
{
namespace
{
// Fixed for good: every preset ever written carries a checksum from this starting value.
constexpr std::uint64_t checksumOffsetBasis = 0x4f4e4452454c5031ull;
constexpr std::uint64_t fnvPrime = 0x100000001b3ull;
} // namespace

std::uint64_t presetChecksum (std::string_view bytes) noexcept
{
    // FNV-1a order: each byte is XORed in and then multiplied by the prime. Empty input returns
    // the starting value.
    auto hash = checksumOffsetBasis;

    for (const auto c : bytes)
    {
        hash ^= (std::uint64_t) (unsigned char) c;
        hash *= fnvPrime;
    }

    return hash;
}

std::string formatHex (std::uint64_t value, int width)
{
    static constexpr char digits[] = "0123456789abcdef";
    // A width of zero or less gives an empty string. Only the low 4×width bits appear, so width 8
    // shows the low 32 bits. For example, formatHex (0x1f, 4) gives "001f".
    std::string text ((size_t) (width > 0 ? width : 0), '0');

    for (int i = width - 1; i >= 0; --i)
    {
        text[(size_t) i] = digits[value & 0xfu];
        value >>= 4;
    }

    return text;
}

bool parseHexDigits (std::string_view text, std::uint64_t& value) noexcept
{
    // Up to 16 digits always fit in 64 bits. Only lower-case digits are accepted, matching
    // formatHex, so "1F" fails.
    if (text.empty() || text.size() > 16)
        return false;

    std::uint64_t result = 0;

    for (const auto c : text)
    {
        std::uint64_t digit = 0;

        if (c >= '0' && c <= '9')
            digit = (std::uint64_t) (c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = (std::uint64_t) (c - 'a' + 10);
        else
            return false;

        result = (result << 4) | digit;
    }

    // `value` is written only on success.
    value = result;
    return true;
}

bool decodeUtf8 (std::string_view text, size_t position, char32_t& codePoint, size_t& length) noexcept
{
    // `length` stays 0 on every failure; codePoint is left untouched.
    length = 0;

    if (position >= text.size())
        return false;

    const auto lead = (unsigned char) text[position];

    if (lead < 0x80)
    {
        codePoint = lead;
        length = 1;
        return true;
    }

    size_t size = 0;
    char32_t value = 0;
    char32_t minimum = 0;

    // The lead byte sets the sequence length. A stray continuation byte (0x80–0xbf) or a byte from
    // 0xf8 up reaches the final else.
    if ((lead & 0xe0) == 0xc0)
    {
        size = 2;
        value = lead & 0x1f;
        minimum = 0x80;
    }
    else if ((lead & 0xf0) == 0xe0)
    {
        size = 3;
        value = lead & 0x0f;
        minimum = 0x800;
    }
    else if ((lead & 0xf8) == 0xf0)
    {
        size = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return false;
    }

    // A sequence cut off by the end of the text fails.
    if (text.size() - position < size)
        return false;

    for (size_t i = 1; i < size; ++i)
    {
        const auto c = (unsigned char) text[position + i];

        if ((c & 0xc0) != 0x80)
            return false;

        value = (value << 6) | (char32_t) (c & 0x3f);
    }

    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), UTF-16 surrogates and values above
    // U+10FFFF.
    if (value < minimum || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
        return false;

    codePoint = value;
    length = size;
    return true;
}

bool isValidUtf8 (std::string_view text) noexcept
{
    // Empty text counts as valid.
    for (size_t i = 0; i < text.size();)
    {
        char32_t codePoint = 0;
        size_t length = 0;

        if (! decodeUtf8 (text, i, codePoint, length))
            return false;

        i += length;
    }

    return true;
}

std::string asciiLower (std::string_view text)
{
    std::string result (text);

    // Bytes of multi-byte characters are left alone, so the result stays valid UTF-8 with the same
    // byte length.
    for (auto& c : result)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    return result;
}
} // namespace ondrel::presets
