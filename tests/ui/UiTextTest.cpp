/*
 * Tests the UI text helpers: the style pickers that choose a regular and a bold face from a
 * family's style list, the font maker that uses them for the default sans-serif face, and
 * setTitleAndDescription for accessibility text. The picker cases need no installed fonts, while
 * the font test uses whatever default face the system provides.
 */
#include <gtest/gtest.h>

#include "ui/UiText.h"

using namespace ostryn4::ui;

TEST (UiFont, StylePicking)
{
    struct Case
    {
        juce::StringArray styles;
        const char* regular;
        const char* bold;
    };
    // The cases cover an upright face named something other than Regular, Regular chosen over
    // Light and Italic, a plain Roman, SemiBold used when there is no Bold, Medium preferred to
    // Light, and the fallback names Regular and Bold when no upright style exists or the list is
    // empty.
    const Case cases[] {
        // DejaVu Sans as the font scan lists it: the upright face is "Book", and a light face is in the family.
        { { "ExtraLight", "Oblique", "Bold Oblique", "Bold", "Condensed Bold", "Book", "Condensed" }, "Book", "Bold" },
        { { "Light", "Italic", "Regular", "Bold Italic", "Bold" }, "Regular", "Bold" },
        { { "Roman", "Bold" }, "Roman", "Bold" },
        { { "Thin", "Oblique", "Condensed", "Text", "SemiBold", "Bold Italic" }, "Text", "SemiBold" },
        { { "Light", "Medium", "Heavy Italic" }, "Medium", "Bold" },
        { { "Italic", "Bold Italic" }, "Regular", "Bold" },
        { {}, "Regular", "Bold" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (detail::pickRegularStyle (c.styles), juce::String (c.regular)) << c.styles.joinIntoString (", ");
        EXPECT_EQ (detail::pickBoldStyle (c.styles), juce::String (c.bold)) << c.styles.joinIntoString (", ");
    }
}

TEST (UiFont, UsesTheDefaultFacesUprightStyles)
{
    for (const bool bold : { false, true })
    {
        const auto font = makeUiFont (14.0f, bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);

        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);

        // The face actually drawn with must be one the family has, upright, and bold exactly when asked.
        const auto style = typeface->getStyle();
        // An empty style list is accepted, because then there is nothing to compare the face's
        // style against.
        const auto familyStyles = juce::Font::findAllTypefaceStyles (typeface->getName());
        EXPECT_TRUE (familyStyles.isEmpty() || familyStyles.contains (style)) << style << " of " << typeface->getName();
        EXPECT_FALSE (style.containsIgnoreCase ("Oblique") || style.containsIgnoreCase ("Italic")) << style;
        EXPECT_FALSE (style.containsIgnoreCase ("Light") || style.containsIgnoreCase ("Condensed")) << style;
        EXPECT_EQ (style.containsIgnoreCase ("Bold"), bold) << style;
    }
}

TEST (Accessibility, EmptyDescriptionKeepsTheOldOne)
{
    juce::Component c;
    c.setDescription ("old");

    // An empty description leaves the existing one, while the title is set every time.
    setTitleAndDescription (c, "Threshold", {});
    EXPECT_EQ (c.getTitle(), "Threshold");
    EXPECT_EQ (c.getDescription(), "old");

    setTitleAndDescription (c, "Ratio", "new");
    EXPECT_EQ (c.getTitle(), "Ratio");
    EXPECT_EQ (c.getDescription(), "new");
}
