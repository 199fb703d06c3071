/*
 * A preset box that shows the factory items it was given and, when a preset manager is set, adds a
 * "User" section built from the scanned preset folders, with load, rename, delete, save and
 * show-folder items. Each of these IDs is firstUserItemId plus an offset; the scanned list is
 * stored on the manager, so handleMenuResult maps the chosen ID back to the same entry the menu
 * showed. Choices outside that range are factory items, applied through the box's own selection.
 * Clicks leave the keyboard focus where it was, and choicePending marks a selection made but not
 * yet reported through comboBoxChanged.
 */
#include "presets/PresetComboBox.h"

#include "ui/DesktopOpener.h"
#include "presets/PresetStore.h"

#include <sys/stat.h>

namespace ondrel::presets
{
namespace
{
// At most 400 presets keep the ranges apart: load offsets run 100 to 499, rename 500 to 899,
// delete 900 to 1299, all below userRangeSize. The preset at index 2 gets base+102, base+502 and
// base+902.
constexpr int maxMenuPresets = 400;
// The disabled "No saved presets yet" item; it cannot be chosen, and offset 0 matches no action.
constexpr int noPresetsOffset = 0;
constexpr int saveOffset = 1;
constexpr int showFolderOffset = 2;
constexpr int loadOffset = 100;
constexpr int renameOffset = 500;
constexpr int deleteOffset = 900;
constexpr int userRangeSize = 1300;

// lstat, so a link to a folder does not count as one.
bool isRealDirectory (const std::string& folder)
{
    struct stat info
    {
    };
    return ::lstat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

// Takes the length from the string, so the text needs no terminating zero.
juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
} // namespace

PresetComboBox::PresetComboBox()
    : revealFolder ([] (const std::string& folder) { ostryn4::ui::openWithDesktopOpener (folder); })
{
    keepFocusOnClick();
    addListener (this);
}

void PresetComboBox::keepFocusOnClick()
{
    // Tab still reaches the box; a click leaves the focus where it was, so that arrow keys meant for a knob never
    // step through the programs. A click on the text reaches the box's label first, which would pass the focus up.
    setMouseClickGrabsKeyboardFocus (false);

    // The children include the label that shows the text; it is replaced whenever the look and
    // feel changes, which is why lookAndFeelChanged calls this again.
    for (auto* child : getChildren())
        child->setMouseClickGrabsKeyboardFocus (false);
}

void PresetComboBox::lookAndFeelChanged()
{
    // The framework's box makes a new label here.
    juce::ComboBox::lookAndFeelChanged();
    keepFocusOnClick();
}

PresetComboBox::~PresetComboBox()
{
    removeListener (this);
    beforePresetAction = nullptr;
}

bool PresetComboBox::keyPressed (const juce::KeyPress& key)
{
    const auto before = getSelectedId();
    const auto used = juce::ComboBox::keyPressed (key);
    // Stays set until comboBoxChanged reports the change; a key that leaves the selection as it
    // was does not clear a pending choice.
    choicePending = choicePending || getSelectedId() != before;
    return used;
}

void PresetComboBox::comboBoxChanged (juce::ComboBox*) { choicePending = false; }

juce::PopupMenu PresetComboBox::createUserPresetMenu()
{
    // A copy, so ticks and the user section never change the box's own items.
    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    // While a user preset is in use, a box item that shares its name is not ticked with it.
    const auto userPresetInUse = presetManager != nullptr && presetManager->currentPresetName.isNotEmpty();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.itemID != 0)
            item.isTicked = item.itemID == selectedId && ! userPresetInUse;
    }

    if (presetManager == nullptr)
        return menu;

    // Rescanned on every opening, so files added or removed outside the plugin show up.
    auto entries = scanPresetFolders (presetManager->getPresetFolders());

    if (entries.size() > (size_t) maxMenuPresets)
        entries.resize ((size_t) maxMenuPresets);

    // Replaced only here; the IDs the menu hands back index into this list.
    presetManager->menuEntries = std::move (entries);
    const auto& listed = presetManager->menuEntries;
    const int base = firstUserItemId;

    menu.addSeparator();
    menu.addSectionHeader ("User");

    if (listed.empty())
        menu.addItem (base + noPresetsOffset, "No saved presets yet", false, false);

    juce::PopupMenu renameMenu, deleteMenu;

    for (int i = 0; i < (int) listed.size(); ++i)
    {
        const auto& entry = listed[(size_t) i];
        const auto name = fromUtf8 (entry.name);
        menu.addItem (base + loadOffset + i, name, true,
                      PresetManager::matchesCurrentPreset (entry.name, presetManager->currentPresetName));
        renameMenu.addItem (base + renameOffset + i, name);
        deleteMenu.addItem (base + deleteOffset + i, name);
    }

    menu.addSeparator();
    menu.addItem (base + saveOffset, "Save preset...");
    menu.addSubMenu ("Rename preset", renameMenu, ! listed.empty());
    menu.addSubMenu ("Delete preset", deleteMenu, ! listed.empty());
    menu.addItem (base + showFolderOffset, "Show preset folder");
    return menu;
}

void PresetComboBox::showPopup()
{
    if (presetManager == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    if (! isEnabled())
        return;

    // Recorded before the menu opens, as the menu takes the focus while it is shown.
    hadFocusWhenMenuOpened = hasKeyboardFocus (false);
    auto menu = createUserPresetMenu();
    auto& boxLook = getLookAndFeel();
    menu.setLookAndFeel (&boxLook);

    juce::Label* textLabel = nullptr;

    for (auto* child : getChildren())
        if ((textLabel = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    // The look and feel places the menu by a label; if the box has none, one covering the box's
    // bounds is used.
    juce::Label standInLabel;

    if (textLabel == nullptr)
    {
        standInLabel.setBounds (getLocalBounds());
        textLabel = &standInLabel;
    }

    menu.showMenuAsync (boxLook.getOptionsForComboBoxPopupMenu (*this, *textLabel),
                        [safeThis = juce::Component::SafePointer<PresetComboBox> (this)] (int result)
                        {
        // The box can be deleted while the menu is open; the result is then dropped.
        if (safeThis != nullptr)
            safeThis->handleMenuResult (result);
    });
}

void PresetComboBox::handleMenuResult (int result)
{
    // hidePopup, beforePresetAction, dialogs and loading can run code that deletes the box, so it
    // is checked again after them.
    juce::Component::SafePointer<PresetComboBox> safeThis (this);
    hidePopup();

    const int base = firstUserItemId;
    // Result 0 means the menu was dismissed without a choice.
    const bool inUserRange = result >= base && result < base + userRangeSize;

    if (result != 0 && presetManager != nullptr && inUserRange)
    {
        // A beforePresetAction that returns false cancels the user action.
        if (! beforePresetAction || beforePresetAction())
        {
            if (safeThis != nullptr)
            {
                auto* manager = presetManager;
                const auto offset = result - base;
                const auto& entries = manager->menuEntries;
                // An index outside the list yields null, and nothing is done.
                const auto entryAt = [&entries] (int index) -> const PresetEntry*
                { return index >= 0 && index < (int) entries.size() ? &entries[(size_t) index] : nullptr; };

                if (offset == saveOffset)
                {
                    manager->showNameDialog ("Save preset", "Name this preset:", manager->currentPresetName, "Save",
                                             [manager] (const juce::String& name) { manager->saveWithName (name); });
                }
                else if (offset == showFolderOffset)
                {
                    showPresetFolder();
                }
                else if (offset >= loadOffset && offset < renameOffset)
                {
                    if (const auto* entry = entryAt (offset - loadOffset))
                        if (auto loaded = manager->loadUserPreset (*entry); loaded.code != PresetError::ok)
                            manager->showError ("Could not load preset", loaded.message);
                }
                else if (offset >= renameOffset && offset < deleteOffset)
                {
                    if (const auto* entry = entryAt (offset - renameOffset))
                        manager->showRenameDialog (*entry);
                }
                else if (offset >= deleteOffset && offset < userRangeSize)
                {
                    if (const auto* entry = entryAt (offset - deleteOffset))
                        manager->showDeleteDialog (*entry);
                }

                // Shows the loaded or saved name in the box without a change notification.
                if (safeThis != nullptr && manager->currentPresetName.isNotEmpty())
                    setText (manager->currentPresetName, juce::dontSendNotification);
            }
        }
    }
    else if (result != 0)
    {
        // A factory choice clears the user preset name, so later openings tick the factory item
        // again.
        if (presetManager != nullptr)
            presetManager->currentPresetName = {};

        // Selecting the ID that is already selected sends no change, and a user preset named like a factory
        // program selects that program's item silently; clearing first makes every choice apply its program.
        if (getSelectedId() == result)
            setSelectedId (0, juce::dontSendNotification);

        setSelectedId (result, juce::sendNotificationAsync);
        choicePending = true;
    }

    // Taking the focus back would move the keyboard focus to the box: only when the box had it before.
    if (safeThis != nullptr && hadFocusWhenMenuOpened)
        if (auto* handler = getAccessibilityHandler())
            handler->grabFocus();
}

void PresetComboBox::showPresetFolder()
{
    const auto folders = presetManager->getPresetFolders().folders;

    if (folders.empty())
        return;

    auto chosen = folders.front();

    // The first folder that exists as a real directory is shown; if none does, the first listed
    // one is created.
    for (const auto& folder : folders)
    {
        if (isRealDirectory (folder))
        {
            chosen = folder;
            break;
        }
    }

    std::error_code ignored;
    std::filesystem::create_directories (chosen, ignored);

    // Reveals only a folder that exists now; creation errors are ignored and simply skip the
    // reveal.
    if (std::filesystem::is_directory (chosen, ignored) && revealFolder)
        revealFolder (chosen);
}
} // namespace ondrel::presets
