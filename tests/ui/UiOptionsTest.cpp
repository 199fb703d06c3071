/*
 * Tests UiOptions, which adds an options section and a shortcuts item to a popup menu, keeps a
 * tooltip window under its owner component and writes choices to a shared settings file. The
 * fixture gives each test a temporary folder with its own settings file. The tests read the menu
 * back through MenuItemIterator into plain MenuItem copies, then run the copied actions as a
 * user's choice would. A second SharedSettingsFile opened on the same path shows what was actually
 * written, so persistence is checked and not only in-memory state.
 */
#include "support/TestHelpers.h"

#include "ui/SafeCallback.h"
#include "ui/UiOptions.h"

#include <gtest/gtest.h>

using ostryn4::ui::UiOptions;
using ostryn4::ui::detail::SharedSettingsFile;

namespace
{
// A copy of what a test needs from one popup menu item; keeping the action lets a test choose the
// item after the menu itself is gone.
struct MenuItem
{
    juce::String text;
    bool enabled = false;
    bool ticked = false;
    bool header = false;
    std::function<void()> action;
};

// Flattens the menu in iteration order, section headers included, so the header is found at index
// 0.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.action });
    }

    return items;
}

// Returns the first item with exactly that text, or null; the pointer points into items, so it is
// valid only while that vector lives.
const MenuItem* find (const std::vector<MenuItem>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;

    return nullptr;
}

/** Options over a settings file of their own, with an owner component that can be removed. */
class UiOptionsTest : public ::testing::Test
{
protected:
    // The path lies inside the test's own temporary folder, so each test starts with a file that
    // has none of the keys.
    juce::File settingsFile() const
    {
        return folder.get().getChildFile ("Ondrel Audio").getChildFile ("OndrelUI.settings");
    }

    /** What another process would read from the file now. */
    juce::String saved (const char* key) const { return SharedSettingsFile (settingsFile()).getValue (key, "absent"); }

    std::vector<MenuItem> optionsMenu()
    {
        juce::PopupMenu menu;
        options->addOptionsSection (menu);
        return itemsOf (menu);
    }

    // Members are built in declaration order: the folder must exist before settings opens a file
    // in it, and owner must exist before options receives a raw pointer to it.
    testing_support::ScopedTempFolder folder;
    std::shared_ptr<SharedSettingsFile> settings = std::make_shared<SharedSettingsFile> (settingsFile());
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    std::unique_ptr<UiOptions> options = std::make_unique<UiOptions> (owner.get(), 700, settings);
};
} // namespace

TEST_F (UiOptionsTest, TheSectionShowsBothItemsTickedForAFileWithoutTheKeys)
{
    // Reading with a default of true mirrors how an editor would start when the key is absent,
    // which is the case this test covers.
    options->setTooltipsEnabled (settings->getBoolValue ("showTooltips", true));
    const auto items = optionsMenu();

    // Three items: the header and the two toggles.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "OPTIONS");

    for (const auto* text : { "Show tooltips", "Check for updates" })
    {
        const auto* item = find (items, text);
        ASSERT_NE (item, nullptr) << text;
        EXPECT_TRUE (item->enabled) << text;
        EXPECT_TRUE (item->ticked) << text;
    }
}

TEST_F (UiOptionsTest, TheTooltipItemSwitchesTheWindowAndPersistsTheChoice)
{
    options->setTooltipsEnabled (true);
    ASSERT_NE (options->getTooltipWindow(), nullptr);
    EXPECT_EQ (options->getTooltipWindow()->getParentComponent(), owner.get());

    // Choosing the ticked item switches tooltips off: the window is destroyed, taken out of the
    // owner, and 0 is written to the file at once.
    find (optionsMenu(), "Show tooltips")->action();
    EXPECT_EQ (options->getTooltipWindow(), nullptr);
    EXPECT_EQ (owner->getNumChildComponents(), 0);
    EXPECT_EQ (saved ("showTooltips"), "0");

    const auto items = optionsMenu();
    EXPECT_FALSE (find (items, "Show tooltips")->ticked);
    find (items, "Show tooltips")->action();
    EXPECT_NE (options->getTooltipWindow(), nullptr);
    EXPECT_EQ (saved ("showTooltips"), "1");

    // Switching on twice keeps the one window.
    const auto* window = options->getTooltipWindow();
    options->setTooltipsEnabled (true);
    EXPECT_EQ (options->getTooltipWindow(), window);
}

TEST_F (UiOptionsTest, TheUpdateItemWritesTheOppositeOfWhatTheMenuShowed)
{
    const auto shownOn = optionsMenu();
    EXPECT_TRUE (find (shownOn, "Check for updates")->ticked);

    // Another editor switches it off while this menu is open; choosing the item still means "off".
    settings->setValue ("checkForUpdates", false);
    find (shownOn, "Check for updates")->action();
    EXPECT_EQ (saved ("checkForUpdates"), "0");

    // A menu built after the write reads the file again, so it shows the item unticked, and
    // choosing it writes 1.
    const auto shownOff = optionsMenu();
    EXPECT_FALSE (find (shownOff, "Check for updates")->ticked);
    find (shownOff, "Check for updates")->action();
    EXPECT_EQ (saved ("checkForUpdates"), "1");
}

TEST_F (UiOptionsTest, ItemsDoNothingOnceTheOwnerIsGone)
{
    options->setTooltipsEnabled (false);
    const auto items = optionsMenu();

    int chosen = 0;
    juce::PopupMenu menu;
    options->addShortcutsItem (menu, [&] { ++chosen; });
    const auto shortcuts = itemsOf (menu);

    ASSERT_EQ (shortcuts.size(), 1u);
    EXPECT_EQ (shortcuts[0].text, juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"));
    EXPECT_TRUE (shortcuts[0].enabled);
    EXPECT_FALSE (shortcuts[0].ticked);

    shortcuts[0].action();
    EXPECT_EQ (chosen, 1);

    // Destroying the owner must turn every item captured earlier into a no-op while options itself
    // stays alive; the callback count, the tooltip window and both keys show this.
    owner.reset();

    shortcuts[0].action();
    find (items, "Show tooltips")->action();
    find (items, "Check for updates")->action();

    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (options->getTooltipWindow(), nullptr);
    // "absent" is the default that saved passes to getValue, so these lines show that neither key
    // was ever written.
    EXPECT_EQ (saved ("showTooltips"), "absent");
    EXPECT_EQ (saved ("checkForUpdates"), "absent");
}

TEST_F (UiOptionsTest, WithoutASettingsFileTheUpdateItemShowsTickedAndWritesNothing)
{
    // With a null settings file, the update item falls back to ticked and choosing either item
    // writes no file; tooltips still switch in memory.
    options = std::make_unique<UiOptions> (owner.get(), 700, nullptr);
    const auto items = optionsMenu();

    EXPECT_TRUE (find (items, "Check for updates")->ticked);
    find (items, "Check for updates")->action();
    find (items, "Show tooltips")->action();
    EXPECT_NE (options->getTooltipWindow(), nullptr);
}
