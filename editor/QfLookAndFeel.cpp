/*
 * Extends the glass look-and-feel. Rotary sliders marked in their properties as precision knobs
 * get a drawing of their own; utility knobs are drawn in a larger box; and any enabled knob under
 * the pointer gets an accent ring behind the glass drawing. A slider's label is redrawn bold in
 * the light accent while a pointer holds that slider down. Pop-up menu windows are prepared as the
 * base prepares them and then handed to the click shield. The warm-hue adjustment is a free
 * function sharing no state with the class.
 */
#include "editor/QfLookAndFeel.h"

#include "ui/MenuClickShield.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassSurfaces.h"

#include <algorithm>
#include <cmath>

namespace qfnui
{
namespace glass = ostryn4::glass;

namespace
{
juce::PathStrokeType crispStroke (float thickness)
{
    // Butt caps end each arc exactly at its angle instead of past it.
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

bool isMarked (const juce::Slider& slider, const char* property)
{
    // The knob sets these flags in the slider's properties; a slider without them reads false.
    return (bool) slider.getProperties().getWithDefault (property, false);
}

/** True while a pointer holds a button down on the component or one of its children. */
bool isPressedByAnyPointer (const juce::Component& component)
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // Only pressed pointers count; a hovering mouse does not.
        if (! source.isDragging())
            continue;

        auto* under = source.getComponentUnderMouse();

        if (under == &component || component.isParentOf (under))
            return true;
    }

    return false;
}
} // namespace

QfLookAndFeel::QfLookAndFeel() = default;

void QfLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    // The lit style is only for the label of an enabled slider that is pressed and whose label is
    // not being edited; everything else draws as the base draws it.
    if (slider == nullptr || label.isBeingEdited() || ! slider->isEnabled() || ! isPressedByAnyPointer (*slider))
    {
        GlassLookAndFeel::drawLabel (g, label);
        return;
    }

    g.setColour (accentLight);
    g.setFont (ostryn4::ui::makeUiFont (13.5f, true));
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1);
}

void QfLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    GlassLookAndFeel::preparePopupMenuWindow (newWindow);
    ostryn4::ui::MenuClickShield::guard (newWindow);
}

void QfLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float startAngle, float endAngle, juce::Slider& slider)
{
    // The precision mark wins over the utility mark.
    if (isMarked (slider, "quillfenPrecision"))
    {
        drawPrecisionKnob (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    // The glass knob keeps a 6 px margin; a utility knob spends it on a larger knob.
    if (isMarked (slider, "quillfenUtility"))
    {
        // Grows the box by 6 px on every side.
        x -= 6;
        y -= 6;
        width += 12;
        height += 12;
    }

    if (slider.isEnabled() && slider.isMouseOverOrDragging())
    {
        const auto W = std::max (0.0f, (float) width - 12.0f);
        const auto H = std::max (0.0f, (float) height - 12.0f);
        const auto d = std::min (W, H);
        // Traced for a 60 x 60 box: W = d = 48, knobRadius = (24 - 4.5) * 0.66 = 12.87, strength =
        // 24 / 12.87 = 1.86. The outer ring then has outset 2.83, alpha 0.075 and thickness 4.5.
        const auto knobRadius = (d / 2.0f - 4.5f) * 0.66f;

        if (knobRadius > 0.0f)
        {
            // Top-left of the square around the knob, centred in the box less its 6 px margin.
            const auto kx = (float) x + 6.0f + (W - d) / 2.0f + d / 2.0f - knobRadius;
            const auto ky = (float) y + 6.0f + (H - d) / 2.0f + d / 2.0f - knobRadius;
            const auto side = 2.0f * knobRadius;
            // Small knobs get a stronger ring, so that the glow reads at every size.
            const auto strength = std::clamp (24.0f / std::max (knobRadius, 8.0f), 1.0f, 2.4f);

            const auto outset = std::min (0.22f * knobRadius, 3.5f);
            g.setColour (accent.withAlpha (std::min (0.04f * strength, 0.12f)));
            g.drawEllipse (kx - outset, ky - outset, side + 2.0f * outset, side + 2.0f * outset,
                           std::clamp (0.35f * knobRadius, 3.5f, 7.0f));

            g.setColour (accentLight.withAlpha (std::min (0.1f * strength, 0.24f)));
            g.drawEllipse (kx - 0.8f, ky - 0.8f, side + 1.6f, side + 1.6f, 1.2f);
        }
    }

    GlassLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
}

void QfLookAndFeel::drawPrecisionKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Graphics::ScopedSaveState state (g);
    const glass::ScopedDimIfDisabled dim (g, slider);

    const juce::Point<float> centre ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    // Scale ring 3 px inside the box, knob 7 px inside the ring, knob radius at least 8.
    const auto radius = (float) std::min (width, height) / 2.0f - 3.0f;
    const auto knobRadius = std::max (radius - 7.0f, 8.0f);
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    // The sprite is requested at the display's physical pixel scale, never below 1, and drawn
    // centred.
    const auto scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    drawSpriteCentred (g, getKnobSprite (juce::roundToInt (2.0f * knobRadius), scale), centre, scale);

    // A knob smaller than its margins has no room for a scale.
    if (radius > 0.0f)
    {
        // 17 ticks split the sweep into 16 steps; every fourth is longer and brighter, so 5 major
        // ticks mark the quarters.
        for (int i = 0; i <= 16; ++i)
        {
            const auto major = i % 4 == 0;
            const auto tickAngle = startAngle + (float) i * (endAngle - startAngle) / 16.0f;
            g.setColour (glass::textMuted.withAlpha (major ? 0.55f : 0.24f));
            g.drawLine (juce::Line<float> (pointOnCircle (centre, radius - (major ? 3.1f : 1.7f), tickAngle),
                                           pointOnCircle (centre, radius, tickAngle)),
                        0.8f);
        }

        g.setColour (glass::outline.withAlpha ((juce::uint8) 204));
        g.strokePath (centredArc (centre, radius, startAngle, endAngle), crispStroke (1.5f));

        // The value arc is stroked twice, wide and faint under thin and bright, from the start
        // angle to the current value.
        const auto valueArc = centredArc (centre, radius, startAngle, angle);
        g.setColour (accent.withAlpha ((juce::uint8) 38));
        g.strokePath (valueArc, crispStroke (5.0f));
        g.setColour (accentLight);
        g.strokePath (valueArc, crispStroke (2.0f));
    }

    g.setColour (glass::textPrimary.withAlpha ((juce::uint8) 242));
    // The pointer runs from 46 % to 87 % of the knob radius, along the value angle.
    g.drawLine (juce::Line<float> (pointOnCircle (centre, 0.46f * knobRadius, angle),
                                   pointOnCircle (centre, 0.87f * knobRadius, angle)),
                1.8f);

    // Focus or hover adds a thin accent ring at the knob's edge.
    if (slider.hasKeyboardFocus (true) || slider.isMouseOverOrDragging())
    {
        g.setColour (accent.withAlpha ((juce::uint8) 128));
        g.drawEllipse (centre.x - knobRadius, centre.y - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius, 1.0f);
    }
}

juce::Colour adjustWarmHue (juce::Colour colour)
{
    const auto hueDegrees = colour.getHue() * 360.0f;
    const auto saturation = colour.getSaturation();

    auto weight = 0.0f;

    // The weight ramps from 0 to 1 between 32 and 40 degrees, holds 1 through 70, and falls back
    // to 0 at 100.
    if (hueDegrees > 32.0f && hueDegrees < 100.0f)
    {
        if (hueDegrees < 40.0f)
            weight = (hueDegrees - 32.0f) * 0.125f;
        else if (hueDegrees <= 70.0f)
            weight = 1.0f;
        else
            weight = 1.0f - (hueDegrees - 70.0f) / 30.0f;
    }

    // Nearly grey colours move less, pure greys not at all.
    const auto amount = std::min (4.0f * saturation, 1.0f) * weight;

    // Hues outside the range and pure greys come back exactly as given.
    if (amount <= 0.0f)
        return colour;

    return juce::Colour::fromHSV ((hueDegrees - 9.5f * amount) / 360.0f,
                                  std::clamp (saturation * (1.0f + 0.16f * amount), 0.0f, 1.0f), colour.getBrightness(),
                                  colour.getFloatAlpha());
}
} // namespace qfnui
