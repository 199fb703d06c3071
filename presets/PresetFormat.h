#pragma once

#include "presets/PresetTypes.h"

#include <string>
#include <string_view>

/** The ".odpreset" text file: its writer and readers. Pure functions; they touch no files. */
namespace ondrel::presets
{
inline constexpr size_t maxPresetFileBytes = 1048576;
inline constexpr size_t maxPresetParams = 4096;
inline constexpr size_t maxPresetExtras = 16;
inline constexpr size_t maxExtraValueBytes = 524288;

/** 1 to 16 characters from A-Z, a-z, 0-9, "-" and "_". */
bool isValidProductCode (std::string_view code) noexcept;

/** 1 to 64 bytes from A-Z, a-z, 0-9, "-", "." and "_". */
bool isValidExtraKey (std::string_view key) noexcept;

/** Undoes the escapes of an extra value; `value` is cleared first. */
bool unescapeExtraValue (std::string_view text, std::string& value);

/** Writes a whole preset file into `text`, which stays empty on failure. */
PresetResult serialisePreset (const PresetData& data, std::string& text);

/** Reads the first three lines (format version, product, name) from `position`, leaving it at line 4. */
PresetResult parsePresetHeader (std::string_view text, size_t& position, std::string& productCode, std::string& name);

/** Reads and checks a whole preset file; `data` is emptied first and filled only on success. */
PresetResult parsePreset (std::string_view text, std::string_view expectedProductCode, PresetData& data);
} // namespace ondrel::presets
