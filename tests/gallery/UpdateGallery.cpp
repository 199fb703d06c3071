// Pictures of the update notice, written to <build>/gallery/: the chip in its states, the card with and without an
// update, and the notice over an editor-sized window with the chip in the header and with the card open.

#include "support/TestHelpers.h"

#include "ui/SharedSettingsFile.h"
#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"
#include "updates/Checker.h"
#include "updates/UpdateNotice.h"

#include <gtest/gtest.h>

#include "GallerySheet.h"

namespace glass = ostryn4::glass;
using namespace ondrel::updates;

namespace
{
// Accent passed to every chip, card and notice in these pictures, so all the sheets share one
// colour.
const juce::Colour noticeAccent (0xFFFF4A2B);

// Builds a mouse event at the component's centre from the main mouse source, with the component as
// both event component and originator, one click and no drag, so a test can call mouseEnter or
// mouseDown directly without a real pointer.
juce::MouseEvent mouseEventOn (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 1, false);
}

// The reply a check would give for installed version 2.1.13; whether it counts as an update is
// passed to show separately, so answer ("2.1.13") goes with false.
UpdateInfo answer (const juce::String& latest)
{
    UpdateInfo info;
    info.product = "Qfn2";
    info.installedVersion = "2.1.13";
    info.latest = latest;
    return info;
}

// Writes the latest version under the product's key in the shared settings, points the shared
// Checker at the same product and version, then sends its change message synchronously, so it is
// delivered before this returns and before the editor is built.
void storeAnswer (const juce::String& latest)
{
    ostryn4::ui::detail::SharedSettingsFile::instance()->setValue ("updates.Qfn2.latest", latest);
    auto checker = Checker::getShared();
    checker->configure ("Qfn2", "2.1.13", Checker::serviceEndpoint());
    checker->sendSynchronousChangeMessage();
}

/** The header of an editor at its default size, with its controls where the editor's layout puts them, under a
    notice that covers the whole window. */
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn()
    {
        // Set before the buttons are added, so they pick up the glass look from their parent.
        setLookAndFeel (&lookAndFeel);
        setSize (1120, 800);

        // Each label with its rectangle; all of them sit in the header strip above the divider
        // that paint draws at y 46.
        const std::pair<const char*, juce::Rectangle<int>> controls[] = {
            { "Factory: Glue", { 501, 9, 165, 28 } }, { "A", { 680, 9, 38, 28 } },     { "B", { 722, 9, 38, 28 } },
            { "COPY", { 766, 9, 60, 28 } },           { "UNDO", { 840, 9, 62, 28 } },  { "REDO", { 908, 9, 62, 28 } },
            { "LINK ALL", { 980, 9, 86, 28 } },       { "...", { 1074, 11, 30, 24 } },
        };

        for (const auto& [text, bounds] : controls)
        {
            auto* button = buttons.add (new juce::TextButton (text));
            addAndMakeVisible (button);
            button->setBounds (bounds);
        }

        // Added last so it lies above the buttons; its bounds cover the whole window, and only the
        // chip's bounds place it in the header, left of the preset box.
        addAndMakeVisible (notice);
        notice.setChipBounds ({ 371, 11, 118, 24 });
        notice.setBounds (getLocalBounds());
    }

    // Cleared here because the look-and-feel member is destroyed after the children that still
    // refer to it.
    ~EditorStandIn() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (glass::windowBackground);
        g.setColour (glass::textMuted);
        g.setFont (juce::Font (10.0f, juce::Font::bold).withExtraKerningFactor (0.28f));
        g.drawText ("QUILLFEN", juce::Rectangle<int> (16, 9, 200, 28), juce::Justification::centredLeft, false);
        g.setColour (glass::outline.withAlpha (0.7f));
        g.fillRect (0, 46, getWidth(), 1);
    }

    glass::GlassLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::TextButton> buttons;
    UpdateNotice notice { noticeAccent };
};

} // namespace

// Five chips: with an update at rest, with a long version hovered, pressed, and two without an
// update, one of them hovered; the sheet is drawn at scale 3.
TEST (UpdateGallery, Chip)
{
    GallerySheet sheet (520, 120, 3.0f);

    const auto place = [&] (UpdateChip& chip, const juce::String& label, int x, int y)
    {
        chip.setSize (118, 24);
        sheet.caption (label, (float) x, (float) y - 18.0f, 150.0f);
        sheet.paintComponent (chip, x, y);
    };

    UpdateChip idle, hovered, pressed, empty, emptyHovered;

    idle.setContent ("UPDATE 2.2", noticeAccent, true);
    place (idle, "update", 20, 30);

    hovered.setContent ("UPDATE 2.1.13.1", noticeAccent, true);
    // Hover and press come from calling the handlers with synthetic events, not from a pointer.
    hovered.mouseEnter (mouseEventOn (hovered));
    place (hovered, "update, long, hover", 150, 30);

    pressed.setContent ("UPDATE 2.2", noticeAccent, true);
    pressed.mouseDown (mouseEventOn (pressed));
    place (pressed, "pressed", 280, 30);

    // Empty text with the flag false is the no-update state; the caption records that it is
    // hidden.
    empty.setContent ({}, noticeAccent, false);
    place (empty, "no update (hidden)", 20, 80);

    emptyHovered.setContent ({}, noticeAccent, false);
    emptyHovered.mouseEnter (mouseEventOn (emptyHovered));
    place (emptyHovered, "no update, hover", 150, 80);

    sheet.write ("update_chip");
}

// Two full-size cards side by side on one sheet, then a narrow card on a sheet of its own.
TEST (UpdateGallery, Card)
{
    GallerySheet sheet (1000, 540, 2.0f);

    UpdateCard withUpdate (noticeAccent), withoutUpdate (noticeAccent), narrow (noticeAccent);

    withUpdate.show (answer ("2.2"), true);
    withUpdate.setSize (460, 478);
    sheet.caption ("update 2.2, 460 x 478", 20, 12);
    sheet.paintComponent (withUpdate, 20, 40);

    withoutUpdate.show (answer ("2.1.13"), false);
    withoutUpdate.setSize (460, 400);
    sheet.caption ("no update, 460 x 400", 520, 12);
    sheet.paintComponent (withoutUpdate, 520, 40);

    sheet.write ("update_card");

    GallerySheet small (360, 360, 2.0f);
    narrow.show (answer ("2.1.13.1"), true);
    narrow.setSize (320, 320);
    small.caption ("update 2.1.13.1, 320 x 320", 20, 8);
    small.paintComponent (narrow, 20, 30);
    small.write ("update_card_narrow");
}

TEST (UpdateGallery, NoticeOverTheEditor)
{
    // Once with an update and once with an empty answer, which adds "_no_update" to the file
    // names; the editor is built after storing each answer, so every pass gets a fresh notice.
    for (const auto* latest : { "2.2", "" })
    {
        storeAnswer (latest);
        EditorStandIn editor;
        const juce::String suffix = juce::String (latest).isEmpty() ? "_no_update" : "";

        GallerySheet header (1120, 800, 1.0f);
        header.paintComponent (editor, 0, 0);
        header.write ("update_notice_header" + suffix);

        // Opened only after the header picture is written, so the second picture shows the card
        // over the same editor.
        editor.notice.openCard();
        GallerySheet open (1120, 800, 1.0f);
        open.paintComponent (editor, 0, 0);
        open.write ("update_notice_card_open" + suffix);
    }
}
