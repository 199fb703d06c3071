/*
 * Implements the preset manager's file operations: saving the current parameter state, loading a
 * user preset back into the processor, renaming and deleting. On a save, data flows from the
 * processor through capturePreset and serialisePreset into replaceFileAtomically. On a load, it
 * flows back through the folders' loadPreset into each parameter's setValueNotifyingHost. A
 * successful save, load, rename or delete updates or clears currentPresetName where it applies and
 * fires the matching on… callback; save, rename and delete also call presetsChanged. The alive
 * flag created here is the one the dialog callbacks test once the manager is gone.
 */
#include "presets/PresetManager.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFormat.h"
#include "presets/PresetNames.h"
#include "presets/PresetStore.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <unordered_map>

namespace ondrel::presets
{
namespace fs = std::filesystem;

namespace
{
// Applies the same byte rule as the format's parameter IDs, so a parameter whose ID could not be
// written is left out instead of failing the whole save.
bool isStorableId (const juce::String& id)
{
    const auto bytes = id.toStdString();

    if (bytes.empty() || bytes.size() > 128)
        return false;

    return std::all_of (bytes.begin(), bytes.end(),
                        [] (char c) { return (unsigned char) c >= 33 && (unsigned char) c <= 126; });
}

PresetResult existingNameResult (const std::string& name)
{
    return { PresetError::alreadyExists, "A preset called \"" + name + "\" already exists." };
}

PresetResult wrongProduct() { return { PresetError::wrongProduct, "This preset belongs to a different plugin." }; }

PresetResult notOurPreset() { return { PresetError::outsideFolders, "That is not one of this plugin's presets." }; }

/** Older copies of the preset under other spellings of `fileName` (letter case only), so that one preset keeps
    one file; files holding other presets stay. */
void removeCaseVariants (const fs::path& folder, const std::string& fileName, const std::string& name,
                         const std::string& productCode)
{
    // Every file findPresetFiles returns, other than the one just written, is unlinked.
    for (const auto& variant : findPresetFiles (folder, fileName, name, productCode))
        if (variant.filename().native() != fileName)
            ::unlink (variant.c_str());
}
} // namespace

PresetManager::PresetManager (PresetManagerConfig&& configToUse, juce::Component* ownerComponent)
    : config (std::move (configToUse))
    , owner (ownerComponent)
    , alive (std::make_shared<bool> (true))
{
}

// The flag is cleared first, so any dialog callback that runs afterwards, including those for the
// windows closed below, does nothing.
PresetManager::~PresetManager()
{
    *alive = false;

    // The windows go a moment later, after the editor and its look-and-feel; they must not keep using it.
    for (auto& dialog : openDialogs)
    {
        if (auto* window = dynamic_cast<juce::AlertWindow*> (dialog.getComponent()))
        {
            window->setLookAndFeel (nullptr);
            window->exitModalState (0);
        }
    }
}

PresetFolders PresetManager::getPresetFolders() const
{
    // An empty configured folder list falls back to userPresetFolders for the product name.
    return { config.productCode,
             config.presetFolders.empty() ? userPresetFolders (config.productName) : config.presetFolders };
}

std::vector<juce::AudioProcessorParameterWithID*> PresetManager::getStorableParameters() const
{
    std::vector<juce::AudioProcessorParameterWithID*> result;

    if (config.processor == nullptr)
        return result;

    auto* bypass = config.processor->getBypassParameter();

    for (auto* parameter : config.processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        // The bypass parameter, parameters without an ID and IDs the file format cannot hold are
        // never stored or loaded.
        if (withId == nullptr || parameter == bypass || ! isStorableId (withId->paramID))
            continue;

        const auto id = withId->paramID.toStdString();

        if (std::find (config.excludedParameterIds.begin(), config.excludedParameterIds.end(), id) !=
            config.excludedParameterIds.end())
            continue;

        result.push_back (withId);
    }

    return result;
}

PresetData PresetManager::capturePreset (const std::string& name) const
{
    PresetData data;
    data.productCode = config.productCode;
    data.name = name;

    for (auto* parameter : getStorableParameters())
        data.params.push_back ({ parameter->paramID.toStdString(), parameter->getValue() });

    if (config.addExtras)
        config.addExtras (data);

    return data;
}

float PresetManager::snapToLegalNormalised (juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    // Clamps to 0 to 1, converts to the real range, snaps to a legal value and converts back. The
    // result is the normalised value the parameter would actually hold.
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (clamped)));
}

bool PresetManager::matchesCurrentPreset (const std::string& name, const juce::String& current)
{
    // An empty current name never matches, so no entry is taken for the current preset when none
    // is loaded.
    return current.isNotEmpty() && current.toStdString() == name;
}

void PresetManager::presetsChanged()
{
    if (onPresetsChanged)
        onPresetsChanged();
}

PresetResult PresetManager::savePreset (const juce::String& name, bool overwrite)
{
    const auto folders = getPresetFolders();
    auto data = capturePreset (name.toStdString());

    if (data.productCode != folders.productCode)
        return wrongProduct();

    std::string validated;

    if (auto result = validatePresetName (data.name, validated); result.code != PresetError::ok)
        return result;

    // The normalised name is used from here on: it goes into the file, the file name and
    // currentPresetName.
    data.name = validated;
    std::string text;

    if (auto result = serialisePreset (data, text); result.code != PresetError::ok)
        return result;

    if (folders.folders.empty())
        return { PresetError::noFolder, "Could not find a place to keep presets." };

    // The existing preset's own spelling goes into the message, which can differ from what the
    // user typed.
    if (PresetEntry found; ! overwrite && folders.findPreset (validated, found))
        return existingNameResult (found.name);

    const auto fileName = presetFileStem (validated) + presetExtension;
    bool written = false;

    // Folders are tried in order; the first successful write ends the loop, so later folders are
    // left untouched.
    for (const auto& folderText : folders.folders)
    {
        fs::path folder, target;

        if (! utf8ToPath (folderText, folder) || ! joinPresetPath (folder, fileName, target))
            continue;

        if (replaceFileAtomically (target.native(), text))
        {
            removeCaseVariants (folder, fileName, validated, folders.productCode);
            written = true;
            break;
        }
    }

    if (! written)
        return { PresetError::ioFailed, "Could not write the preset. Check the presets folder and free space." };

    currentPresetName = juce::String::fromUTF8 (validated.c_str());

    if (onPresetSaved)
        onPresetSaved (currentPresetName);

    presetsChanged();
    return {};
}

PresetResult PresetManager::loadUserPreset (const PresetEntry& entry)
{
    PresetData data;

    if (auto result = getPresetFolders().loadPreset (entry.path, data); result.code != PresetError::ok)
        return result;

    if (data.productCode != config.productCode)
        return wrongProduct();

    // The thread check comes after the file has been read but before anything is changed, so a
    // refused load alters no parameter.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return { PresetError::wrongThread, "Presets must be loaded from the plugin window." };

    if (config.beforeLoad)
        config.beforeLoad();

    std::unordered_map<std::string, float> stored;

    for (const auto& param : data.params)
        stored.emplace (param.id, param.value);

    for (auto* parameter : getStorableParameters())
    {
        const auto id = parameter->paramID.toStdString();

        if (config.skipParameterOnLoad && config.skipParameterOnLoad (id))
            continue;

        const auto found = stored.find (id);
        // A parameter missing from the file goes to its default; every value is clamped to 0 to 1.
        const auto wanted =
            juce::jlimit (0.0f, 1.0f, found != stored.end() ? found->second : parameter->getDefaultValue());
        auto chosen = wanted;

        // The parameter's own round trip can move a value by a float or two; a close neighbour that comes back as
        // exactly the stored value is preferred, so saving again gives the same file.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && snapToLegalNormalised (*ranged, wanted) != wanted)
        {
            auto up = wanted;
            auto down = wanted;

            // Tries up to four neighbouring floats in each direction, upward first at each step.
            // The first one that snaps back to exactly wanted is used; if none does, wanted itself
            // is set.
            for (int step = 0; step < 4; ++step)
            {
                up = std::nextafter (up, 1.0f);
                down = std::nextafter (down, 0.0f);

                if (snapToLegalNormalised (*ranged, up) == wanted)
                {
                    chosen = up;
                    break;
                }

                if (snapToLegalNormalised (*ranged, down) == wanted)
                {
                    chosen = down;
                    break;
                }
            }
        }

        parameter->setValueNotifyingHost (chosen);
    }

    if (config.applyExtras)
        config.applyExtras (data);

    if (config.afterLoad)
        config.afterLoad();

    currentPresetName = juce::String::fromUTF8 (data.name.c_str());

    if (onPresetLoaded)
        onPresetLoaded (currentPresetName);

    return {};
}

PresetResult PresetManager::renamePreset (const PresetEntry& entry, const juce::String& newName)
{
    const auto folders = getPresetFolders();
    PresetData data;

    // The file is read first, so the rewrite keeps its stored settings and changes only the name.
    if (auto result = folders.loadPreset (entry.path, data); result.code != PresetError::ok)
        return result;

    std::string validated;

    if (auto result = validatePresetName (newName.toStdString(), validated); result.code != PresetError::ok)
        return result;

    fs::path oldPath;

    // Paths that do not resolve inside the preset folders are refused, so a rename never touches
    // other files.
    if (! folders.resolvePresetPath (entry.path, oldPath))
        return notOurPreset();

    const auto newFileName = presetFileStem (validated) + presetExtension;
    const auto oldFileName = oldPath.filename().native();

    // Only the preset's own file may stand where the new name goes (a change of letter case); any other file
    // there, even one whose name differs only in letter case, is another preset's.
    if (PresetEntry found; folders.findPreset (validated, found, oldPath))
        return existingNameResult (found.name);

    data.name = validated;
    std::string text;

    if (auto result = serialisePreset (data, text); result.code != PresetError::ok)
        return result;

    fs::path newPath;

    // The renamed file goes in the same folder as the old one.
    if (! joinPresetPath (oldPath.parent_path(), newFileName, newPath))
        return { PresetError::invalidName, "That name cannot be used as a file name." };

    // The new file is written before the old one is removed, so a failed write leaves the original
    // preset in place.
    if (! replaceFileAtomically (newPath.native(), text))
        return { PresetError::ioFailed, "Could not rename the preset." };

    // A change of letter case only is the same preset; here it is also another directory entry, so it goes too.
    if (oldFileName != newFileName)
        ::unlink (oldPath.c_str());

    const auto renamed = juce::String::fromUTF8 (validated.c_str());

    // The loaded preset's name follows the rename only if it was this preset.
    if (matchesCurrentPreset (entry.name, currentPresetName))
        currentPresetName = renamed;

    if (onPresetRenamed)
        onPresetRenamed (juce::String::fromUTF8 (entry.name.c_str()), renamed);

    presetsChanged();
    return {};
}

PresetResult PresetManager::deletePreset (const PresetEntry& entry)
{
    fs::path path;

    if (! getPresetFolders().resolvePresetPath (entry.path, path))
        return notOurPreset();

    // If the file cannot be removed, nothing else changes: the current name stays and no callback
    // fires.
    if (::unlink (path.c_str()) != 0)
        return { PresetError::ioFailed, "Could not delete the preset." };

    // Clearing the current name means the deleted preset is no longer reported as loaded.
    if (matchesCurrentPreset (entry.name, currentPresetName))
        currentPresetName = {};

    if (onPresetDeleted)
        onPresetDeleted (juce::String::fromUTF8 (entry.name.c_str()));

    presetsChanged();
    return {};
}
} // namespace ondrel::presets
