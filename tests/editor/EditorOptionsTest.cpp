// The options menu behind "...", the low-latency switch in it, the shortcut rows and the shortcut sheet.

#include "EditorTestSupport.h"

using namespace editor_testing;

namespace
{
// Keeps, for each menu item, the fields the tests check, including a copy of its action, so an
// item can still be invoked after its menu and its editor are gone.
struct Item
{
    juce::String text;
    bool separator, header, enabled, ticked;
    std::function<void()> action;
};

// Walks the menu's items in order, with separators and section headers included as items of their
// own; submenus are not entered, because the iterator is not asked to search recursively.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.text, i.isSeparator, i.isSectionHeader, i.isEnabled, i.isTicked, i.action });
    }

    return items;
}

// Reads the tree's raw value, so the result is the plain value, for example 0 or 1 for
// "lowLatency", not the host's normalised one.
float getPlain (QuillfenAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** The popup menu window in front, once it is showing. */
juce::Component* waitForMenuWindow()
{
    // Waits up to 2000 ms for a modal component to appear, and returns nullptr if none shows in
    // time.
    testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                          2000);
    return juce::Component::getCurrentlyModalComponent();
}
} // namespace

// The shortcut list is checked row by row: rows 0 to 6 are in CONTROLS, rows 7 to 14 in QUILLFEN,
// and rows 15 to 22 in SPECTRUM DISPLAY.
TEST (EditorOptions, ShortcutRowsInTheirSections)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    const auto& rows = Access::shortcutList (*editor).rows;
    // 7 + 8 + 8 = 23; this is an ASSERT so the loops below never index past the end of rows.
    ASSERT_EQ (rows.size(), 7u + 8u + 8u);

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (rows[i].section, "CONTROLS");

    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // keys holds the exact presses a row answers to, and acts says whether the row carries an
    // action; rows such as "1 to 6" and "?" are description only, with no keys and no action.
    struct Case
    {
        const char* keyText;
        const char* description;
        std::vector<juce::KeyPress> keys;
        bool acts;
    };
    const Case quillfen[] {
        { "CTRL Z", "Undo", { juce::KeyPress ('z', juce::ModifierKeys (ctrl), 0) }, true },
        { "CTRL SHIFT Z or CTRL Y",
          "Redo",
          { juce::KeyPress ('z', juce::ModifierKeys (ctrl | juce::ModifierKeys::shiftModifier), 0),
            juce::KeyPress ('y', juce::ModifierKeys (ctrl), 0) },
          true },
        { "1 to 6", "Show that band \xe2\x80\x94 the control bar retargets", {}, false },
        { "S", "Solo the shown band", { juce::KeyPress ('s', 0, 0) }, true },
        { "M", "Mute the shown band", { juce::KeyPress ('m', 0, 0) }, true },
        { "B", "Bypass the shown band (its ON chip)", { juce::KeyPress ('b', 0, 0) }, true },
        { "A", "Toggle the A / B slot", { juce::KeyPress ('a', 0, 0) }, true },
        { "?", "Open this shortcut sheet", {}, false },
    };

    for (size_t i = 0; i < std::size (quillfen); ++i)
    {
        const auto& row = rows[7 + i];
        const auto& c = quillfen[i];
        EXPECT_EQ (row.section, "QUILLFEN");
        EXPECT_EQ (row.keyText, c.keyText);
        EXPECT_EQ (row.description, juce::String::fromUTF8 (c.description));
        EXPECT_EQ ((bool) row.action, c.acts) << c.keyText;
        // This is an ASSERT so the inner loop below never reads past row.keys when the counts
        // differ.
        ASSERT_EQ ((size_t) row.keys.size(), c.keys.size()) << c.keyText;

        // The exact key presses: lower-case codes, no text character, exactly these modifiers.
        for (size_t k = 0; k < c.keys.size(); ++k)
        {
            EXPECT_EQ (row.keys[(int) k].getKeyCode(), c.keys[k].getKeyCode()) << c.keyText;
            EXPECT_EQ (row.keys[(int) k].getTextCharacter(), 0) << c.keyText;
            EXPECT_EQ (row.keys[(int) k].getModifiers(), c.keys[k].getModifiers()) << c.keyText;
        }
    }

    // Display rows describe mouse and focus gestures only, so each must have no keys and no
    // action.
    const char* display[][2] {
        { "Drag a crossover", "Move the band split, anchored; SHIFT = fine" },
        { "Wheel over a crossover", "Step a semitone; SHIFT = 10 cents" },
        { "TAB / ARROWS", "Display focused: choose a split, then move it; SHIFT = fine" },
        { "Drag a threshold", "Snaps to whole dB; SHIFT = fine, detents off" },
        { "Wheel over a threshold", "Step 1.0 dB; SHIFT = 0.1 dB" },
        { "Double-click / Enter split", "Type exact Hz or kHz; constrained by adjacent splits" },
        { "Double-click a threshold", "Reset it to the default" },
        { "Click a band", "Select it; the S / M badges toggle solo and mute" },
    };

    for (size_t i = 0; i < std::size (display); ++i)
    {
        // The offset is 15 = 7 CONTROLS rows + 8 QUILLFEN rows.
        const auto& row = rows[15 + i];
        EXPECT_EQ (row.section, "SPECTRUM DISPLAY");
        EXPECT_EQ (row.keyText, display[i][0]);
        EXPECT_EQ (row.description, display[i][1]);
        EXPECT_TRUE (row.keys.isEmpty());
        EXPECT_FALSE ((bool) row.action);
    }
}

TEST (EditorOptions, MenuItemsAndTheLowLatencySwitch)
{
    QuillfenAudioProcessor processor;
    auto& lowLatency = *processor.apvts.getParameter ("lowLatency");
    HostLog log (lowLatency);
    // Setting harmInMode first matters: it has to be in place before lowLatency is turned on.
    processor.apvts.getParameter ("harmInMode")->setValueNotifyingHost (1.0f); // audible, so OS can be on
    // Turning low latency on here means the menu's first item starts ticked and the OS selector
    // starts disabled.
    lowLatency.setValueNotifyingHost (1.0f);
    // Clearing the log drops the set-up changes, so the counts below only see what the menu action
    // does.
    log.clear();

    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto* os = Access::harmOsSelector (e);
    // The intro is finished and the band status refreshed, so the selector's state already follows
    // lowLatency before the menu is built.
    Access::finishIntro (e);
    Access::updateBandStatus (e);
    ASSERT_FALSE (os->isEnabled());

    const auto menu = Access::buildOptionsMenu (e);
    const auto items = itemsOf (menu);
    // An ASSERT, so the comparison loop never reads past expected's six entries.
    ASSERT_EQ (items.size(), 6u);

    struct Expected
    {
        const char* text;
        bool separator, header, ticked;
    };
    const Expected expected[] { { "Low Latency (suppress input OS)", false, false, true },
                                { "", true, false, false },
                                { "OPTIONS", false, true, false },
                                { "Show tooltips", false, false, true },
                                { "Check for updates", false, false, true },
                                { "Keyboard shortcuts\xe2\x80\xa6", false, false, false } };

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, juce::String::fromUTF8 (expected[i].text)) << i;
        EXPECT_EQ (items[i].separator, expected[i].separator) << i;
        EXPECT_EQ (items[i].header, expected[i].header) << i;
        EXPECT_EQ (items[i].ticked, expected[i].ticked) << i;
    }

    // Low latency off: one gesture, one "Low latency" step, and the OS selector is usable at once.
    items[0].action();
    EXPECT_FLOAT_EQ (getPlain (processor, "lowLatency"), 0.0f);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.count (HostLog::end), 1);
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Low latency");
    EXPECT_TRUE (os->isEnabled());
    EXPECT_NEAR (os->getAlpha(), 1.0f, 0.005f);
    EXPECT_EQ (Access::harmonicsNote (e), "AUDIBLE PRE-SAT  /  OUT EXCITER AUTO-MATCHED");

    // A freshly built menu shows the new value: the item is no longer ticked.
    EXPECT_FALSE (itemsOf (Access::buildOptionsMenu (e))[0].ticked);

    // The action's change was recorded as an undo step, and undoing it brings the value back to 1.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (getPlain (processor, "lowLatency"), 1.0f);
}

// The items are copied out of a menu whose editor is then destroyed; calling their actions
// afterwards must change neither the parameter, the undo history nor the settings.
TEST (EditorOptions, ItemsChosenAfterTheEditorWentDoNothing)
{
    QuillfenAudioProcessor processor;
    auto settings = ostryn4::ui::detail::SharedSettingsFile::instance();
    // Both settings start true, so any toggle run by a stale action would show up as false below.
    settings->setValue ("showTooltips", true);
    settings->setValue ("checkForUpdates", true);

    std::vector<Item> items;
    {
        EditorUnderTest editor (processor);
        items = itemsOf (Access::buildOptionsMenu (*editor));
    }

    // Separators and the header carry no action, so only real items are called.
    for (auto& item : items)
        if (item.action)
            item.action();

    EXPECT_FLOAT_EQ (getPlain (processor, "lowLatency"), 0.0f);
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_TRUE (settings->getBoolValue ("showTooltips", false));
    EXPECT_TRUE (settings->getBoolValue ("checkForUpdates", false));
}

TEST (EditorOptions, TheShortcutsItemOpensTheSheetAtTheEditorsSize)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;

    // Builds a fresh menu each time and invokes its last item, "Keyboard shortcuts…".
    const auto open = [&e]
    {
        const auto items = itemsOf (Access::buildOptionsMenu (e));
        items.back().action();
    };

    open();
    auto* sheet = Access::shortcutSheet (e);
    ASSERT_NE (sheet, nullptr);
    EXPECT_TRUE (sheet->isVisible());
    // The sheet covers the whole editor.
    EXPECT_EQ (sheet->getBounds(), e.getLocalBounds());
    EXPECT_EQ (sheet->getList().rows.size(), Access::shortcutList (e).rows.size());
    // In front of every child but those always on top (the tooltip window, the corner resizer).
    for (int i = e.getIndexOfChildComponent (sheet) + 1; i < e.getNumChildComponents(); ++i)
        EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop()) << e.getChildComponent (i)->getName();

    EXPECT_TRUE (sheet->hasKeyboardFocus (true));

    sheet->dismiss();
    // The editor is resized while the sheet is hidden; reopening must reuse the same sheet and fit
    // it to the new size.
    editor->setSize (924, 660);
    open();
    EXPECT_EQ (Access::shortcutSheet (e), sheet) << "made once";
    EXPECT_TRUE (sheet->isVisible());
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> (0, 0, 924, 660));
    sheet->dismiss();
}

TEST (EditorOptions, TheMenuOpensAtTheOptionsButton)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    // The header button at index 6 is the one whose click opens the menu in this test.
    auto* button = Access::headerButtons (*editor)[6];

    editor.window().click (editor.centreOf (*button));
    auto* menu = waitForMenuWindow();
    ASSERT_NE (menu, nullptr);

    const auto menuArea = menu->getScreenBounds();
    const auto buttonArea = button->getScreenBounds();
    EXPECT_GE (menuArea.getWidth(), 250);
    // The menu may open below or above the button; either edge is allowed a 2 px tolerance.
    EXPECT_TRUE (menuArea.getY() >= buttonArea.getBottom() - 2 || menuArea.getBottom() <= buttonArea.getY() + 2)
        << menuArea.toString() << " against the button at " << buttonArea.toString();
    EXPECT_LT (std::abs (menuArea.getX() - buttonArea.getX()), 260) << menuArea.toString();

    // Closes the menu and waits until no modal component remains, so nothing is left open
    // afterwards.
    juce::PopupMenu::dismissAllActiveMenus();
    testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
}
