#pragma once

#include "presets/PresetTypes.h"

#include <string>
#include <string_view>

/** Which preset names are acceptable, and the file name each name is kept under. */
namespace ondrel::presets
{
/** Checks a name the user typed; `name` gets it trimmed of spaces on success. Every failure has code 1. */
PresetResult validatePresetName (const std::string& raw, std::string& name);

/** The file stem for a (normally validated) name: safe on every file system, at most 96 bytes. */
std::string presetFileStem (const std::string& name);

/** True for "<something>.odpreset", with the extension in any letter case. */
bool hasPresetExtension (std::string_view fileName) noexcept;

inline constexpr const char* presetExtension = ".odpreset";
inline constexpr size_t maxPresetNameCodePoints = 64;
} // namespace ondrel::presets
