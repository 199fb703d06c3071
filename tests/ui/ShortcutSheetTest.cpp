/*
 * Tests the keyboard-shortcut guide. makeKeyText turns a key press into text such as "CTRL SHIFT
 * Z", and ShortcutList builds rows under whichever section is current. splitKeyText separates key
 * caps from plain words. ShortcutSheet measures its content, places its card, viewport and key
 * column inside fixed clamps, and closes on Escape or an outside click. The layout expectations
 * are literal pixel values, so they pin the sizes used inside ShortcutSheet.
 */
#include "ControlsTestSupport.h"

#include "ui/ShortcutSheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostryn4::ui;

namespace
{
// Builds rows with identical content, grouped by section in order; for example, {{"A", 2}} gives
// two rows in section "A".
std::vector<ShortcutRow> rowsIn (std::initializer_list<std::pair<const char*, int>> sections)
{
    std::vector<ShortcutRow> rows;

    for (const auto& [section, count] : sections)
        for (int i = 0; i < count; ++i)
            rows.push_back ({ "CTRL Z", "Undo", section, {}, {} });

    return rows;
}

int contentHeightOf (const std::vector<ShortcutRow>& rows)
{
    // Measures a bare list component, without a sheet or any size.
    ShortcutSheet::ListComponent list;
    list.rows = rows;
    return list.getContentHeight();
}
} // namespace

TEST (ShortcutKeyText, WritesModifiersOnceThenTheKeyName)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    const auto ctrl = M (M::ctrlModifier);
    const auto ctrlShift = M (M::ctrlModifier | M::shiftModifier);

    const struct
    {
        K key;
        const char* expected;
    } cases[] = {
        { K ('z', ctrl, 0), "CTRL Z" },
        { K ('z', ctrlShift, 0), "CTRL SHIFT Z" },
        { K ('y', M (M::ctrlModifier | M::altModifier), 0), "CTRL ALT Y" },
        // The command modifier by its name here: Ctrl, the key that works.
        { K ('z', M (M::commandModifier), 0), "CTRL Z" },
        { K ('z', M (M::commandModifier | M::shiftModifier), 0), "CTRL SHIFT Z" },
        { K ('y', M (M::commandModifier | M::ctrlModifier), 0), "CTRL Y" },
        { K ('s'), "S" },
        { K ('/', M (M::shiftModifier), '?'), "SHIFT ?" },
        { K (K::escapeKey), "ESC" },
        { K (K::returnKey), "ENTER" },
        { K (K::spaceKey), "SPACE" },
        { K (K::tabKey), "TAB" },
        { K (K::backspaceKey), "DELETE" },
        { K (K::deleteKey), "DELETE" },
        { K (K::leftKey, M (M::shiftModifier), 0), "SHIFT LEFT" },
        { K (K::downKey), "DOWN" },
        // Keys without a character are named by the framework, without their modifiers a second time.
        { K (K::F1Key), "F1" },
        { K (K::F5Key, ctrlShift, 0), "CTRL SHIFT F5" },
        { K (K::homeKey, M (M::altModifier), 0), "ALT HOME" },
    };

    // A failure message shows the framework's own description of the key.
    for (const auto& c : cases)
        EXPECT_EQ (makeKeyText (c.key), c.expected) << c.key.getTextDescription();
}

TEST (ShortcutList, RowsTakeTheCurrentSectionAndShortcutsTheirKeyText)
{
    ShortcutList list;
    // Adds seven fixed rows under "CONTROLS", with no keys and no action.
    list.addControlsSection();

    int undone = 0;
    // The section must be set before the rows are added, because each row takes the section
    // current at the time it is added.
    list.section = "QUILLFEN";
    list.addShortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), "Undo", [&] { ++undone; });
    list.addRow (makeKeyPressArray (
                     { juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0),
                       juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0) }),
                 "CTRL SHIFT Z or CTRL Y", "Redo", {});

    // Seven control rows, one shortcut and one plain row make 9.
    ASSERT_EQ (list.rows.size(), 9u);

    const char* controls[][2] = { { "Drag", "Adjust" },
                                  { "SHIFT + drag", "Fine adjust, 10x finer" },
                                  { "Wheel", "Step on the parameter grid" },
                                  { "SHIFT + wheel", "Fine steps" },
                                  { "Double-click", "Reset to default; value box: type an exact value" },
                                  { "CTRL + click", "Reset to default" },
                                  { "ARROWS", "Nudge one grid step; SHIFT = fine" } };

    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (list.rows[i].keyText, controls[i][0]);
        EXPECT_EQ (list.rows[i].description, controls[i][1]);
        EXPECT_EQ (list.rows[i].section, "CONTROLS");
        EXPECT_TRUE (list.rows[i].keys.isEmpty());
        EXPECT_FALSE (list.rows[i].action);
    }

    EXPECT_EQ (list.rows[7].keyText, "CTRL Z");
    EXPECT_EQ (list.rows[7].section, "QUILLFEN");
    ASSERT_EQ (list.rows[7].keys.size(), 1);
    // Calling the stored action runs the lambda given to addShortcut.
    list.rows[7].action();
    EXPECT_EQ (undone, 1);

    // addRow keeps both key presses, while the text shown is the text passed in.
    ASSERT_EQ (list.rows[8].keys.size(), 2);
    EXPECT_EQ (list.rows[8].keys[1], juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
}

TEST (ShortcutSheet, KeyTextsSplitIntoKeyCapsAndPlainWords)
{
    const struct
    {
        const char* text;
        std::vector<std::pair<juce::String, bool>> tokens;
    } cases[] = {
        { "CTRL SHIFT Z", { { "CTRL", true }, { "SHIFT", true }, { "Z", true } } },
        { "SHIFT + wheel", { { "SHIFT", true }, { "+", false }, { "wheel", false } } },
        { "Double-click", { { "Double-click", false } } },
        { "Double-click / Enter split",
          { { "Double-click", false }, { "/", false }, { "Enter", false }, { "split", false } } },
        { "TAB / ARROWS", { { "TAB", true }, { "/", false }, { "ARROWS", true } } },
        { "1 to 6", { { "1", true }, { "to", false }, { "6", true } } },
        { "?", { { "?", true } } },
        { "", {} },
    };

    // All-caps words, digits and "?" are key caps. "+", "/" and mixed-case words such as "Enter"
    // are plain, and an empty text gives no tokens.
    for (const auto& c : cases)
    {
        std::vector<std::pair<juce::String, bool>> tokens;

        for (const auto& t : ShortcutSheet::splitKeyText (c.text))
            tokens.emplace_back (t.text, t.keyCap);

        EXPECT_EQ (tokens, c.tokens) << c.text;
    }
}

TEST (ShortcutSheet, ContentHeightCountsHeadersRowsAndTheEnd)
{
    const struct
    {
        const char* name;
        std::vector<ShortcutRow> rows;
        int expected;
    } cases[] = {
        { "two sections of seven", rowsIn ({ { "CONTROLS", 7 }, { "SPECTRUM DISPLAY", 7 } }), 412 },
        { "no rows", {}, 4 },
        { "one row", rowsIn ({ { "CONTROLS", 1 } }), 53 },
        // Rows without a section come first without a header; the header after them has its gap.
        { "unsectioned rows first", rowsIn ({ { "", 2 }, { "A", 1 } }), 50 + 34 + 25 + 4 },
        { "a section that returns", rowsIn ({ { "A", 1 }, { "B", 1 }, { "A", 1 } }), 24 + 25 + 34 + 25 + 34 + 25 + 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (contentHeightOf (c.rows), c.expected) << c.name;
}

TEST (ShortcutSheet, LaysTheCardOutWithinItsClamps)
{
    const auto longList = rowsIn ({ { "CONTROLS", 7 }, { "SPECTRUM DISPLAY", 7 } }); // 412 high

    const struct
    {
        const char* name;
        int width, height;
        std::vector<ShortcutRow> rows;
        juce::Rectangle<int> panel;
    } cases[] = {
        { "narrow: the card keeps 280", 300, 800, longList, { 10, 158, 280, 484 } },
        { "wide: the card stops at 620", 1000, 800, longList, { 190, 158, 620, 484 } },
        { "middle: 60 px less than the sheet", 500, 800, longList, { 30, 158, 440, 484 } },
        { "short list: only as high as its content", 800, 600, rowsIn ({ { "CONTROLS", 1 } }), { 90, 237, 620, 125 } },
        { "empty list: at least 97", 800, 600, {}, { 90, 251, 620, 97 } },
        { "long list: 80 % of the height", 800, 400, longList, { 90, 40, 620, 320 } },
    };

    for (const auto& c : cases)
    {
        ShortcutSheet sheet ("Keyboard shortcuts", "The plugin's shortcut and gesture guide");
        sheet.setRows (c.rows);
        sheet.setSize (c.width, c.height);

        EXPECT_EQ (sheet.getPanelBounds(), c.panel) << c.name;

        // The viewport sits 22 in from each side and 40 from the top, with 32 left below. The list
        // inside it is 10 narrower but at least 50 wide, and exactly as tall as its content.
        const auto viewWidth = c.panel.getWidth() - 44;
        EXPECT_EQ (sheet.getViewport().getBounds(),
                   juce::Rectangle<int> (c.panel.getX() + 22, c.panel.getY() + 40, viewWidth, c.panel.getHeight() - 72))
            << c.name;
        EXPECT_EQ (sheet.getList().getWidth(), std::max (50, viewWidth - 10)) << c.name;
        EXPECT_EQ (sheet.getList().getHeight(), sheet.getList().getContentHeight()) << c.name;
    }
}

TEST (ShortcutSheet, KeyColumnFitsTheWidestKeyTextWithinItsClamps)
{
    const auto widthOf = [] (const juce::String& keyText)
    {
        float w = 0.0f;
        for (const auto& t : ShortcutSheet::splitKeyText (keyText))
            w += ShortcutSheet::getTokenWidth (t) + 4.0f;
        return w;
    };

    const auto medium = juce::String ("CTRL SHIFT ALT DELETE ENTER");
    // Keeping the medium text strictly between the clamps makes that case test the rounding rather
    // than a clamp.
    ASSERT_GT (widthOf (medium), 110.0f);
    ASSERT_LT (widthOf (medium), 240.0f);

    const struct
    {
        const char* name;
        juce::String keyText;
        int expected;
    } cases[] = {
        { "no rows", {}, 110 },
        { "short texts take the minimum", "Z", 110 },
        { "a medium text is rounded up", medium, (int) std::ceil (widthOf (medium)) },
        { "an overlong text is clamped", "CTRL SHIFT ALT DELETE ENTER ESCAPE SPACE TAB LEFT RIGHT", 240 },
    };

    for (const auto& c : cases)
    {
        ShortcutSheet sheet ({}, {});
        std::vector<ShortcutRow> rows;

        if (c.keyText.isNotEmpty())
            rows.push_back ({ c.keyText, "Something", "SECTION", {}, {} });

        // The size is set before the rows here, the opposite order to the layout test, and the
        // width must come out the same.
        sheet.setSize (800, 600);
        sheet.setRows (rows);
        EXPECT_EQ (sheet.getList().keyColumnWidth, c.expected) << c.name;
    }
}

TEST (ShortcutSheet, EscapeAloneOrAClickOutsideTheCardCloses)
{
    juce::Component parent;
    parent.setSize (800, 600);

    ShortcutSheet sheet ("Keyboard shortcuts", "The plugin's shortcut and gesture guide");
    parent.addChildComponent (sheet);
    sheet.setRows (rowsIn ({ { "CONTROLS", 3 } }));
    // parentSizeChanged makes the sheet fill its parent.
    sheet.parentSizeChanged();
    ASSERT_EQ (sheet.getBounds(), parent.getLocalBounds());

    int dismissed = 0;
    sheet.onDismiss = [&] { ++dismissed; };

    controls_testing::ShownComponent shown (parent, { 0, 0, 800, 600 }, 800, 600);

    const auto shiftEscape = juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    // The card is centred in 800 × 600 and starts at x 90, so (20, 20) lies outside it, while 60,
    // 12 in from its corner lies on it.
    const auto onTheCard = sheet.getPanelBounds().getTopLeft().toFloat() + juce::Point<float> (60.0f, 12.0f);
    const auto outside = juce::Point<float> (20.0f, 20.0f);

    enum Action
    {
        key,
        click,
        dismiss
    };

    const struct
    {
        const char* name;
        Action action;
        juce::KeyPress keyPress;
        juce::Point<float> at;
        bool closes;
    } cases[] = {
        { "Shift+Escape", key, shiftEscape, {}, false },
        { "another key", key, juce::KeyPress ('?'), {}, false },
        { "a click on the card", click, {}, onTheCard, false },
        { "Escape", key, juce::KeyPress (juce::KeyPress::escapeKey), {}, true },
        { "a click outside the card", click, {}, outside, true },
        { "dismiss", dismiss, {}, {}, true },
    };

    // Each case shows the sheet again and resets the counter. A case that closes must hide the
    // sheet and call onDismiss exactly once.
    for (const auto& c : cases)
    {
        sheet.setVisible (true);
        dismissed = 0;

        // keyPressed reports the key as used only when it closes the sheet, so only a plain Escape
        // returns true.
        if (c.action == key)
            EXPECT_EQ (sheet.keyPressed (c.keyPress), c.closes) << c.name;
        else if (c.action == click)
            shown.click (c.at);
        else
            sheet.dismiss();

        EXPECT_EQ (sheet.isVisible(), ! c.closes) << c.name;
        EXPECT_EQ (dismissed, c.closes ? 1 : 0) << c.name;
    }

    EXPECT_EQ (sheet.getTitle(), "Keyboard shortcuts");
    EXPECT_EQ (sheet.getDescription(), "The plugin's shortcut and gesture guide");
    // The sheet asks for keyboard focus, which it needs in order to receive Escape.
    EXPECT_TRUE (sheet.getWantsKeyboardFocus());
}
