#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace ostryn4::ui::detail
{

/** The per-user interface settings file ("showTooltips", "checkForUpdates" and the update check's "updates." keys)
    that every plug-in instance and the standalone program share, one object per process.

    Several processes use the file at once, so nothing is kept as a private copy: every read sees what is saved
    now, and every write re-reads the file under an inter-process lock, changes only its own key and saves at once.
    Safe to use from any thread. */
class SharedSettingsFile
{
public:
    /** The process's settings object, made when no client holds one any more. Any thread. */
    static std::shared_ptr<SharedSettingsFile> instance();

    /** "Ondrel Audio/OndrelUI.settings" in the per-user configuration folder; no file when there is no home. */
    static juce::File getDefaultFile();

    /** Works on the given file; clients use instance(). */
    explicit SharedSettingsFile (juce::File settingsFile);

    const juce::File& getFile() const noexcept { return file; }

    /** The value saved for a key (case-sensitive), or defaultValue when there is none. */
    juce::String getValue (juce::StringRef key, const juce::String& defaultValue = {}) const;

    /** A saved integer other than 0 is true; a missing key gives defaultValue. */
    bool getBoolValue (juce::StringRef key, bool defaultValue) const;

    bool containsKey (juce::StringRef key) const;

    /** Saves one key now, leaving every other key as the file has it. Returns false when the file could not be
        written; the value then holds for this process only. Booleans are stored as "1" and "0". */
    bool setValue (juce::StringRef key, const juce::var& value);

private:
    juce::StringPairArray readCurrentLocked() const;
    bool saveKey (const juce::String& key, const juce::String& text) const;

    const juce::File file;
    mutable std::mutex lock;
    juce::StringPairArray unsaved { false };

    JUCE_DECLARE_NON_COPYABLE (SharedSettingsFile)
};

} // namespace ostryn4::ui::detail
