#pragma once

// The editor's look-and-feel: the glass look with the plug-in's two knob styles (a fine, technical drawing for the
// precision knobs, slightly larger utility knobs), an accent glow on hovered knobs and a lit value label while its
// slider is dragged. Every pop-up menu drawn with it (the editor's menus, its text fields' menus) closes on a click
// outside without that click acting on what lies under it. Also the warm-hue correction applied to band colours
// before they tint glass.

#include "ui/glass/GlassLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfnui
{
class QfLookAndFeel : public ostryn4::glass::GlassLookAndFeel
{
public:
    QfLookAndFeel();

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;

private:
    void drawPrecisionKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                            float endAngle, juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QfLookAndFeel)
};

/** Turns yellows and oranges up to 9.5 degrees toward red and up to 16 % more saturated, so that they read warm
    rather than green once used as glass tints; greys and other hues are returned unchanged, alpha is kept. */
juce::Colour adjustWarmHue (juce::Colour colour);
} // namespace qfnui
