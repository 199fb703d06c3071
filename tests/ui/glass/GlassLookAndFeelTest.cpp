/*
 * Tests GlassLookAndFeel: the colour scheme it installs and which colours follow setAccent, and
 * the fonts it gives buttons, combo boxes, menus, labels and alert messages. It also tests the
 * drawn combo box chevron, and checks that its fonts draw Chinese and Japanese names with real
 * glyphs while leaving text the face covers unchanged. Drawing tests paint into images through the
 * shared fixtures and read pixel brightness or alpha, so their coordinates follow from the bounds
 * set in each test. Tests that give a component this look and feel set it back to null before the
 * test ends.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glass = ostryn4::glass;

TEST (GlassLookAndFeel, SetsTheDarkSchemeAndTheDefaultAccent)
{
    glass::GlassLookAndFeel lookAndFeel;

    // Each colour id is paired with its exact ARGB, so a palette change shows up as the id that
    // moved; the fully transparent entries hide outlines and text box backgrounds.
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF050608 },
        { juce::Label::textColourId, 0xFFC4CAD3 },
        { juce::Label::textWhenEditingColourId, 0xFFF2F5F8 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxTextColourId, 0xFFF2F5F8 },
        { juce::TextEditor::backgroundColourId, 0xFF1B1F26 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xFFF2F5F8 },
        { juce::ComboBox::backgroundColourId, 0xFF1B1F26 },
        { juce::ComboBox::outlineColourId, 0x00000000 },
        { juce::ComboBox::textColourId, 0xFFC4CAD3 },
        { juce::ComboBox::arrowColourId, 0xFF79818C },
        { juce::PopupMenu::backgroundColourId, 0xFF1B1F26 },
        { juce::PopupMenu::textColourId, 0xFFC4CAD3 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xE6FF4A2B },
        { juce::PopupMenu::highlightedTextColourId, 0xFF0B0D11 },
        { juce::TextEditor::highlightColourId, 0x59FF4A2B },
        { juce::CaretComponent::caretColourId, 0xFFFF4A2B },
    };

    // The id is printed in hex because JUCE colour ids are hex constants.
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb)
            << "colour id 0x" << juce::String::toHexString (c.id);

    EXPECT_EQ (lookAndFeel.getAccent(), glass::accent);
    EXPECT_EQ (lookAndFeel.getAccentLight(), glass::accentLight);
}

TEST (GlassLookAndFeel, SetAccentMovesEveryColourThatFollowsIt)
{
    glass::GlassLookAndFeel lookAndFeel;
    const auto green = juce::Colour (0xFF5BC48E);
    // The light accent is a brighter variant, so the two getters can be told apart.
    lookAndFeel.setAccent (green, green.brighter (0.35f));

    EXPECT_EQ (lookAndFeel.getAccent(), green);
    EXPECT_EQ (lookAndFeel.getAccentLight(), green.brighter (0.35f));
    // Colours built from the accent keep their own alpha byte and take the new accent's RGB, so
    // the expected values reuse the alpha bytes of the defaults in the first test.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xE65BC48Eu);
    // The highlighted text stays the palette's base colour and does not follow the accent.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), glass::base);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x595BC48Eu);
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId), green);
}

TEST (GlassLookAndFeel, FontsOfTheToolkitsControls)
{
    glass::GlassLookAndFeel lookAndFeel;
    // A plain button and box are enough because only their fonts are read; the second argument to
    // getTextButtonFont is the button height.
    juce::TextButton button ("A");
    juce::ComboBox box;

    const struct
    {
        const char* use;
        juce::Font font;
        float height;
        bool bold;
        float kerning;
    } cases[] = {
        { "text button", lookAndFeel.getTextButtonFont (button, 80), 10.5f, true, 0.08f },
        { "combo box", lookAndFeel.getComboBoxFont (box), 10.5f, true, 0.06f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), 13.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.use;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.use;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.use;
    }
}

TEST (GlassLookAndFeel, OnlyASlidersValueLabelTakesTheValueFont)
{
    glass::GlassLookAndFeel lookAndFeel;

    juce::Label plain ("plain", "text");
    // An ordinary label keeps its own 17 px italic font, so the value font must depend on the
    // label belonging to a slider.
    plain.setFont (juce::Font (17.0f, juce::Font::italic));
    const auto plainFont = lookAndFeel.getLabelFont (plain);
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 17.0f);
    EXPECT_TRUE (plainFont.isItalic());

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&lookAndFeel);
    // Finds the slider's value box as its first Label child.
    auto* valueLabel = [&]() -> juce::Label*
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }();

    ASSERT_NE (valueLabel, nullptr);
    const auto valueFont = lookAndFeel.getLabelFont (*valueLabel);
    EXPECT_FLOAT_EQ (valueFont.getHeight(), 13.5f);
    EXPECT_TRUE (valueFont.isBold());

    // The value box is centred and only shows a background and outline while edited.
    EXPECT_EQ (valueLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (valueLabel->findColour (juce::Label::textColourId), glass::textPrimary);
    EXPECT_EQ (valueLabel->findColour (juce::Label::backgroundColourId), glass::transparent);
    EXPECT_EQ (valueLabel->findColour (juce::Label::outlineColourId), glass::transparent);
    EXPECT_EQ (valueLabel->findColour (juce::Label::backgroundWhenEditingColourId), glass::surface);
    // The editing outline uses the default accent's RGB with an alpha byte of its own.
    EXPECT_EQ (valueLabel->findColour (juce::Label::outlineWhenEditingColourId).getARGB(), 0x99FF4A2Bu);
    slider.setLookAndFeel (nullptr);
}

TEST (GlassLookAndFeel, ComboChevronSitsAtTheRightEnd)
{
    glass::GlassLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (0, 0, 30, 24);

    // Drawn at four times the size so the 1.6 px stroke is easy to find: the chevron runs (11.2, 10.5) to (15.2, 15)
    // to (19.2, 10.5).
    const auto image = glass_testing::paintToImage (
        30, 24, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 30, 24, false, 0, 0, 0, 0, box); }, 4.0f);

    // Maps a point in box units to the four-times image by scaling and rounding to the nearest
    // pixel.
    const auto brightness = [&] (float x, float y)
    { return image.getPixelAt (juce::roundToInt (x * 4.0f), juce::roundToInt (y * 4.0f)).getPerceivedBrightness(); };

    // These points lie on the chevron: near its tip, near both ends, and at the middle of its left
    // arm, (13.2, 12.75), halfway between (11.2, 10.5) and (15.2, 15).
    for (const auto& p : { juce::Point<float> (15.2f, 14.7f), juce::Point<float> (11.4f, 10.7f),
                           juce::Point<float> (19.0f, 10.7f), juce::Point<float> (13.2f, 12.75f) })
        EXPECT_GT (brightness (p.x, p.y), 0.35f) << "on the chevron at " << p.toString();

    // These points lie inside the V above the tip, below the tip, and to the left, all far enough
    // from the 1.6 px stroke to stay dark.
    for (const auto& p :
         { juce::Point<float> (15.2f, 11.0f), juce::Point<float> (15.2f, 17.5f), juce::Point<float> (8.0f, 12.0f) })
        EXPECT_LT (brightness (p.x, p.y), 0.2f) << "off the chevron at " << p.toString();
}

namespace
{
/** The outline a font draws for one character. */
juce::String outlineOf (const juce::Font& font, juce::juce_wchar c)
{
    // Lays out the one character and returns its first glyph's path as a string; when no glyph is
    // produced, the path stays empty.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
    juce::Path path;

    if (glyphs.getNumGlyphs() > 0)
        glyphs.getGlyph (0).createPath (path);

    return path.toString();
}
} // namespace

TEST (GlassLookAndFeel, NamesInChineseOrJapaneseDrawWithGlyphsOfAFaceThatHasThem)
{
    glass::GlassLookAndFeel lookAndFeel;
    juce::ComboBox box;

    // The preset box, its menu, and the dialogs' messages and name field (an alert window's text editor takes the
    // message font).
    const std::pair<const char*, juce::Font> fonts[] {
        { "combo box", lookAndFeel.getComboBoxFont (box) },
        { "popup menu", lookAndFeel.getPopupMenuFont() },
        { "alert message", lookAndFeel.getAlertWindowMessageFont() },
    };

    // No installed face has a glyph in the last private-use plane: what a face draws there is its missing glyph.
    constexpr juce::juce_wchar nowhere = 0x10FFFD;
    // Plain Latin text and digits, used to check that text the face covers is drawn and measured
    // exactly as by the face alone.
    const auto plain = juce::String::fromUTF8 ("Mix 1.0");

    for (const auto& [use, font] : fonts)
    {
        // This font's outline for a character with no glyph anywhere, used as the sign of a
        // missing glyph.
        const auto missing = outlineOf (font, nowhere);

        for (const auto* text : { "\xe9\x9f\xb3\xe8\x89\xb2\xe9\xa2\x84\xe8\xae\xbe",               // Chinese
                                  "\xe3\x83\x97\xe3\x83\xaa\xe3\x82\xbb\xe3\x83\x83\xe3\x83\x88" }) // Japanese
        {
            const auto name = juce::String::fromUTF8 (text);

            // Each character must draw something other than the missing glyph, which shows that a
            // face containing it was found.
            for (auto t = name.getCharPointer(); ! t.isEmpty(); ++t)
                EXPECT_NE (outlineOf (font, *t), missing) << use << ": U+" << juce::String::toHexString ((int) *t);
        }

        // Text the face has is drawn as the face draws it, and measured the same.
        const auto own = juce::Font (font.getTypefaceName(), font.getTypefaceStyle(), font.getHeight())
                             .withExtraKerningFactor (font.getExtraKerningFactor());

        for (auto t = plain.getCharPointer(); ! t.isEmpty(); ++t)
            EXPECT_EQ (outlineOf (font, *t), outlineOf (own, *t)) << use;

        // Widths must match as well, so support for other scripts does not change the layout of
        // text the face already has.
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (plain), own.getStringWidthFloat (plain)) << use;
    }
}

TEST (GlassLookAndFeel, AComboBoxShowsALongTextOnOneLineAtItsOwnSize)
{
    glass::GlassLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 165, 28); // the editor's preset box
    box.setText ("Mastering Bus Glue With Extra Air And Tape", juce::dontSendNotification);

    juce::Label* label = nullptr;

    for (auto* child : box.getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    ASSERT_NE (label, nullptr);
    const auto font = lookAndFeel.getComboBoxFont (box);

    // The rows and columns the text inks.
    juce::Image image (juce::Image::ARGB, label->getWidth(), label->getHeight(), true);
    {
        // The label is painted alone into a transparent image of its own size, so every inked
        // pixel belongs to its text.
        juce::Graphics g (image);
        label->paintEntireComponent (g, false);
    }

    // top starts at the height and bottom and right at -1, so if nothing is inked, bottom stays
    // below top and the assertion below fails.
    int top = image.getHeight(), bottom = -1, right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 96)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                right = juce::jmax (right, x);
            }

    ASSERT_GE (bottom, top);
    // One line of text inks at most about 1.3 times the font height; two lines would be taller.
    EXPECT_LE (bottom - top + 1, (int) std::ceil (font.getHeight() * 1.3f)) << "one line";
    // A lower bound of 0.6 of the ascent fails if the label shrank the text to fit its width.
    EXPECT_GE (bottom - top + 1, juce::roundToInt (font.getAscent() * 0.6f)) << "at the box's own size";
    // Ink within 16 px of the label's right edge shows the line runs to the box's width instead of
    // stopping short.
    EXPECT_GT (right, label->getWidth() - 16) << "the line fills the box and ends in an ellipsis";
    box.setLookAndFeel (nullptr);
}
