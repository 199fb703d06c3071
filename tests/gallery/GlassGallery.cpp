// Pictures of every glass element, written to <build>/gallery/ for people to look at. Sheets are drawn at twice the
// logical size, as on a high-density display, so that sprites and hairlines show their detail.

#include "support/TestHelpers.h"
#include "support/TestWindow.h"
#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/FlatMeter.h"
#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"
#include "ui/glass/GlassSurfaces.h"
#include "ui/glass/GlassTooltip.h"
#include "ui/glass/SegmentSelector.h"

#include <gtest/gtest.h>

#include "GallerySheet.h"

#include "editor/BandColours.h"

namespace glass = ostryn4::glass;

namespace
{
// The editor's band accent colours are indexed 0 to 5 throughout this file, so the list must hold
// at least six entries.
const auto& bandColours = qfnui::bandAccentColours;
} // namespace

// No assertions are made: the test only needs every paint call and the final write to run, and the
// picture is for a person to judge.
TEST (GlassGallery, PillsAndButtons)
{
    GallerySheet sheet (620, 330);
    auto& g = sheet.graphics();

    sheet.caption ("pill: idle, pressed, corner limit 4, tall, accent pairs", 20, 8, 500);
    // The fifth argument is the corner limit named in the caption, and the last flag selects the
    // pressed look. Of the first four pills, only the second passes true and only the third passes
    // a limit of 4.
    glass::paintGlassPill (g, { 20, 30, 90, 24 }, glass::accent, glass::accentLight, 100, false);
    glass::paintGlassPill (g, { 130, 30, 90, 24 }, glass::accent, glass::accentLight, 100, true);
    glass::paintGlassPill (g, { 240, 30, 90, 24 }, glass::accent, glass::accentLight, 4, false);
    glass::paintGlassPill (g, { 350, 26, 120, 34 }, glass::accent, glass::accentLight, 100, false);

    // One pill per band colour, each at x = 20 + i * 95. The last, at i = 5, starts at 495 and
    // ends at 575, inside the 620 wide sheet. The light half of each pair is the band colour
    // brightened by 0.35.
    for (int i = 0; i < 6; ++i)
        glass::paintGlassPill (g, { 20.0f + (float) i * 95.0f, 76, 80, 20 }, bandColours[(size_t) i],
                               bandColours[(size_t) i].brighter (0.35f), 100, false);

    sheet.caption ("button: idle, highlighted, pressed, corner limit 4", 20, 110, 500);
    // After the corner limit come two flags. Matched against the caption, true, false is the
    // highlighted button and false, true the pressed one.
    glass::paintGlassButton (g, { 20, 130, 90, 24 }, 100, false, false);
    glass::paintGlassButton (g, { 130, 130, 90, 24 }, 100, true, false);
    glass::paintGlassButton (g, { 240, 130, 90, 24 }, 100, false, true);
    glass::paintGlassButton (g, { 350, 130, 90, 24 }, 4, false, false);

    sheet.caption ("text buttons in the look: idle, highlighted, pressed, toggled, toggled+pressed, disabled", 20, 170,
                   600);
    // The look is declared before the parent and the buttons, so it outlives everything that
    // points at it.
    glass::GlassLookAndFeel lookAndFeel;
    // Each button is added here only while it is drawn and is removed before it is destroyed, so
    // the parent never keeps a dangling child.
    juce::Component parent;
    parent.setBounds (0, 0, 620, 330);

    struct ButtonCase
    {
        const char* text;
        bool toggled, highlighted, down, enabled;
    };

    // There are seven cases, one more than the caption names: a toggled button that is also
    // disabled. With a pitch of 84 the last starts at 20 + 6 * 84 = 524 and ends at 600, inside
    // the sheet.
    const ButtonCase cases[] = { { "A", false, false, false, true },      { "COPY", false, true, false, true },
                                 { "UNDO", false, false, true, true },    { "LINK ALL", true, false, false, true },
                                 { "LINK ALL", true, false, true, true }, { "REDO", false, false, false, false },
                                 { "B", true, false, false, false } };

    float x = 20.0f;

    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        parent.addAndMakeVisible (button);
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 76, 28);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        // Graphics::setOrigin moves the origin relative to the current one. Without this saved
        // state the offsets would add up from button to button.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (juce::Point<float> (x, 192.0f).toInt());
        // The background colour argument is a default juce::Colour. Highlight and press come from
        // the case, not from mouse state, so no pointer is needed.
        lookAndFeel.drawButtonBackground (g, button, {}, c.highlighted, c.down);
        lookAndFeel.drawButtonText (g, button, c.highlighted, c.down);
        // The look is detached before the button leaves the parent and goes out of scope at the
        // end of the iteration.
        button.setLookAndFeel (nullptr);
        parent.removeChildComponent (&button);
        // The step is the 76 pixel button width plus an 8 pixel gap.
        x += 84.0f;
    }

    sheet.caption ("small sizes: pill 0 high (nothing), 6 x 6, 12 x 8; button 10 x 6", 20, 240, 500);
    // These calls only need to run without failing. The zero-high pill is expected to draw
    // nothing, and the others test how the painters cope with rectangles smaller than their
    // corners.
    glass::paintGlassPill (g, { 20, 262, 60, 0 }, glass::accent, glass::accentLight, 100, false);
    glass::paintGlassPill (g, { 100, 262, 6, 6 }, glass::accent, glass::accentLight, 100, false);
    glass::paintGlassPill (g, { 130, 262, 12, 8 }, glass::accent, glass::accentLight, 100, false);
    glass::paintGlassButton (g, { 170, 262, 10, 6 }, 100, false, false);

    sheet.write ("glass-pills-buttons");
}

TEST (GlassGallery, Panels)
{
    // A 3 by 3 grid of 240 by 160 tiles on a 260 by 190 pitch gives a sheet of 820 by 600.
    GallerySheet sheet (3 * 260 + 40, 3 * 190 + 30);
    auto& g = sheet.graphics();

    // One cache is reused for all nine tiles. Each render replaces currentImage before it is
    // drawn, so nothing from the previous tile survives.
    glass::GlassPanelCache cache;
    cache.bounds = { 0, 0, 240, 160 };
    cache.fillColour = glass::windowBackground;
    cache.opaque = true;

    // There are eight tints for the eight initialised tiles: the accent, the six band colours,
    // then the accent again.
    const juce::Colour tints[] = { glass::accent,  bandColours[0], bandColours[1], bandColours[2],
                                   bandColours[3], bandColours[4], bandColours[5], glass::accent };

    for (int i = 0; i < 9; ++i)
    {
        // The column is i % 3 and the row is i / 3. For example, i = 4 lands at (280, 210).
        const auto x = 20 + (i % 3) * 260;
        const auto y = 20 + (i / 3) * 190;

        // The last tile shows a cache before any tint: fill, vignette and grain only.
        cache.initialised = i < 8;
        // For the ninth tile tints has no entry, so the accent is passed only to fill the
        // argument.
        cache.render (cache.currentImage, i < 8 ? tints[i] : glass::accent);
        g.drawImageAt (cache.currentImage, x, y);

        // Only the first tile gets a rule drawn over its full bounds.
        if (i == 0)
            glass::paintGlassRule (g, juce::Rectangle<int> (x, y, 240, 160).toFloat(), 0.0f, 0.07f);

        // The caption sits 2 pixels under the 160 high tile. Passing false to toDisplayString
        // leaves the alpha out of the hex text.
        sheet.caption (i < 8 ? "tint #" + tints[i].toDisplayString (false) : juce::String ("not initialised"),
                       (float) x, (float) y + 162.0f);
    }

    sheet.write ("glass-panels");
}

TEST (GlassGallery, Knobs)
{
    glass::GlassLookAndFeel lookAndFeel;
    // Rows vary the size and columns vary the value. The value 0.003 sits just above zero and
    // shows how the drawing handles a tiny arc.
    const int sizes[] = { 40, 60, 80, 100, 140 };
    const double values[] = { 0.0, 0.003, 0.25, 0.5, 1.0 };

    // This gives 770 by 1020: five 160 high rows after a 20 pixel margin, plus 200 for the extra
    // row of knobs and sprites.
    GallerySheet sheet (20 + 5 * 150, 20 + 5 * 160 + 200);

    for (int row = 0; row < 5; ++row)
    {
        for (int column = 0; column < 5; ++column)
        {
            // Each cell gets a fresh slider, and its look is detached again before it goes out of
            // scope at the end of the iteration.
            juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob.setLookAndFeel (&lookAndFeel);
            knob.setRange (0.0, 1.0);
            knob.setValue (values[column], juce::dontSendNotification);
            knob.setBounds (0, 0, sizes[row], sizes[row]);
            sheet.paintComponent (knob, 20 + column * 150, 20 + row * 160);
            // The caption goes 4 pixels under the knob: row top + 20 + size + 4.
            sheet.caption (juce::String (sizes[row]) + " px, " + juce::String (values[column]),
                           20.0f + (float) column * 150.0f, 24.0f + (float) row * 160.0f + (float) sizes[row]);
            knob.setLookAndFeel (nullptr);
        }
    }

    // A knob with its value label, a disabled one, and one in a band accent.
    const auto y = 20 + 5 * 160;
    juce::Slider labelled (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    labelled.setLookAndFeel (&lookAndFeel);
    labelled.setRange (-60.0, 0.0, 0.1);
    labelled.setValue (-18.0, juce::dontSendNotification);
    labelled.setTextValueSuffix (" dB");
    // A 100 by 130 bounds leaves room for the 20 high text box below the dial.
    labelled.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);
    labelled.setBounds (0, 0, 100, 130);
    sheet.paintComponent (labelled, 20, y);

    // This knob is disabled only through its parent. Its own enabled flag stays set while
    // isEnabled reports false, which shows the inherited disabled state.
    juce::Component disabledParent;
    disabledParent.setBounds (0, 0, 200, 200);
    juce::Slider disabled (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    disabledParent.addAndMakeVisible (disabled);
    disabled.setLookAndFeel (&lookAndFeel);
    disabled.setRange (0.0, 100.0, 1.0);
    disabled.setValue (70.0, juce::dontSendNotification);
    disabled.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);
    disabled.setBounds (0, 0, 100, 130);
    disabledParent.setEnabled (false);
    sheet.paintComponent (disabled, 170, y);
    sheet.caption ("disabled", 170, (float) y + 132.0f);

    // setAccent changes the shared look. It runs after the labelled and disabled knobs are
    // painted, so only what is drawn later can pick up the band colour.
    lookAndFeel.setAccent (bandColours[4], bandColours[4].brighter (0.35f));
    juce::Slider tinted (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    tinted.setLookAndFeel (&lookAndFeel);
    tinted.setRange (0.0, 1.0);
    tinted.setValue (0.66, juce::dontSendNotification);
    tinted.setBounds (0, 0, 100, 100);
    sheet.paintComponent (tinted, 320, y);
    sheet.caption ("band accent", 320, (float) y + 102.0f);

    // All three sliders drop the look before they go out of scope. The look was declared first, so
    // it is destroyed last.
    tinted.setLookAndFeel (nullptr);
    disabled.setLookAndFeel (nullptr);
    labelled.setLookAndFeel (nullptr);

    // The sprites themselves, at one and two physical pixels per logical pixel.
    auto& g = sheet.graphics();
    float x = 470.0f;

    for (const auto size : { 12, 26, 52 })
    {
        // Each sprite is asked for at 2 physical pixels per logical pixel and drawn at half its
        // pixel size. It covers its logical size and, on a sheet drawn at twice scale, shows every
        // pixel. x then moves on by that drawn width plus 10.
        const auto& sprite = lookAndFeel.getKnobSprite (size, 2.0f);
        g.drawImage (sprite, juce::Rectangle<float> (x, (float) y, (float) sprite.getWidth() / 2.0f,
                                                     (float) sprite.getHeight() / 2.0f));
        x += (float) sprite.getWidth() / 2.0f + 10.0f;
    }

    sheet.caption ("sprites 12, 26, 52", 470, (float) y + 90.0f);
    sheet.write ("glass-knobs");
}

TEST (GlassGallery, LinearSliders)
{
    glass::GlassLookAndFeel lookAndFeel;
    // The sheet is 520 by 240: three horizontal sliders and one thin one on the left, three
    // vertical sliders on the right.
    GallerySheet sheet (520, 240);

    const double values[] = { 0.0, 0.3, 1.0 };

    // The three horizontal sliders sit at y = 20, 60 and 100. Each caption starts at x = 230, just
    // right of its 200 wide slider.
    for (int i = 0; i < 3; ++i)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setValue (values[i], juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 24);
        sheet.paintComponent (slider, 20, 20 + i * 40);
        sheet.caption ("200 x 24 at " + juce::String (values[i]), 230, 25.0f + (float) i * 40.0f);
        slider.setLookAndFeel (nullptr);
    }

    juce::Slider thin (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    thin.setLookAndFeel (&lookAndFeel);
    thin.setRange (0.0, 1.0);
    thin.setValue (0.6, juce::dontSendNotification);
    thin.setBounds (0, 0, 200, 14);
    sheet.paintComponent (thin, 20, 140);
    sheet.caption ("200 x 14 (thumb 12)", 230, 140);
    thin.setLookAndFeel (nullptr);

    // The vertical sliders sit at x = 380, 420 and 460. Each is 160 high and ends at y = 180, so
    // the shared caption at 185 sits under them.
    for (int i = 0; i < 3; ++i)
    {
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setValue (values[i], juce::dontSendNotification);
        slider.setBounds (0, 0, 24, 160);
        sheet.paintComponent (slider, 380 + i * 40, 20);
        slider.setLookAndFeel (nullptr);
    }

    sheet.caption ("24 x 160", 380, 185);
    sheet.write ("glass-linear-sliders");
}

TEST (GlassGallery, SegmentSelectors)
{
    // Each host owns a choice parameter with the listed choices. Selectors built on the same host
    // share that parameter, so os and untitled, and detect and focused, show the same choice.
    glass_testing::ChoiceParameterHost modeHost ({ "Detector Only", "Audible" }, 1);
    glass_testing::ChoiceParameterHost osHost ({ "Off", "2x", "4x" }, 2);
    glass_testing::ChoiceParameterHost detectHost ({ "RMS", "Peak" }, 0);

    testing_support::TestWindow window;
    window.setBounds (0, 0, 560, 310);

    // The arguments are the parameter, the segment labels, a flag, and the caption text. Only the
    // two 60 by 100 selectors pass true, and the caption calls them vertical. untitled passes an
    // empty caption.
    glass::SegmentSelector mode (modeHost.getChoice(), { "DET ONLY", "AUDIBLE" }, false, "MODE");
    glass::SegmentSelector os (osHost.getChoice(), { "OFF", "2X", "4X" }, false, "OS");
    glass::SegmentSelector untitled (osHost.getChoice(), { "OFF", "2X", "4X" }, false, {});
    glass::SegmentSelector detect (detectHost.getChoice(), { "RMS", "PEAK" }, true, "DETECT");
    glass::SegmentSelector focused (detectHost.getChoice(), { "DOWN", "UP" }, true, "MODE");
    // Only this selector gets the band accent, so the focus ring is drawn in a colour other than
    // the default.
    focused.accent = bandColours[3];
    focused.accentLight = bandColours[3].brighter (0.35f);

    for (auto* c : std::initializer_list<juce::Component*> { &mode, &os, &untitled, &detect, &focused })
        window.addAndMakeVisible (c);

    mode.setBounds (20, 20, 180, 40);
    os.setBounds (220, 20, 140, 40);
    untitled.setBounds (20, 90, 180, 26);
    detect.setBounds (400, 20, 60, 100);
    focused.setBounds (480, 20, 60, 100);

    // The focus ring needs a real window with keyboard focus.
    window.addToDesktop (0);
    window.setVisible (true);
    // Both waits are capped at 2000 ms so a headless run cannot hang here.
    testing_support::runMessageLoopUntil ([&] { return window.isShowing(); }, 2000);
    testing_support::takeKeyboardFocus (focused, 2000);

    // Disabled: OS as in Detector Only mode, and the DETECT and MODE pair of a band switched off (its parent).
    glass::SegmentSelector osOff (osHost.getChoice(), { "OFF", "2X", "4X" }, false, "OS");
    juce::Component bandOff;
    glass::SegmentSelector detectOff (detectHost.getChoice(), { "RMS", "PEAK" }, true, "DETECT");
    glass::SegmentSelector modeOff (modeHost.getChoice(), { "DOWN", "UP" }, true, "MODE");

    for (auto* c : std::initializer_list<glass::SegmentSelector*> { &detectOff, &modeOff })
    {
        c->accent = bandColours[1];
        c->accentLight = bandColours[1].brighter (0.35f);
        // The accent is set before the selectors join their parent.
        bandOff.addAndMakeVisible (c);
    }

    window.addAndMakeVisible (osOff);
    window.addAndMakeVisible (bandOff);
    osOff.setBounds (20, 170, 140, 40);
    bandOff.setBounds (400, 170, 140, 100);
    detectOff.setBounds (0, 0, 60, 100);
    modeOff.setBounds (80, 0, 60, 100);
    // osOff is disabled on its own flag, while detectOff and modeOff stay enabled themselves and
    // inherit the disabled state from bandOff.
    osOff.setEnabled (false);
    bandOff.setEnabled (false);

    // The sheet matches the window size, so every selector is painted at the position it holds in
    // the window.
    GallerySheet sheet (560, 310);
    sheet.paintComponent (mode, 20, 20);
    sheet.paintComponent (os, 220, 20);
    sheet.paintComponent (untitled, 20, 90);
    sheet.paintComponent (detect, 400, 20);
    sheet.paintComponent (focused, 480, 20);
    sheet.caption ("horizontal with and without caption; vertical; focused in a band accent", 20, 135, 520);
    sheet.paintComponent (osOff, 20, 170);
    sheet.paintComponent (detectOff, 400, 170);
    sheet.paintComponent (modeOff, 480, 170);
    sheet.caption ("disabled: OS itself; DETECT and MODE in a disabled parent", 20, 285, 520);

    // The window leaves the desktop before it and the selectors are destroyed.
    window.removeFromDesktop();
    sheet.write ("glass-segment-selectors");
}

TEST (GlassGallery, Meters)
{
    GallerySheet sheet (340, 250);

    struct MeterCase
    {
        const char* name;
        float peakDb, rmsDb;
        bool accent;
        int width;
    };

    // There are six meters, five 40 wide and one 60 wide, each followed by a 10 pixel gap.
    // Starting at x = 20, they end exactly at the sheet's 340 pixel width. NONE puts both levels
    // at -100 dB.
    const MeterCase cases[] = { { "IN", -6.0f, -14.0f, true, 40 },      { "OUT", -1.0f, -9.0f, true, 40 },
                                { "HOT", 8.0f, 3.0f, true, 40 },        { "NONE", -100.0f, -100.0f, true, 40 },
                                { "PLAIN", -12.0f, -20.0f, false, 40 }, { "WIDE", -20.0f, -26.0f, true, 60 } };

    int x = 20;

    for (const auto& c : cases)
    {
        glass::FlatMeter meter (c.name);
        meter.setBounds (0, 0, c.width, 200);

        // Only PLAIN skips setAccent.
        if (c.accent)
            meter.setAccent (glass::accent);

        meter.targetPeakDb = c.peakDb;
        meter.targetRmsDb = c.rmsDb;

        // Only the targets are set, so the meter is ticked 40 times before painting to let its
        // drawn levels and hold follow them.
        for (int i = 0; i < 40; ++i)
            meter.tick();

        sheet.paintComponent (meter, x, 20);
        x += c.width + 10;
    }

    sheet.caption ("peak, RMS, hold; HOT is above +6 dB; PLAIN has no accent", 20, 228, 320);
    sheet.write ("glass-meters");
}

TEST (GlassGallery, Tooltips)
{
    ostryn4::ui::GlassTooltipLookAndFeel lookAndFeel;
    // Three of the tips contain the separator named in the last tip's text, written as escaped
    // UTF-8 bytes, which is why fromUTF8 is used. The last tip starts with that separator to test
    // the case with no title before it.
    const juce::String tips[] = {
        juce::String::fromUTF8 ("UNDO \xe2\x80\x94 steps back through parameter changes"),
        juce::String::fromUTF8 (
            "THRESHOLD \xe2\x80\x94 level above which the band is compressed; drag, or double-click "
            "to reset, Shift for fine steps"),
        "A plain tip without a title",
        juce::String::fromUTF8 (" \xe2\x80\x94 a separator at the very start: all regular"),
    };

    GallerySheet sheet (420, 300);
    auto& g = sheet.graphics();
    float y = 20.0f;

    for (const auto& tip : tips)
    {
        // The tip position is 0, 0 inside a 2000 by 2000 area, so only the size of the returned
        // bounds is used.
        const auto bounds = lookAndFeel.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 2000, 2000 });
        juce::Graphics::ScopedSaveState state (g);
        // Each tip starts at x = 20 under the previous one. The saved state undoes the origin
        // afterwards.
        g.setOrigin (juce::Point<int> (20, (int) y));
        lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        // Tips are stacked with a 16 pixel gap, so a tall wrapped tip pushes the rest down.
        y += (float) bounds.getHeight() + 16.0f;
    }

    sheet.write ("glass-tooltips");
}

TEST (GlassGallery, ComboBoxAndPopupMenu)
{
    glass::GlassLookAndFeel lookAndFeel;

    juce::Component host;
    host.setBounds (0, 0, 420, 300);
    // The look is set on the host, so the two combo boxes inherit it.
    host.setLookAndFeel (&lookAndFeel);

    juce::ComboBox combo;
    host.addAndMakeVisible (combo);
    // Item ids start at 1 in list order, so id 2 selects Gentle Glue.
    combo.addItemList ({ "Default", "Gentle Glue", "Vocal Presence", "Drum Bus" }, 1);
    combo.setSelectedId (2, juce::dontSendNotification);
    combo.setBounds (20, 20, 180, 26);

    juce::ComboBox small;
    host.addAndMakeVisible (small);
    // A one letter item in a 30 wide box shows the combo box at a very small size.
    small.addItemList ({ "x" }, 1);
    small.setBounds (220, 20, 30, 24);

    // Menus close at once when the program is not in front, so the host is a window of its own.
    host.addToDesktop (0);
    host.setVisible (true);
    testing_support::bringProgramToFront (host);

    // The real menu, shown inside the host so that it is painted with it.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("FACTORY");
    menu.addItem (1, "Default", true, true);
    menu.addItem (2, "Gentle Glue");
    menu.addItem (3, "Vocal Presence");
    menu.addSeparator();
    menu.addItem (4, "Save preset...", false);
    menu.addItem (5, "Show preset folder");

    // With the host as parent, the menu window becomes a child of the host instead of a desktop
    // window. The minimum width of 180 matches the combo box.
    menu.showMenuAsync (
        juce::PopupMenu::Options().withParentComponent (&host).withTargetComponent (&combo).withMinimumWidth (180));
    juce::Component* menuWindow = nullptr;

    // The menu window is found as any showing child of the host other than the two combo boxes,
    // waiting up to 5000 ms.
    testing_support::runMessageLoopUntil (
        [&]
        {
        for (auto* child : host.getChildren())
            if (child != &combo && child != &small && child->isShowing())
                menuWindow = child;

        return menuWindow != nullptr;
        },
        5000);

    // ASSERT_NE ends the test here if no menu appeared, so the key presses below never reach a
    // null pointer.
    ASSERT_NE (menuWindow, nullptr);

    // Move the highlight onto "Gentle Glue" to show the accent row.
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // The message loop runs briefly so the highlight change is handled before the snapshot.
    testing_support::runMessageLoopFor (50);

    GallerySheet sheet (420, 300);
    auto& g = sheet.graphics();
    // A plain juce::Component paints nothing, so the window background is filled first and the
    // host and its children are painted over it.
    g.fillAll (glass::windowBackground);
    sheet.paintComponent (host, 0, 0);
    sheet.write ("glass-combo-popup");

    // The menu is dismissed and the loop runs before the host leaves the desktop and drops its
    // look, so no menu is left pointing at either.
    juce::PopupMenu::dismissAllActiveMenus();
    testing_support::runMessageLoopFor (50);
    host.removeFromDesktop();
    host.setLookAndFeel (nullptr);
}
