#pragma once

#include "presets/PresetFormat.h"
#include "presets/PresetText.h"
#include "presets/PresetTypes.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

/** Small helpers for the preset tests: files, environment overrides and ready-made presets. */
namespace preset_testing
{
namespace fs = std::filesystem;

inline void writeBytes (const fs::path& path, const std::string& bytes)
{
    fs::create_directories (path.parent_path());
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** Names of the entries in a folder, sorted. */
inline std::vector<std::string> folderListing (const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;

    for (fs::directory_iterator it (folder, error); ! error && it != fs::directory_iterator(); it.increment (error))
        names.push_back (it->path().filename().native());

    std::sort (names.begin(), names.end());
    return names;
}

using testing_support::ScopedEnvironment;

/** prefix + i + suffix, built without the temporaries that upset GCC 12's -Wrestrict. */
inline std::string withNumber (std::string prefix, int i, const std::string& suffix = {})
{
    prefix += std::to_string (i);
    prefix += suffix;
    return prefix;
}

inline ondrel::presets::PresetData makePreset (const std::string& name, const std::string& productCode = "Qfn2")
{
    ondrel::presets::PresetData data;
    data.productCode = productCode;
    data.name = name;
    data.params = { { "mix", 0.5f }, { "band1_thresh", 1.0f }, { "xover1", 0.0f } };
    return data;
}

inline std::string serialised (const ondrel::presets::PresetData& data)
{
    std::string text;
    const auto result = ondrel::presets::serialisePreset (data, text);
    EXPECT_EQ (result.code, 0) << result.message;
    return text;
}

/** Writes a valid preset file and returns its path. */
inline fs::path writePreset (const fs::path& folder, const std::string& fileName, const std::string& name,
                             const std::string& productCode = "Qfn2")
{
    const auto path = folder / fileName;
    writeBytes (path, serialised (makePreset (name, productCode)));
    return path;
}

/** Replaces the closing line with the right checksum for everything before it. */
inline std::string reseal (const std::string& text)
{
    const auto endLine = text.rfind ("end ");
    const auto body = text.substr (0, endLine);
    return body + "end " + ondrel::presets::formatHex (ondrel::presets::presetChecksum (body), 16) + "\n";
}
} // namespace preset_testing
