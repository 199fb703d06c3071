// Pictures of the toolkit's controls (value boxes in their states, feel sliders, the shortcut sheet and the options
// menu), written to <build>/gallery/ for people to look at, at twice the logical size.

#include "support/TestHelpers.h"
#include "ui/ControlsTestSupport.h"

#include "ui/FeelSlider.h"
#include "ui/NumberText.h"
#include "ui/ParameterValueEntry.h"
#include "ui/ShortcutSheet.h"
#include "ui/UiOptions.h"
#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"

#include <gtest/gtest.h>

#include "GallerySheet.h"

namespace glass = ostryn4::glass;
namespace ui = ostryn4::ui;

namespace
{
// The five states each row of value boxes shows, in the order that the row captions list them.
enum class BoxState
{
    idle,
    focused,
    editing,
    refused,
    disabled
};

/** Brings one value box into a state and paints it into the picture. Focus needs a real window; an idle or
    disabled box is painted on its own, since a window would hand it the focus. */
void paintBox (GallerySheet& picture, ui::ParameterValueEntry& box, BoxState state, juce::Rectangle<int> where)
{
    // Idle and disabled need no window; setEnabled gets true for idle and false for disabled.
    if (state == BoxState::idle || state == BoxState::disabled)
    {
        box.setBounds (0, 0, where.getWidth(), where.getHeight());
        box.setEnabled (state == BoxState::idle);
        picture.paintComponent (box, where.getX(), where.getY());
        return;
    }

    // The other three states are shown through ShownComponent, since focus needs a real window;
    // the picture still places the box at the position in where.
    controls_testing::ShownComponent shown (box, { 10, 10, where.getWidth(), where.getHeight() });

    if (state == BoxState::focused)
    {
        box.grabKeyboardFocus();
    }
    else
    {
        // Editing and refused both open the text editor with typed text: a number for editing,
        // letters for refused. Only refused commits it, so its picture shows the box after that
        // text was committed.
        box.showEditor();
        box.getTextEditor().setText (state == BoxState::editing ? "-12.5" : "abc", false);

        if (state == BoxState::refused)
            box.commitText();
    }

    // Lets the message loop run for 30 ms so the focus and editor changes above take effect before
    // the box is painted.
    testing_support::runMessageLoopFor (30);
    picture.paintComponent (box, where.getX(), where.getY());
}

// Gives each state's caption under its box; the empty string is returned only for a value outside
// the five states.
const char* nameOf (BoxState state)
{
    switch (state)
    {
        case BoxState::idle:
            return "idle";
        case BoxState::focused:
            return "focused";
        case BoxState::editing:
            return "editing";
        case BoxState::refused:
            return "refused text";
        case BoxState::disabled:
            return "disabled";
    }

    return "";
}

// Rows for the sheet: the controls section first, then two sections, each named by setting
// list.section before its rows are added. Rows with an empty key array and an empty callback are
// text only.
std::vector<ui::ShortcutRow> editorRows()
{
    ui::ShortcutList list;
    list.addControlsSection();

    list.section = "QUILLFEN";
    list.addShortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), "Undo", [] {});
    const juce::KeyPress redoZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress redoY ('y', juce::ModifierKeys::commandModifier, 0);
    // Redo has two key presses, and its label joins both key texts with " or ".
    list.addRow (ui::makeKeyPressArray ({ redoZ, redoY }), ui::makeKeyText (redoZ) + " or " + ui::makeKeyText (redoY),
                 "Redo", [] {});
    // fromUTF8 reads the escaped bytes as UTF-8 text rather than in the compiler's narrow
    // encoding.
    list.addRow ({}, "1 to 6", juce::String::fromUTF8 ("Show that band \xe2\x80\x94 the control bar retargets"), {});
    list.addShortcut (juce::KeyPress ('s'), "Solo the shown band", [] {});
    list.addShortcut (juce::KeyPress ('m'), "Mute the shown band", [] {});
    list.addShortcut (juce::KeyPress ('b'), "Bypass the shown band (its ON chip)", [] {});
    list.addShortcut (juce::KeyPress ('a'), "Toggle the A / B slot", [] {});
    list.addRow ({}, "?", "Open this shortcut sheet", {});

    list.section = "SPECTRUM DISPLAY";
    list.addRow ({}, "Drag a crossover", "Move the band split, anchored; SHIFT = fine", {});
    list.addRow ({}, "Wheel over a crossover", "Step a semitone; SHIFT = 10 cents", {});
    list.addRow ({}, "Drag a threshold", "Snaps to whole dB; SHIFT = fine, detents off", {});
    list.addRow ({}, "Wheel over a threshold", "Step 1.0 dB; SHIFT = 0.1 dB", {});
    list.addRow ({}, "Double-click / Enter split", "Type exact Hz or kHz; constrained by adjacent splits", {});
    list.addRow ({}, "Double-click a threshold", "Reset it to the default", {});
    list.addRow ({}, "Click a band", "Select it; the S / M badges toggle solo and mute", {});
    return list.rows;
}

/** Something behind the sheet, so the dimming shows. */
class Backdrop : public juce::Component
{
public:
    // Fills the window colour, then a glass panel inset 12 pixels and a label, so the dimming has
    // contrast to show.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (glass::windowBackground);
        glass::GlassStyle style;
        glass::paintGlassPanel (g, getLocalBounds().toFloat().reduced (12.0f), glass::accent, style, 1.0f);
        g.setColour (glass::textSecondary);
        g.setFont (juce::Font (14.0f));
        g.drawText ("editor underneath", getLocalBounds().reduced (24), juce::Justification::topLeft);
    }
};
} // namespace

TEST (ControlsGallery, ValueEntries)
{
    glass::GlassLookAndFeel lookAndFeel;
    controls_testing::TestProcessor processor;
    // Each of the first two rows paints all five states, left to right.
    const BoxState states[] = { BoxState::idle, BoxState::focused, BoxState::editing, BoxState::refused,
                                BoxState::disabled };

    // 820 by 330 logical pixels, written at twice that size.
    GallerySheet picture (820, 330);

    picture.caption ("panel with caption: idle, focused, editing, refused text, disabled", 20, 8, 600);
    picture.caption ("no panel, no caption (a knob's readout): the same states", 20, 98, 600);
    picture.caption ("scale 1.5 with a band accent; a box too small for its margins", 20, 188, 600);

    int x = 20;

    // A fresh box per state, so nothing from one state carries into the next; x steps 158, a
    // 140-wide box and an 18-pixel gap, so the fifth box spans 652 to 792.
    for (const auto state : states)
    {
        ui::ParameterValueEntry box (*processor.gain, "Threshold", {}, nullptr);
        box.setLookAndFeel (&lookAndFeel);
        paintBox (picture, box, state, { x, 30, 140, 48 });
        picture.caption (nameOf (state), (float) x, 80, 140);
        box.setLookAndFeel (nullptr);
        x += 158;
    }

    x = 20;

    for (const auto state : states)
    {
        ui::ParameterValueEntry box (*processor.gain, "Threshold", {}, nullptr);
        box.setLookAndFeel (&lookAndFeel);
        // The second row turns off the panel and caption and centres the text; resized() is called
        // so the box lays out again with these settings before painting.
        box.drawPanel = false;
        box.showCaption = false;
        box.justification = juce::Justification::centred;
        box.resized();
        // Boxes 110 by 30; x keeps the first row's 158 step, so each sits under the box in the
        // same state.
        paintBox (picture, box, state, { x, 120, 110, 30 });
        picture.caption (nameOf (state), (float) x, 154, 110);
        box.setLookAndFeel (nullptr);
        x += 158;
    }

    {
        // The third row: the frequency parameter with its own colours, applied to the editor by
        // applyEditorColours after they are set, drawn at scale 1.5. The converters show a whole
        // number of Hz, 1234.6 as "1235 Hz", and parse typed text with "Hz" as its unit.
        ui::ParameterValueEntry box (*processor.freq, "Crossover 2", {}, nullptr);
        box.setLookAndFeel (&lookAndFeel);
        box.backgroundColour = glass::base;
        box.textColour = glass::textPrimary;
        box.accentColour = juce::Colour (0xFF43A6E0);
        box.applyEditorColours();
        box.setScale (1.5f);
        box.setTextConverters ([] (float v) { return juce::String (juce::roundToInt (v)) + " Hz"; },
                               [] (const juce::String& t) { return ui::parseEnteredNumber (t, "Hz"); });
        paintBox (picture, box, BoxState::focused, { 20, 210, 276, 78 });
        box.setLookAndFeel (nullptr);
    }

    {
        // A 14 by 10 box, smaller than its own margins, in the refused state and without the glass
        // look.
        ui::ParameterValueEntry box (*processor.gain, "Threshold", {}, nullptr);
        paintBox (picture, box, BoxState::refused, { 330, 210, 14, 10 });
    }

    picture.write ("controls-value-entries");
}

TEST (ControlsGallery, FeelSliders)
{
    glass::GlassLookAndFeel lookAndFeel;
    controls_testing::TestProcessor processor;

    GallerySheet picture (560, 200);
    picture.caption ("feel sliders in the glass look: rotary at 0, 0.5, 1, disabled; linear", 20, 8, 520);

    // The fourth value, 0.7, belongs to the disabled slider, as setEnabled is false only for index
    // 3.
    const double values[] = { 0.0, 0.5, 1.0, 0.7 };
    int x = 20;

    // Four 100-pixel rotary sliders, each stepping x by 110.
    for (size_t i = 0; i < std::size (values); ++i)
    {
        ui::FeelSlider slider;
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (values[i]);
        slider.setEnabled (i != 3);
        slider.setBounds (0, 0, 100, 100);
        picture.paintComponent (slider, x, 30);
        slider.setLookAndFeel (nullptr);
        x += 110;
    }

    // A linear slider below the rotary ones, at 0.35 of its range.
    ui::FeelSlider linear;
    linear.setLookAndFeel (&lookAndFeel);
    linear.setSliderStyle (juce::Slider::LinearHorizontal);
    linear.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    linear.setRange (0.0, 1.0);
    linear.setValue (0.35);
    linear.setBounds (0, 0, 300, 24);
    picture.paintComponent (linear, 20, 150);
    linear.setLookAndFeel (nullptr);

    picture.write ("controls-feel-sliders");
}

TEST (ControlsGallery, ShortcutSheet)
{
    // A wide and a narrow size, each written under its own file name.
    const struct
    {
        const char* name;
        int width, height;
    } sizes[] = { { "controls-shortcut-sheet-wide", 900, 760 }, { "controls-shortcut-sheet-narrow", 360, 440 } };

    for (const auto& size : sizes)
    {
        // A Backdrop stands in for the editor, so the sheet dims something when it becomes visible
        // over it.
        Backdrop editor;
        editor.setSize (size.width, size.height);

        ui::ShortcutSheet sheet ("Keyboard shortcuts", "The plugin's shortcut and gesture guide");
        // The sheet is added hidden, sized to fill the editor and given its rows, and only then
        // made visible.
        editor.addChildComponent (sheet);
        sheet.setBounds (0, 0, size.width, size.height);
        sheet.setRows (editorRows());
        sheet.setVisible (true);

        GallerySheet picture (size.width, size.height);
        // Painting the editor paints the sheet with it, since it is a child of the editor.
        picture.paintComponent (editor, 0, 0);
        picture.write (size.name);
    }
}

// Shows the options menu as opened from a button in the host's top right corner, then photographs
// the host.
TEST (ControlsGallery, OptionsMenu)
{
    glass::GlassLookAndFeel lookAndFeel;
    testing_support::ScopedTempFolder folder;
    // The settings file lives in the test's temporary folder, with checkForUpdates set to false.
    auto settings = std::make_shared<ui::detail::SharedSettingsFile> (folder.get().getChildFile ("OndrelUI.settings"));
    settings->setValue ("checkForUpdates", false);

    juce::Component host;
    host.setBounds (0, 0, 420, 300);
    host.setLookAndFeel (&lookAndFeel);

    juce::TextButton optionsButton ("...");
    host.addAndMakeVisible (optionsButton);
    optionsButton.setBounds (360, 16, 40, 24);

    ui::UiOptions options (&host, 700, settings);
    options.setTooltipsEnabled (true);

    // Menus close at once when the program is not in front, so the host is a window of its own.
    host.addToDesktop (0);
    host.setVisible (true);
    testing_support::bringProgramToFront (host);

    // The menu: one enabled and ticked item, a separator, the options section and the shortcuts
    // item, in the glass look.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem ("Low Latency (suppress input OS)", true, true, [] {});
    menu.addSeparator();
    options.addOptionsSection (menu);
    options.addShortcutsItem (menu, [] {});

    // The menu opens asynchronously, at least 250 pixels wide and placed against the options
    // button; 100 ms of the message loop lets it appear.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (&host)
                            .withTargetComponent (&optionsButton)
                            .withMinimumWidth (250));
    testing_support::runMessageLoopFor (100);

    GallerySheet picture (420, 300);
    picture.paintComponent (host, 0, 0);
    picture.write ("controls-options-menu");

    // Teardown: dismiss the menu and let it close, turn off tooltips, then take the host off the
    // desktop and detach the look before the locals are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    testing_support::runMessageLoopFor (50);
    options.setTooltipsEnabled (false);
    host.removeFromDesktop();
    host.setLookAndFeel (nullptr);
}
