#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{

/** The one way the toolkit makes a font: the default sans-serif face, its upright regular or bold style, at a
    height in pixels. No kerning is set here. */
juce::Font makeUiFont (float heightPx, bool bold);

/** Sets a component's accessibility title, and its description unless the given one is empty. */
void setTitleAndDescription (juce::Component& component, const juce::String& title, const juce::String& description);

namespace detail
{
/** The style of a face's family to use for normal text, from the family's style names. Empty list: "Regular". */
juce::String pickRegularStyle (const juce::StringArray& styles);

/** The style to use for bold text, from the family's style names. Empty list: "Bold". */
juce::String pickBoldStyle (const juce::StringArray& styles);
} // namespace detail

} // namespace ostryn4::ui
