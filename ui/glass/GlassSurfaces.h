#pragma once

// The two surfaces every clickable control is made of: the lit accent pill (toggled buttons, the selected segment)
// and the neutral dark glass button, and the dimming of a disabled control as one translucent layer.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::glass
{
/** Accent-coloured, lit glass. The corner radius is min(height / 2, cornerLimit); nothing is drawn when the
    rectangle has no area. */
void paintGlassPill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accentColour,
                     juce::Colour accentLightColour, float cornerLimit, bool pressed);

/** Neutral dark glass of an idle button or a combo box. Nothing is drawn when the rectangle has no area. */
void paintGlassButton (juce::Graphics& g, juce::Rectangle<float> r, float cornerLimit, bool highlighted, bool pressed);

/** While alive, draws everything into one layer at the disabled opacity when the component (or any parent) is
    disabled. Create it after a ScopedSaveState and before any drawing. */
class ScopedDimIfDisabled
{
public:
    ScopedDimIfDisabled (juce::Graphics& g, const juce::Component& c);
    ~ScopedDimIfDisabled();

private:
    juce::Graphics& graphics;
    bool beganLayer = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedDimIfDisabled)
};
} // namespace ostryn4::glass
