#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace ondrel::presets
{
/** The preset box: a combo box of the factory programs whose menu adds the user's presets and the commands to save,
    rename, delete and find them. Without a manager it is a plain combo box. */
class PresetComboBox : public juce::ComboBox, private juce::ComboBox::Listener
{
public:
    PresetComboBox();
    ~PresetComboBox() override;

    void showPopup() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;

    /** True from a choice of an item (in the menu or by key) until the box has sent its change notification for it:
        the selection shown then is the choice, not yet what its owner made of it. */
    bool hasChoicePending() const noexcept { return choicePending; }

    /** The pop-up menu as it would be shown now: the box's items, then the user section. Lists the presets afresh
        and stores them as the manager's menu entries. */
    juce::PopupMenu createUserPresetMenu();

    /** Acts on the item the menu returned (0 when it was dismissed). */
    void handleMenuResult (int result);

    /** Called before any command of the user section; false cancels it. */
    std::function<bool()> beforePresetAction;

    /** Not owned; null makes this a plain combo box. */
    PresetManager* presetManager = nullptr;

    /** Base of the user section's item IDs; the box's own items must lie outside base to base + 1299. */
    int firstUserItemId = 10000;

    /** Opens a folder for the user; replaceable so that tests start nothing. */
    std::function<void (const std::string& folder)> revealFolder;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    /** A click on the box or on its text leaves the keyboard focus where it was. */
    void keepFocusOnClick();
    void showPresetFolder();

    bool choicePending = false;
    /** Whether the box had the keyboard focus when its menu opened; only then does it take it back afterwards. */
    bool hadFocusWhenMenuOpened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};
} // namespace ondrel::presets
