#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/** Byte-level helpers shared by the preset format, names and files: the checksum, hexadecimal digits and UTF-8. */
namespace ondrel::presets
{
/** 64-bit FNV-1a over `bytes`, from this program's own fixed starting value. */
std::uint64_t presetChecksum (std::string_view bytes) noexcept;

/** Exactly `width` lower-case hex digits of the low 4 x `width` bits, most significant first. */
std::string formatHex (std::uint64_t value, int width);

/** True when `text` is 1 to 16 digits 0-9 or a-f (upper case refused); `value` gets the number. */
bool parseHexDigits (std::string_view text, std::uint64_t& value) noexcept;

/** Decodes the UTF-8 sequence at `position` (strict: no overlong forms, surrogates or values above 0x10FFFF).
    On success `codePoint` and `length` describe it; on failure `length` is 0. */
bool decodeUtf8 (std::string_view text, size_t position, char32_t& codePoint, size_t& length) noexcept;

/** True when the whole text is valid UTF-8. */
bool isValidUtf8 (std::string_view text) noexcept;

/** The text with ASCII letters lower-cased; other bytes unchanged. */
std::string asciiLower (std::string_view text);
} // namespace ondrel::presets
