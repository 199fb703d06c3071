/*
 * Shows the preset manager's modal alert windows (a name field, a confirmation, an error) and
 * joins them to the manager's save, rename and delete operations. Each window comes from
 * createAlertWindow, which gives it the owner's look-and-feel and records it in openDialogs so the
 * manager's destructor can close it. The callbacks keep their own copy of the shared alive flag
 * and test it before acting, so a dialog that finishes after the manager has gone runs nothing.
 * Rename and delete take their own copy of the chosen entry, so the action still names that preset
 * after the menu's list has been rebuilt.
 */
#include "presets/PresetManager.h"

namespace ondrel::presets
{
namespace
{
/** Runs the action with the typed name, unless the manager went or the user cancelled. */
struct NameDialogCallback : juce::ModalComponentManager::Callback
{
    NameDialogCallback (std::shared_ptr<bool> managerAlive, juce::AlertWindow* dialog,
                        std::function<void (const juce::String&)> actionToRun)
        : alive (std::move (managerAlive))
        , window (dialog)
        , action (std::move (actionToRun))
    {
    }

    void modalStateFinished (int result) override
    {
        // Result 1 comes only from the confirm button added in showNameDialog. Cancel, Escape and
        // the manager's destructor (which exits with 0) all end here without acting.
        if (! *alive || result != 1)
            return;

        juce::String text;

        // The SafePointer reads null once the window has been deleted; the action then still runs,
        // with an empty string.
        if (window != nullptr)
            if (auto* editor = window->getTextEditor ("name"))
                text = editor->getText();

        action (text);
    }

    // Shared with the manager, which sets it to false in its destructor; this copy keeps the bool
    // alive after the manager is gone.
    std::shared_ptr<bool> alive;
    juce::Component::SafePointer<juce::AlertWindow> window;
    std::function<void (const juce::String&)> action;
};

/** Runs the action when the user confirmed and the manager still exists. */
struct ConfirmDialogCallback : juce::ModalComponentManager::Callback
{
    ConfirmDialogCallback (std::shared_ptr<bool> managerAlive, std::function<void()> actionToRun)
        : alive (std::move (managerAlive))
        , action (std::move (actionToRun))
    {
    }

    void modalStateFinished (int result) override
    {
        // Same rule as the name dialog: only the button returning 1 acts, and only while the
        // manager is alive.
        if (*alive && result == 1)
            action();
    }

    std::shared_ptr<bool> alive;
    std::function<void()> action;
};

/** What a rename or delete acts on: its own copy of the entry, independent of the menu's list. */
struct PresetEntryAction
{
    // Only dereferenced inside actions that the dialog callbacks run after checking the alive
    // flag.
    PresetManager* manager;
    PresetEntry entry;
};

// The explicit byte count makes the conversion read the whole string as UTF-8, rather than
// stopping at a first zero byte.
juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
} // namespace

// Callers hand the window to enterModalState with deleteWhenDismissed set, so the manager never
// deletes it itself. Entries that compare equal to nullptr (windows already gone) are pruned
// first, so openDialogs does not grow with each dialog shown.
juce::AlertWindow* PresetManager::createAlertWindow (const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, owner);

    // The destructor resets this look-and-feel to nullptr before the owner's look-and-feel is
    // destroyed.
    auto& lookAndFeel = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    if (&window->getLookAndFeel() != &lookAndFeel)
        window->setLookAndFeel (&lookAndFeel);

    openDialogs.erase (
        std::remove_if (openDialogs.begin(), openDialogs.end(), [] (const auto& dialog) { return dialog == nullptr; }),
        openDialogs.end());
    openDialogs.emplace_back (window);
    return window;
}

void PresetManager::showNameDialog (const juce::String& title, const juce::String& message,
                                    const juce::String& initialText, const juce::String& confirmText,
                                    std::function<void (const juce::String&)> action)
{
    auto* window = createAlertWindow (title, message);
    window->addTextEditor ("name", initialText, {});

    if (auto* editor = window->getTextEditor ("name"))
    {
        // Caps typing at 64 characters; validatePresetName still decides whether the name is
        // accepted.
        editor->setInputRestrictions ((int) 64);

        // The window puts its buttons first in its focus order; sharing their place, the field (laid out above
        // them) comes first, so the keyboard lands in it whenever the window takes the focus, at once or when the
        // display hands it over later.
        editor->setExplicitFocusOrder (1);
    }

    // Return maps to result 1 and Escape to result 0, the two values the callbacks test.
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The final true has JUCE delete the window when it is dismissed; the modal manager owns the
    // callback.
    window->enterModalState (true, new NameDialogCallback (alive, window, std::move (action)), true);
}

void PresetManager::showConfirmDialog (const juce::String& title, const juce::String& message,
                                       const juce::String& confirmText, std::function<void()> action)
{
    auto* window = createAlertWindow (title, message);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, new ConfirmDialogCallback (alive, std::move (action)), true);
}

void PresetManager::showError (const juce::String& title, const std::string& message)
{
    auto* window = createAlertWindow (title, fromUtf8 (message));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // No callback, because dismissing an error has nothing to run.
    window->enterModalState (true, nullptr, true);
}

void PresetManager::saveWithName (const juce::String& name)
{
    // A first save never overwrites. An existing name reaches the user as a question, and
    // replacePreset repeats the save with overwrite set.
    auto result = savePreset (name, false);

    if (result.code == PresetError::alreadyExists)
    {
        showConfirmDialog ("Replace preset?", fromUtf8 (result.message) + " Replace it with the current settings?",
                           "Replace", [this, name] { replacePreset (name); });
        return;
    }

    if (result.code != PresetError::ok)
        showError ("Could not save preset", result.message);
}

void PresetManager::replacePreset (const juce::String& name)
{
    if (auto result = savePreset (name, true); result.code != PresetError::ok)
        showError ("Could not save preset", result.message);
}

void PresetManager::showRenameDialog (PresetEntry entry)
{
    const auto name = fromUtf8 (entry.name);
    // The field starts with the current name, which the user then edits.
    showNameDialog ("Rename preset", "New name:", name, "Rename",
                    [target = PresetEntryAction { this, std::move (entry) }] (const juce::String& newName)
                    {
        if (auto result = target.manager->renamePreset (target.entry, newName); result.code != PresetError::ok)
            target.manager->showError ("Could not rename preset", result.message);
    });
}

void PresetManager::showDeleteDialog (PresetEntry entry)
{
    const auto message = "Delete \"" + fromUtf8 (entry.name) + "\"? This cannot be undone.";
    showConfirmDialog ("Delete preset?", message, "Delete",
                       [target = PresetEntryAction { this, std::move (entry) }]
                       {
        if (auto result = target.manager->deletePreset (target.entry); result.code != PresetError::ok)
            target.manager->showError ("Could not delete preset", result.message);
    });
}
} // namespace ondrel::presets
