/*
 * Tests PresetComboBox over a PresetWindowFixture that supplies a processor, a PresetManager with
 * a preset folder, and an owning component. Menus are built with createUserPresetMenu and
 * inspected through their top-level items. Menu results are fed straight to handleMenuResult, and
 * the live pop-up is driven through its accessibility handlers. The item ids fall in bands above
 * firstUserItemId: commands at base, base + 1 and base + 2; user presets from base + 100; rename
 * entries from base + 500; delete entries from base + 900. In each of the last three bands the
 * offset is the preset's index in the manager's menuEntries.
 */
#include "PresetUiSupport.h"

#include "presets/PresetComboBox.h"
#include "support/DisplayKeyboard.h"

using namespace ondrel::presets;
using namespace preset_testing;

namespace
{
// A copy of one PopupMenu item's fields; subMenu points into the menu and is valid only while that
// menu lives.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked, separator, header;
    juce::PopupMenu* subMenu;
};

std::vector<MenuItem> topLevelItems (juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;

    // false keeps the iterator at the top level, so items of the Rename and Delete submenus are
    // not listed.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        auto& i = it.getItem();
        items.push_back (
            { i.itemID, i.text, i.isEnabled, i.isTicked, i.isSeparator, i.isSectionHeader, i.subMenu.get() });
    }

    return items;
}

// Used on the rename and delete submenus to read the ids they return.
std::vector<int> idsOf (juce::PopupMenu& menu)
{
    std::vector<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        ids.push_back (it.getItem().itemID);

    return ids;
}

/** The open pop-up menu, found as assistive technology finds it. */
juce::Component* openMenu()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* handler = modal != nullptr ? modal->getAccessibilityHandler() : nullptr;
    // Null unless the modal component has the popupMenu role, so a modal dialog does not count as
    // an open menu.
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu ? modal : nullptr;
}

juce::StringArray menuTitles (juce::Component& menu)
{
    juce::StringArray titles;

    // Only children with the menuItem role count, leaving out separators and headers.
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            titles.add (handler->getTitle());

    return titles;
}

/** Chooses an item of the open menu the way a screen reader does. */
bool pressMenuItem (juce::Component& menu, const juce::String& title)
{
    // Returns the press action's result for the first child with that title, or false when no
    // child has it.
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
            return handler->getActions().invoke (juce::AccessibilityActionType::press);

    return false;
}

// Item ids 1 to 6 in this order; tests pick programs by these ids.
const juce::StringArray factoryNames { "Default",          "Vocal De-Ess",     "Bass Tightener",
                                       "Mastering Gentle", "Presence Control", "Pumpy Multi" };

/** The editor's preset box: the factory programs as items 1 to 6, a change callback that applies them. */
struct PresetComboBoxTest : PresetWindowFixture
{
    std::unique_ptr<PresetComboBox> box;
    std::vector<int> applied;
    std::vector<std::string> revealed;
    // Kept equal to the box's firstUserItemId; a test that changes one changes both.
    int base = 10000;

    void SetUp() override
    {
        PresetWindowFixture::SetUp();
        box = std::make_unique<PresetComboBox>();
        // addItemList numbers the names from 1.
        box->addItemList (factoryNames, 1);
        box->setTextWhenNothingSelected ("PRESETS");
        box->setBounds (10, 10, 200, 24);
        owner->addAndMakeVisible (*box);
        box->presetManager = manager.get();
        // Records the folder instead of opening it.
        box->revealFolder = [this] (const std::string& folderPath) { revealed.push_back (folderPath); };
        // Records each selected id, so tests can tell which results the box applied as factory
        // programs.
        box->onChange = [this] { applied.push_back (box->getSelectedId()); };
    }

    void TearDown() override
    {
        // The box goes before the fixture's owner and manager, which it refers to.
        box.reset();
        PresetWindowFixture::TearDown();
    }

    void choose (int result)
    {
        // The id a pop-up would return, with 0 for a dismissed menu. The 20 ms of message loop let
        // posted dialogs and changes take effect before the test looks.
        box->handleMenuResult (result);
        testing_support::runMessageLoopFor (20);
    }

    int userItemId (juce::PopupMenu& menu, const juce::String& name)
    {
        // Looks only from base + 100 up, so a user preset sharing a factory name such as "Default"
        // gives its user id, not id 1; -1 when absent.
        for (auto& item : topLevelItems (menu))
            if (item.text == name && item.id >= base + 100)
                return item.id;

        return -1;
    }
};
} // namespace

TEST_F (PresetComboBoxTest, WithoutPresetsTheUserSectionOffersOnlyCommands)
{
    // With no presets: 6 factory items, then a separator, the "User" header, a disabled
    // placeholder, a separator, Save, disabled Rename and Delete submenus, and Show preset folder.
    auto menu = box->createUserPresetMenu();
    const auto items = topLevelItems (menu);
    ASSERT_EQ (items.size(), 6u + 8u);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (items[(size_t) i].text, factoryNames[i]);

    EXPECT_TRUE (items[6].separator);
    EXPECT_TRUE (items[7].header && items[7].text == "User");
    EXPECT_TRUE (items[8].id == base && items[8].text == "No saved presets yet" && ! items[8].enabled);
    EXPECT_TRUE (items[9].separator);
    EXPECT_TRUE (items[10].id == base + 1 && items[10].text == "Save preset..." && items[10].enabled);
    EXPECT_TRUE (items[11].text == "Rename preset" && items[11].subMenu != nullptr && ! items[11].enabled);
    EXPECT_TRUE (items[12].text == "Delete preset" && items[12].subMenu != nullptr && ! items[12].enabled);
    EXPECT_TRUE (items[13].id == base + 2 && items[13].text == "Show preset folder");
    EXPECT_TRUE (manager->menuEntries.empty());
}

TEST_F (PresetComboBoxTest, ManyPresetsListTheFirstFourHundredByName)
{
    const auto text = serialised (makePreset ("P"));

    // Writes Preset 449 down to Preset 000, so the files are made in reverse name order and the
    // listed order must come from sorting by name.
    for (int i = 449; i >= 0; --i)
    {
        const auto name = juce::String ("Preset ") + juce::String (i).paddedLeft ('0', 3);
        auto numbered = text;
        // Replaces the six characters "name P" with the numbered name, e.g. "name Preset 007" for
        // i = 7.
        numbered.replace (numbered.find ("name P"), 6, "name " + name.toStdString());
        writeBytes (folder / (name + ".odpreset").toStdString(), reseal (numbered));
    }

    // Moves the box's bands and the test's base to 20000 together, checking that the ids follow
    // firstUserItemId.
    box->firstUserItemId = base = 20000;
    auto menu = box->createUserPresetMenu();
    // 450 files exist but only the first 400 by name are listed, Preset 000 to Preset 399.
    ASSERT_EQ (manager->menuEntries.size(), 400u);
    EXPECT_EQ (manager->menuEntries.front().name, "Preset 000");
    EXPECT_EQ (manager->menuEntries.back().name, "Preset 399");

    std::vector<int> userIds;

    for (auto& item : topLevelItems (menu))
        if (item.id >= base + 100)
            userIds.push_back (item.id);

    ASSERT_EQ (userIds.size(), 400u);
    EXPECT_EQ (userIds.front(), base + 100);
    EXPECT_EQ (userIds.back(), base + 499);

    const auto items = topLevelItems (menu);
    // Rename and Delete sit third and second from the end, before Show preset folder. With 400
    // entries their ids run from base + 500 to base + 899 and from base + 900 to base + 1299.
    const auto renameIds = idsOf (*items[items.size() - 3].subMenu);
    const auto deleteIds = idsOf (*items[items.size() - 2].subMenu);
    ASSERT_EQ (renameIds.size(), 400u);
    ASSERT_EQ (deleteIds.size(), 400u);
    EXPECT_EQ (renameIds.front(), base + 500);
    EXPECT_EQ (renameIds.back(), base + 899);
    EXPECT_EQ (deleteIds.front(), base + 900);
    EXPECT_EQ (deleteIds.back(), base + 1299);
}

TEST_F (PresetComboBoxTest, ChoosingAUserPresetThroughTheMenuAppliesAndTicksIt)
{
    auto& mix = *processor.apvts.getParameter ("mix");
    mix.setValueNotifyingHost (0.3f);
    // Read back after setting, so the later comparison uses the value as the parameter stores it.
    const auto savedMix = mix.getValue();
    ASSERT_EQ (manager->savePreset ("Warm Glue", false).code, 0);
    mix.setValueNotifyingHost (0.9f);
    // Selects factory item 3 silently, so the text that follows comes from the user preset.
    box->setSelectedId (3, juce::dontSendNotification);

    box->showPopup();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    auto* menu = openMenu();
    EXPECT_TRUE (menuTitles (*menu).contains ("Warm Glue"));
    // The press goes through the real pop-up, so the box's own menu callback is exercised, not
    // only handleMenuResult.
    ASSERT_TRUE (pressMenuItem (*menu, "Warm Glue"));
    // The mix returning to its saved value shows the preset was applied.
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return openMenu() == nullptr && mix.getValue() == savedMix; }));

    EXPECT_EQ (box->getText(), "Warm Glue");
    EXPECT_EQ (manager->currentPresetName, "Warm Glue");
    // Loading a user preset changes the box's text without calling onChange.
    EXPECT_TRUE (applied.empty());

    auto next = box->createUserPresetMenu();

    for (auto& item : topLevelItems (next))
        if (item.id != 0)
        {
            EXPECT_EQ (item.ticked, item.text == "Warm Glue") << item.text;
        }

    // A factory program afterwards is applied, shown, and unticks the user preset.
    choose (4);
    // A factory program goes through onChange and clears the manager's current preset name.
    EXPECT_EQ (applied, std::vector<int> { 4 });
    EXPECT_EQ (box->getText(), "Mastering Gentle");
    EXPECT_EQ (manager->currentPresetName, "");

    next = box->createUserPresetMenu();

    for (auto& item : topLevelItems (next))
        if (item.id != 0)
        {
            EXPECT_EQ (item.ticked, item.id == 4) << item.text;
        }
}

TEST_F (PresetComboBoxTest, ChoosingASavedNameLoadsTheFileThatWasSaved)
{
    auto& mix = *processor.apvts.getParameter ("mix");
    auto older = makePreset ("Shared");
    // The older preset stores plain mix 2.0 under the name "Shared", so loading it would give a
    // different mix.
    older.params = { { "mix", mix.convertTo0to1 (2.0f) } };

    // A duplicate of an older "Shared" made before or after the save, under names that a folder may list before or
    // after the preset's own file.
    for (const std::string copyName : { "Shared copy", "Copy of Shared", "Shared (2)", "SHARED" })
    {
        for (const bool copyFirst : { true, false })
        {
            SCOPED_TRACE (copyName + (copyFirst ? ", made first" : ", made later"));
            fs::remove_all (folder);
            // The copy's file name differs, but its contents carry the name "Shared", so two files
            // claim that name.
            const auto copyPath = folder / (copyName + ".odpreset");

            if (copyFirst)
                writeBytes (copyPath, serialised (older));

            // 1.25 is the value saved under "Shared"; the 0.5 set afterwards is what the load must
            // undo.
            mix.setValueNotifyingHost (mix.convertTo0to1 (1.25f));
            ASSERT_EQ (manager->savePreset ("Shared", true).code, 0);

            if (! copyFirst)
                writeBytes (copyPath, serialised (older));

            mix.setValueNotifyingHost (mix.convertTo0to1 (0.5f));
            auto menu = box->createUserPresetMenu();
            // The two files share one name, so the menu lists a single entry.
            EXPECT_EQ (manager->menuEntries.size(), 1u);

            choose (userItemId (menu, "Shared"));
            // Loading must restore 1.25 from the saved file, never 2.0 from the copy, whatever the
            // copy's name or creation order.
            EXPECT_FLOAT_EQ (mix.convertFrom0to1 (mix.getValue()), 1.25f);
            EXPECT_EQ (box->getText(), "Shared");
        }
    }
}

TEST_F (PresetComboBoxTest, FactoryProgramsApplyEveryTimeEvenAfterAUserPresetOfTheSameName)
{
    // A user preset with the same name as factory item 1.
    ASSERT_EQ (manager->savePreset ("Default", false).code, 0);
    auto menu = box->createUserPresetMenu();
    const auto userDefault = userItemId (menu, "Default");
    ASSERT_GT (userDefault, 0);

    choose (1);
    choose (userDefault);
    EXPECT_EQ (box->getText(), "Default");
    EXPECT_EQ (box->getSelectedId(), 1) << "the framework selects the factory item with that text, silently";

    choose (1);
    choose (2);
    choose (2);
    // Traced: choose (1) adds 1, the user preset adds nothing, then 1, 2 and 2 are added, so a
    // repeated or unchanged factory selection still fires onChange.
    EXPECT_EQ (applied, (std::vector<int> { 1, 1, 2, 2 }));
}

TEST_F (PresetComboBoxTest, RefusedActionsDoNothing)
{
    ASSERT_EQ (manager->savePreset ("Warm Glue", false).code, 0);
    box->setSelectedId (2, juce::dontSendNotification);
    manager->currentPresetName = {};
    int asked = 0;
    // Asked before each action; returning false cancels it.
    box->beforePresetAction = [&asked]
    {
        ++asked;
        return false;
    };

    auto menu = box->createUserPresetMenu();
    const auto& mix = *processor.apvts.getParameter ("mix");
    const auto mixBefore = mix.getValue();

    // Save, show folder, load "Warm Glue", then rename and delete entry 0, which is "Warm Glue",
    // the only entry.
    for (const int result : { base + 1, base + 2, userItemId (menu, "Warm Glue"), base + 500, base + 900 })
        choose (result);

    // Each of the five results asks exactly once.
    EXPECT_EQ (asked, 5);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (revealed.empty());
    EXPECT_EQ (mix.getValue(), mixBefore);
    // Item 2's text remains, so no load took place.
    EXPECT_EQ (box->getText(), "Vocal De-Ess");

    // Dismissing the menu asks nothing and changes nothing.
    choose (0);
    EXPECT_EQ (asked, 5);
    // Nothing was applied as a factory program either.
    EXPECT_TRUE (applied.empty());
}

TEST_F (PresetComboBoxTest, UserCommandsOpenTheirDialogs)
{
    ASSERT_EQ (manager->savePreset ("Warm Glue", false).code, 0);
    // A file the loader reports as damaged is still listed, giving two entries, "Broken" at index
    // 0 and "Warm Glue" at index 1.
    writeBytes (folder / "Broken.odpreset", "ONDREL-PRESET 1\nproduct Qfn2\nname Broken\nparams x\n");
    auto menu = box->createUserPresetMenu();
    ASSERT_EQ (manager->menuEntries.size(), 2u);

    choose (base + 1);
    auto* window = waitForDialog ("Save preset");
    ASSERT_NE (window, nullptr);
    // The save dialog offers the current preset's name, set by the save above.
    EXPECT_EQ (window->getTextEditorContents ("name"), "Warm Glue");
    ASSERT_TRUE (press (window, juce::KeyPress::escapeKey));

    choose (userItemId (menu, "Broken"));
    window = waitForDialog ("Could not load preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "The preset file is damaged.");
    ASSERT_TRUE (press (window, juce::KeyPress::returnKey));

    // Rename index 1 is "Warm Glue"; delete index 0, at base + 900, is "Broken".
    choose (base + 500 + 1);
    window = waitForDialog ("Rename preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTextEditorContents ("name"), "Warm Glue");
    ASSERT_TRUE (press (window, juce::KeyPress::escapeKey));

    choose (base + 900);
    window = waitForDialog ("Delete preset?");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "Delete \"Broken\"? This cannot be undone.");
    ASSERT_TRUE (press (window, juce::KeyPress::escapeKey));

    // Numbers beyond the list do nothing.
    choose (base + 100 + 5);
    // base + 105 is past the two user entries and base + 1299 is past the two delete entries, so
    // neither opens a dialog.
    choose (base + 1299);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetComboBoxTest, NameDialogsTakeTheKeyboardAsTheyOpen)
{
    ASSERT_EQ (manager->savePreset ("Warm Glue", false).code, 0);

    // The menu's "Save preset..." and its rename item for "Warm Glue"; typing replaces the name offered.
    struct Case
    {
        const char* title;
        bool rename;
        juce::String typed;
        std::vector<std::string> files;
    };
    const Case cases[] {
        { "Save preset", false, "Bright Air 2", { "Bright Air 2.odpreset", "Warm Glue.odpreset" } },
        { "Rename preset", true, "Dark", { "Bright Air 2.odpreset", "Dark.odpreset" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto menu = box->createUserPresetMenu();
        const auto& entries = manager->menuEntries;
        const auto warmGlue =
            std::find_if (entries.begin(), entries.end(), [] (auto& e) { return e.name == "Warm Glue"; });
        // The rename id comes from the index of "Warm Glue" in menuEntries, because the ids follow
        // the manager's entry order.
        choose (c.rename ? base + 500 + (int) (warmGlue - entries.begin()) : base + 1);

        auto* window = waitForDialog (c.title);
        ASSERT_NE (window, nullptr);
        // The SafePointer becomes null when the window is deleted, which waitUntilClosed relies on
        // after Return.
        juce::Component::SafePointer<juce::Component> safe (window);

        // The display gives the new window its input focus; from then on every key goes there.
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&safe] { return safe != nullptr && safe->getPeer() != nullptr && safe->getPeer()->isFocused(); }));

        // Keys go through the display to whatever has focus; the wait above makes that the dialog.
        ASSERT_TRUE (testing_support::typeOnDisplay (c.typed.toStdString()));
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] {
            return window->getTextEditorContents ("name") == c.typed;
        })) << window->getTextEditorContents ("name");

        ASSERT_TRUE (testing_support::pressKeyOnDisplay ("Return"));
        ASSERT_TRUE (waitUntilClosed (safe));
        // Save adds a file beside Warm Glue; the rename then turns Warm Glue into Dark, and Bright
        // Air 2 from the first case stays.
        EXPECT_EQ (folderListing (folder), c.files);
    }
}

TEST_F (PresetComboBoxTest, ShowPresetFolderCreatesAndOpensIt)
{
    // The folder does not exist yet, so showing it has to create it first.
    ASSERT_FALSE (fs::exists (folder));
    choose (base + 2);
    EXPECT_TRUE (fs::is_directory (folder));
    EXPECT_EQ (revealed, std::vector<std::string> { folder.native() });

    // The first folder that exists wins; with none, nothing is opened.
    auto config = processor.makePresetManagerConfig();
    const auto missing = folder.parent_path() / "missing";
    // The missing folder is listed first.
    config.presetFolders = { missing.native(), folder.native() };
    PresetManager twoFolders (std::move (config), owner.get());
    box->presetManager = &twoFolders;
    choose (base + 2);
    EXPECT_EQ (revealed.back(), folder.native());
    // The missing folder is passed over and not created.
    EXPECT_FALSE (fs::exists (missing));

    auto noFolders = processor.makePresetManagerConfig();
    // With productName ".." nothing is revealed, so revealed stays at two entries.
    noFolders.productName = "..";
    PresetManager nowhere (std::move (noFolders), owner.get());
    box->presetManager = &nowhere;
    choose (base + 2);
    EXPECT_EQ (revealed.size(), 2u);
    // Points the box back at the fixture's manager before the local managers are destroyed.
    box->presetManager = manager.get();
}

TEST_F (PresetComboBoxTest, DisabledOrManagerlessBoxes)
{
    box->setEnabled (false);
    box->showPopup();
    testing_support::runMessageLoopFor (50);
    // A disabled box opens no pop-up.
    EXPECT_EQ (openMenu(), nullptr);

    box->setEnabled (true);
    // Without a manager the pop-up lists only the factory items, and choosing one still applies it
    // through onChange.
    box->presetManager = nullptr;
    box->showPopup();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    EXPECT_EQ (menuTitles (*openMenu()), factoryNames);
    ASSERT_TRUE (pressMenuItem (*openMenu(), "Bass Tightener"));
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return ! applied.empty(); }));
    EXPECT_EQ (applied, std::vector<int> { 3 });
}

TEST_F (PresetComboBoxTest, DeletingTheBoxWhileItsMenuIsOpen)
{
    box->showPopup();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }));
    auto* menu = openMenu();
    // The box is destroyed while its pop-up is still modal, so the menu's later result has no box
    // to act on.
    box.reset();
    ASSERT_TRUE (pressMenuItem (*menu, "Save preset..."));
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() == nullptr; }));
    testing_support::runMessageLoopFor (20);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no dialog from a box that is gone";
}
