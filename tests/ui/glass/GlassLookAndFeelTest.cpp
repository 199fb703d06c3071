#include "ui/glass/GlassTestFixtures.h"

#include "ui/glass/GlassLookAndFeel.h"
#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

namespace glass = ostryn4::glass;

TEST (GlassLookAndFeel, SetsTheDarkSchemeAndTheDefaultAccent)
{
    glass::GlassLookAndFeel lookAndFeel;

    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        {juce::ResizableWindow::backgroundColourId, 0xFF050608},
        {juce::Label::textColourId, 0xFFC4CAD3},
        {juce::Label::textWhenEditingColourId, 0xFFF2F5F8},
        {juce::Slider::textBoxBackgroundColourId, 0x00000000},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
        {juce::Slider::textBoxTextColourId, 0xFFF2F5F8},
        {juce::TextEditor::backgroundColourId, 0xFF1B1F26},
        {juce::TextEditor::outlineColourId, 0x00000000},
        {juce::TextEditor::focusedOutlineColourId, 0x00000000},
        {juce::TextEditor::textColourId, 0xFFF2F5F8},
        {juce::ComboBox::backgroundColourId, 0xFF1B1F26},
        {juce::ComboBox::outlineColourId, 0x00000000},
        {juce::ComboBox::textColourId, 0xFFC4CAD3},
        {juce::ComboBox::arrowColourId, 0xFF79818C},
        {juce::PopupMenu::backgroundColourId, 0xFF1B1F26},
        {juce::PopupMenu::textColourId, 0xFFC4CAD3},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xE6FF4A2B},
        {juce::PopupMenu::highlightedTextColourId, 0xFF0B0D11},
        {juce::TextEditor::highlightColourId, 0x59FF4A2B},
        {juce::CaretComponent::caretColourId, 0xFFFF4A2B},
    };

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
    lookAndFeel.setAccent (green, green.brighter (0.35f));

    EXPECT_EQ (lookAndFeel.getAccent(), green);
    EXPECT_EQ (lookAndFeel.getAccentLight(), green.brighter (0.35f));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xE65BC48Eu);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), glass::base);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x595BC48Eu);
    EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId), green);
}

TEST (GlassLookAndFeel, FontsOfTheToolkitsControls)
{
    glass::GlassLookAndFeel lookAndFeel;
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
        {"text button", lookAndFeel.getTextButtonFont (button, 80), 10.5f, true, 0.08f},
        {"combo box", lookAndFeel.getComboBoxFont (box), 10.5f, true, 0.06f},
        {"popup menu", lookAndFeel.getPopupMenuFont(), 13.0f, false, 0.0f},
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
    plain.setFont (juce::Font (17.0f, juce::Font::italic));
    const auto plainFont = lookAndFeel.getLabelFont (plain);
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 17.0f);
    EXPECT_TRUE (plainFont.isItalic());

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&lookAndFeel);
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

    const auto brightness = [&] (float x, float y)
    { return image.getPixelAt (juce::roundToInt (x * 4.0f), juce::roundToInt (y * 4.0f)).getPerceivedBrightness(); };

    for (const auto& p : {juce::Point<float> (15.2f, 14.7f), juce::Point<float> (11.4f, 10.7f),
                          juce::Point<float> (19.0f, 10.7f), juce::Point<float> (13.2f, 12.75f)})
        EXPECT_GT (brightness (p.x, p.y), 0.35f) << "on the chevron at " << p.toString();

    for (const auto& p :
         {juce::Point<float> (15.2f, 11.0f), juce::Point<float> (15.2f, 17.5f), juce::Point<float> (8.0f, 12.0f)})
        EXPECT_LT (brightness (p.x, p.y), 0.2f) << "off the chevron at " << p.toString();
}
