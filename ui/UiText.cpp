#include "ui/UiText.h"

#include <mutex>

namespace ostryn4::ui
{
namespace
{
bool containsAnyOf (const juce::String& style, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (style.containsIgnoreCase (word))
            return true;

    return false;
}

juce::String findExact (const juce::StringArray& styles, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        for (auto& style : styles)
            if (style.equalsIgnoreCase (name))
                return style;

    return {};
}

struct FaceStyles
{
    juce::String family, regular, bold;
};
} // namespace

namespace detail
{
juce::String pickRegularStyle (const juce::StringArray& styles)
{
    // Faces name their upright weight differently ("Book" in DejaVu Sans); asking for a style the face lacks
    // leaves the framework to take the family's first face, which may be a light or oblique one.
    if (auto exact = findExact (styles, { "Regular", "Book", "Roman", "Normal", "Plain" }); exact.isNotEmpty())
        return exact;

    for (auto& style : styles)
        if (! containsAnyOf (style, { "Bold", "Italic", "Oblique", "Light", "Thin", "Condensed", "Narrow", "Black",
                                      "Heavy", "Semi", "Demi", "Extra", "Ultra", "Medium" }))
            return style;

    // No plain face: an upright one of a near weight still beats a light or slanted one.
    for (auto& style : styles)
        if (! containsAnyOf (style, { "Bold", "Italic", "Oblique", "Light", "Thin" }))
            return style;

    return "Regular";
}

juce::String pickBoldStyle (const juce::StringArray& styles)
{
    if (auto exact = findExact (styles, { "Bold" }); exact.isNotEmpty())
        return exact;

    for (auto& style : styles)
        if (style.containsIgnoreCase ("Bold") &&
            ! containsAnyOf (style, { "Italic", "Oblique", "Condensed", "Narrow", "Semi", "Demi", "Extra", "Ultra" }))
            return style;

    for (auto& style : styles)
        if (style.containsIgnoreCase ("Bold") && ! containsAnyOf (style, { "Italic", "Oblique" }))
            return style;

    return "Bold";
}
} // namespace detail

juce::Font makeUiFont (float heightPx, bool bold)
{
    const auto defaultName = juce::Font::getDefaultSansSerifFontName();

    // The family behind the default name (the look-and-feel may replace it), so its real style names can be used.
    juce::String family;

    if (auto typeface = juce::Font (defaultName, 12.0f, juce::Font::plain).getTypefacePtr())
        family = typeface->getName();

    static std::mutex cacheLock;
    static FaceStyles cached;

    juce::String style;
    {
        const std::lock_guard lock (cacheLock);

        if (cached.regular.isEmpty() || cached.family != family)
        {
            const auto styles = juce::Font::findAllTypefaceStyles (family);
            cached = { family, detail::pickRegularStyle (styles), detail::pickBoldStyle (styles) };
        }

        style = bold ? cached.bold : cached.regular;
    }

    return juce::Font (defaultName, style, heightPx);
}

void setTitleAndDescription (juce::Component& component, const juce::String& title, const juce::String& description)
{
    component.setTitle (title);

    if (description.isNotEmpty())
        component.setDescription (description);
}

} // namespace ostryn4::ui
