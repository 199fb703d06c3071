#pragma once

// The toolkit's look-and-feel: the dark glass colour scheme on the standard widgets, glass text buttons and combo
// boxes, slider value labels, and rotary knobs and linear sliders drawn around cached dome sprites. It carries one
// accent pair that the owner changes at run time.

#include "ui/glass/KnobSpriteCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::glass
{
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassLookAndFeel();
    ~GlassLookAndFeel() override;

    /** Stores the accent pair and updates the colour IDs that follow it; the owner repaints. */
    void setAccent (juce::Colour newAccent, juce::Colour newAccentLight);

    juce::Colour getAccent() const noexcept { return accent; }
    juce::Colour getAccentLight() const noexcept { return accentLight; }

    /** The dome sprite for a knob `size` logical pixels across in the current accent, rendered at `scale`. */
    const juce::Image& getKnobSprite (int size, float scale);

    const KnobSpriteCache& getKnobSpriteCache() const noexcept { return knobSprites; }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // Fonts of text that may be a name the user typed fall back to a system face for characters ours lacks.
    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowMessageFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

protected:
    /** A point at an angle (radians, clockwise from twelve o'clock) on a circle: the knob drawings' geometry. */
    static juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle);

    /** An open arc on a circle between two such angles. */
    static juce::Path centredArc (juce::Point<float> centre, float radius, float fromRadians, float toRadians);

    /** Draws a sprite rendered at `scale` physical pixels per logical pixel centred on a point, moved by less than
        half a physical pixel onto whole ones: the framework copies such an image plainly, while one between pixels
        takes its slow, softening transformed path. */
    static void drawSpriteCentred (juce::Graphics& g, const juce::Image& sprite, juce::Point<float> centre,
                                   float scale);

    KnobSpriteCache knobSprites;
    juce::Colour accent { 0x00000000 };
    juce::Colour accentLight { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassLookAndFeel)
};
} // namespace ostryn4::glass
