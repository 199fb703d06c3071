#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class AudioProcessor;
}

/** The plain records every part of the preset code passes around: results, presets in memory, listed files,
    folders and the configuration a product hands its preset manager. */
namespace ondrel::presets
{
/** Result codes of preset operations; a result stores the code as a plain int. */
struct PresetError
{
    enum Code : int
    {
        ok = 0,
        invalidName = 1,
        noFolder = 2,
        ioFailed = 3,
        readFailed = 4,
        missing = 5,
        outsideFolders = 6,
        tooLarge = 7,
        damaged = 8,
        wrongProduct = 9,
        newerVersion = 10,
        alreadyExists = 11,
        wrongThread = 13
    };
};

/** What a preset operation did: a code (0 on success) and the sentence shown to the user on failure. */
struct PresetResult
{
    PresetResult() = default;
    PresetResult (int errorCode, std::string sentence)
        : code (errorCode)
        , message (std::move (sentence))
    {
    }

    int code = PresetError::ok;
    std::string message;
};

/** One stored parameter: its ID and normalised value. */
struct PresetParam
{
    std::string id;
    float value = 0.0f;
};

/** One free key/value pair a product may store with a preset. */
struct PresetExtra
{
    std::string key;
    std::string value;
};

/** One preset in memory. Moving leaves the source empty, so a reader that resets its output by move-assigning an
    empty preset never keeps half of an earlier one. */
struct PresetData
{
    PresetData() = default;
    PresetData (const PresetData&) = default;
    PresetData& operator= (const PresetData&) = default;

    PresetData (PresetData&& other) noexcept
        : productCode (std::exchange (other.productCode, {}))
        , name (std::exchange (other.name, {}))
        , params (std::exchange (other.params, {}))
        , extras (std::exchange (other.extras, {}))
    {
    }

    PresetData& operator= (PresetData&& other) noexcept
    {
        productCode = std::exchange (other.productCode, {});
        name = std::exchange (other.name, {});
        params = std::exchange (other.params, {});
        extras = std::exchange (other.extras, {});
        return *this;
    }

    std::string productCode;
    std::string name;
    std::vector<PresetParam> params;
    std::vector<PresetExtra> extras;
};

/** One listed preset file: the name in its header and its full path (UTF-8). */
struct PresetEntry
{
    std::string name;
    std::string path;
};

/** The folders a product keeps its presets in, in order of preference, and the product code their files carry. */
struct PresetFolders
{
    PresetFolders (std::string code, std::vector<std::string> folderList)
        : productCode (std::move (code))
        , folders (std::move (folderList))
    {
    }

    /** Finds the file `name` would be saved as, or one holding that preset under its file name in other letter
        case, in any folder; `found` gets its path and stored name. The file `ignoring` (a preset being renamed) is
        passed over. */
    bool findPreset (const std::string& name, PresetEntry& found, const std::filesystem::path& ignoring = {}) const;

    /** True when `path` names a preset file directly inside one of the folders (it need not exist yet, but
        whatever is there must be a plain file). */
    bool resolvePresetPath (const std::string& path, std::filesystem::path& resolved) const;

    /** Reads and checks the preset at `path`; `data` is filled only on success. */
    PresetResult loadPreset (const std::string& path, PresetData& data) const;

    std::string productCode;
    std::vector<std::string> folders;
};

/** What a product gives its preset manager. Moved, never copied; a moved-from config is empty. */
struct PresetManagerConfig
{
    PresetManagerConfig() = default;
    ~PresetManagerConfig() = default;

    PresetManagerConfig (PresetManagerConfig&& other) noexcept
        : processor (std::exchange (other.processor, nullptr))
        , productCode (std::exchange (other.productCode, {}))
        , productName (std::exchange (other.productName, {}))
        , excludedParameterIds (std::exchange (other.excludedParameterIds, {}))
        , beforeLoad (std::exchange (other.beforeLoad, {}))
        , afterLoad (std::exchange (other.afterLoad, {}))
        , skipParameterOnLoad (std::exchange (other.skipParameterOnLoad, {}))
        , addExtras (std::exchange (other.addExtras, {}))
        , applyExtras (std::exchange (other.applyExtras, {}))
        , presetFolders (std::exchange (other.presetFolders, {}))
    {
    }

    PresetManagerConfig (const PresetManagerConfig&) = delete;
    PresetManagerConfig& operator= (const PresetManagerConfig&) = delete;
    PresetManagerConfig& operator= (PresetManagerConfig&&) = delete;

    juce::AudioProcessor* processor = nullptr;
    std::string productCode;
    std::string productName;
    std::vector<std::string> excludedParameterIds;
    std::function<void()> beforeLoad;
    std::function<void()> afterLoad;
    std::function<bool (const std::string&)> skipParameterOnLoad;
    std::function<void (PresetData&)> addExtras;
    std::function<void (const PresetData&)> applyExtras;
    std::vector<std::string> presetFolders;
};
} // namespace ondrel::presets
