#pragma once

#include "presets/PresetTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ondrel::presets
{
/** The editor's store of user presets: captures the processor's parameters into preset files and back, renames
    and deletes them, remembers the preset in use and owns the dialogs that ask the user. Message thread only. */
class PresetManager
{
public:
    PresetManager (PresetManagerConfig&& config, juce::Component* owner);
    ~PresetManager();

    PresetFolders getPresetFolders() const;
    std::vector<juce::AudioProcessorParameterWithID*> getStorableParameters() const;
    PresetData capturePreset (const std::string& name) const;

    PresetResult savePreset (const juce::String& name, bool overwrite);
    PresetResult loadUserPreset (const PresetEntry& entry);
    PresetResult renamePreset (const PresetEntry& entry, const juce::String& newName);
    PresetResult deletePreset (const PresetEntry& entry);

    static bool matchesCurrentPreset (const std::string& name, const juce::String& current);

    /** The normalised value the parameter reports after being set to `value`. */
    static float snapToLegalNormalised (juce::RangedAudioParameter& parameter, float value);

    //==============================================================================
    // Dialogs: asynchronous alert windows over the owner, in the owner's look.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message);
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         const juce::String& confirmText, std::function<void (const juce::String&)> action);
    void showConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            std::function<void()> action);
    void showError (const juce::String& title, const std::string& message);
    void showRenameDialog (PresetEntry entry);
    void showDeleteDialog (PresetEntry entry);
    void saveWithName (const juce::String& name);
    void replacePreset (const juce::String& name);

    //==============================================================================
    const PresetManagerConfig config;
    std::function<void (const juce::String&)> onPresetLoaded;
    std::function<void()> onPresetsChanged;
    /** Each after its operation succeeded, with the preset's name as stored (the new and the old one for a rename),
        so that an owner can follow which preset holds which values. */
    std::function<void (const juce::String& name)> onPresetSaved;
    std::function<void (const juce::String& oldName, const juce::String& newName)> onPresetRenamed;
    std::function<void (const juce::String& name)> onPresetDeleted;
    juce::Component* const owner;
    std::vector<PresetEntry> menuEntries;
    juce::String currentPresetName;
    std::vector<juce::Component::SafePointer<juce::Component>> openDialogs;
    std::shared_ptr<bool> alive;

private:
    void presetsChanged();

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace ondrel::presets
