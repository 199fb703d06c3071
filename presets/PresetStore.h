#pragma once

#include "presets/PresetTypes.h"

#include <filesystem>
#include <string>
#include <vector>

/** Where presets live on disk, how they are listed, and how a preset file is read safely. */
namespace ondrel::presets
{
/** The per-user configuration folder: $XDG_CONFIG_HOME when set and absolute, else $HOME/.config, else empty. */
std::string userConfigFolder();

/** The product's preset folder below `baseFolder`, or nothing when the base is empty or the product name cannot be
    a folder name. */
std::vector<std::string> presetFolderCandidates (const std::string& baseFolder, const std::string& productName);

/** The default preset folders of a product: its folder below the per-user configuration folder. */
std::vector<std::string> userPresetFolders (const std::string& productName);

/** Every preset of the product in the folders, sorted by name; earlier folders win a name, and within a folder
    the file the name is saved as wins over duplicates. */
std::vector<PresetEntry> scanPresetFolders (const PresetFolders& folders);

/** Case-insensitive order first, then exact order to break ties. */
bool comparePresetNames (const PresetEntry& a, const PresetEntry& b);

/** Reads up to the first 4096 bytes of a plain file (no links, no devices); true when at least one byte came. */
bool readFileHead (const std::filesystem::path& path, std::string& head);

/** UTF-8 text to a file-system path; false for invalid UTF-8. */
bool utf8ToPath (const std::string& text, std::filesystem::path& path);

/** A file-system path as UTF-8, or empty when its bytes are not valid UTF-8. */
std::string pathToUtf8 (const std::filesystem::path& path);

/** Appends `fileName` to `folder` as one path component; false when it is not valid UTF-8 or not one component. */
bool joinPresetPath (const std::filesystem::path& folder, const std::string& fileName, std::filesystem::path& joined);

/** True when `path` itself (not what a link points to) is a regular file. */
bool isPlainFile (const std::filesystem::path& path);

/** The files in `folder` that saving the preset `name` as `fileName` would replace: the file of exactly that name,
    whatever it holds, then (in byte order) the files whose names differ from it only in ASCII letter case and whose
    header carries `productCode` and `name` in any letter case. A file holding another preset is never among them. */
std::vector<std::filesystem::path> findPresetFiles (const std::filesystem::path& folder, const std::string& fileName,
                                                    const std::string& name, const std::string& productCode);

/** Of two files in one folder whose headers carry the same name apart from letter case, true when `a` rather than
    `b` stands for that preset: the file the name is saved as wins, then that file name in other letter case, then
    the lower file name, so that the choice never depends on the order the folder lists them in. */
bool isPreferredPresetFile (const PresetEntry& a, const PresetEntry& b);

inline constexpr size_t presetHeadBytes = 4096;
inline constexpr int maxEntriesPerFolder = 2000;
inline constexpr size_t maxListedPresets = 1000;
} // namespace ondrel::presets
