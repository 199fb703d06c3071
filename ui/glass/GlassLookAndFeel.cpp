/*
 * Draws buttons, combo boxes, labels and sliders in the glass look on top of LookAndFeel_V4. The
 * constructor sets the plain colour ids once, and setAccent sets the accent-derived ones again on
 * each call. The accent and its light partner feed the highlights, value arcs, fills, focus rings
 * and the knob sprite lookup. Each method that creates a ScopedDimIfDisabled saves the graphics
 * state first, and the state is restored when the method returns. Knob and slider thumb sprites
 * are placed in physical pixels by drawSpriteCentred, which shares its angle helpers with the
 * rotary drawing.
 */
#include "ui/glass/GlassLookAndFeel.h"

#include "ui/GlyphFallback.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassSurfaces.h"

#include <cmath>

namespace ostryn4::glass
{
namespace
{
// Curved joints and round caps, used for the combo box chevron and the rotary arcs.
juce::PathStrokeType roundedStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// A slider's text box label has the slider as its parent; any other label gives null here.
juce::Slider* sliderOwning (const juce::Label& label)
{
    return dynamic_cast<juce::Slider*> (label.getParentComponent());
}

// The scale is clamped to at least 1, so a sprite is never requested below its logical size.
float physicalScaleOf (juce::Graphics& g)
{
    return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

// Angles run clockwise from twelve o'clock, as in juce's rotary slider angles: angle 0 gives the
// point straight above the centre, and pi/2 the point to its right.
juce::Point<float> GlassLookAndFeel::pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Uses the same clockwise-from-top angles as pointOnCircle, and the arc starts a new sub-path.
juce::Path GlassLookAndFeel::centredArc (juce::Point<float> centre, float radius, float fromRadians, float toRadians)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromRadians, toRadians, true);
    return arc;
}

void GlassLookAndFeel::drawSpriteCentred (juce::Graphics& g, const juce::Image& sprite, juce::Point<float> centre,
                                          float scale)
{
    // The sprite's top left in physical pixels, from the origin of the component being painted.
    const auto left = std::round (centre.x * scale - (float) sprite.getWidth() / 2.0f);
    // Rounding to whole physical pixels keeps the sprite on the pixel grid. For example, centre x
    // 50.3 at scale 2 with a 40 px sprite gives a left of round(100.6 - 20) = 81, drawn at 40.5
    // logical pixels.
    const auto top = std::round (centre.y * scale - (float) sprite.getHeight() / 2.0f);
    // Images draw with the context's current opacity, so it is set to full first.
    g.setOpacity (1.0f);
    g.drawImageTransformed (sprite, juce::AffineTransform::translation (left, top).scaled (1.0f / scale));
}

// Colour ids that do not depend on the accent are set once here; setAccent then sets the ones that
// follow the accent.
GlassLookAndFeel::GlassLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::Label::textColourId, textSecondary);
    setColour (juce::Label::textWhenEditingColourId, textPrimary);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxTextColourId, textPrimary);
    setColour (juce::TextEditor::backgroundColourId, surface);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::textColourId, textPrimary);
    setColour (juce::ComboBox::backgroundColourId, surface);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::textColourId, textSecondary);
    setColour (juce::ComboBox::arrowColourId, textMuted);
    setColour (juce::PopupMenu::backgroundColourId, surface);
    setColour (juce::PopupMenu::textColourId, textSecondary);

    setAccent (glass::accent, glass::accentLight);
}

GlassLookAndFeel::~GlassLookAndFeel() = default;

// Must be called again after any accent change for menus, text selection and the caret to follow.
// The stored accent also feeds the slider drawing and the sprite lookup.
void GlassLookAndFeel::setAccent (juce::Colour newAccent, juce::Colour newAccentLight)
{
    accent = newAccent;
    accentLight = newAccentLight;

    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.9f));
    setColour (juce::PopupMenu::highlightedTextColourId, base);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.35f));
    setColour (juce::CaretComponent::caretColourId, accent);
}

// Passes the current accent along with the size and scale, so the sprites follow setAccent.
const juce::Image& GlassLookAndFeel::getKnobSprite (int size, float scale)
{
    return knobSprites.get (size, scale, accent);
}

void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    juce::Graphics::ScopedSaveState state (g);
    ScopedDimIfDisabled dim (g, button);

    // The face is inset 2 px on each side to leave room for the focus ring. A 100 by 30 button
    // gives a 96 by 26 face with radius 13, a lit pill at 2.6 px measuring 94.8 by 24.8, and a
    // ring at 0.6 px measuring 98.8 by 28.8.
    const auto w = juce::jmax (0.0f, (float) button.getWidth() - 4.0f);
    const auto h = juce::jmax (0.0f, (float) button.getHeight() - 4.0f);
    const auto radius = h / 2.0f;

    if (button.getToggleState())
        paintGlassPill (g, { 2.6f, 2.6f, juce::jmax (0.0f, w - 1.2f), juce::jmax (0.0f, h - 1.2f) }, accent,
                        accentLight, radius, down);
    else
        paintGlassButton (g, { 2.0f, 2.0f, w, h }, radius, highlighted, down);

    // The argument false means only this button's own focus counts, not focus held by a child.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle (0.6f, 0.6f, w + 2.8f, h + 2.8f, radius + 1.4f, 1.2f);
    }
}

juce::Font GlassLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ui::makeUiFont (10.5f, true).withExtraKerningFactor (0.08f);
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    juce::Graphics::ScopedSaveState state (g);
    ScopedDimIfDisabled dim (g, button);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The text gets a 4 px margin at each side and fits on a single line.
    const juce::Rectangle<int> area (4, 0, juce::jmax (0, button.getWidth() - 8), juce::jmax (0, button.getHeight()));
    const auto text = button.getButtonText();

    if (button.getToggleState())
    {
        // A soft dark copy one pixel lower makes the dark caption read as engraved in the lit pill.
        g.setColour (accent.darker (0.55f).withAlpha ((juce::uint8) 140));
        g.drawFittedText (text, area.translated (0, 1), juce::Justification::centred, 1);
        g.setColour (base);
        g.drawFittedText (text, area, juce::Justification::centred, 1);
    }
    else
    {
        // An unlit button brightens its text only while highlighted.
        g.setColour (highlighted ? textPrimary : textSecondary);
        g.drawFittedText (text, area, juce::Justification::centred, 1);
    }
}

// Menu text uses the regular UI face with glyph fallback, so that characters the face lacks can
// still show.
juce::Font GlassLookAndFeel::getPopupMenuFont() { return ui::withGlyphFallback (ui::makeUiFont (13.0f, false)); }

juce::Font GlassLookAndFeel::getAlertWindowMessageFont()
{
    return ui::withGlyphFallback (juce::LookAndFeel_V4::getAlertWindowMessageFont());
}

void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    const auto w = juce::jmax (0.0f, (float) width - 1.6f);
    const auto h = juce::jmax (0.0f, (float) height - 1.6f);
    // The 0.8 px inset keeps the 1 px focus outline, which is drawn on the face's edge, inside the
    // component.
    const juce::Rectangle<float> face (0.8f, 0.8f, w, h);

    paintGlassButton (g, face, 8.0f, box.isMouseOver (false), isButtonDown);

    // The argument true also counts focus held by the box's children, such as its editable label.
    if (box.hasKeyboardFocus (true))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle (face, 8.0f, 1.0f);
    }

    const auto right = 0.8f + w;
    const auto cy = 0.8f + h / 2.0f + 0.5f;
    juce::Path chevron;
    // A 8 px wide chevron sits between 18 and 10 px from the face's right edge and is nudged half
    // a pixel below the centre.
    chevron.startNewSubPath (right - 18.0f, cy - 2.0f);
    chevron.lineTo (right - 14.0f, cy + 2.5f);
    chevron.lineTo (right - 10.0f, cy - 2.0f);
    g.setColour (textMuted);
    g.strokePath (chevron, roundedStroke (1.6f));
}

juce::Font GlassLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return ui::withGlyphFallback (ui::makeUiFont (10.5f, true).withExtraKerningFactor (0.06f));
}

// Combo box labels, slider text boxes and all other labels each take their own path below.
void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A combo box shows its text on one line at its own size; a text too long for the box ends in an ellipsis.
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr && ! label.isBeingEdited())
    {
        // A disabled combo box label is drawn at half alpha.
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.fillAll (label.findColour (juce::Label::backgroundColourId));
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (getLabelFont (label));
        g.drawText (label.getText(), getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()),
                    label.getJustificationType(), true);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRect (label.getLocalBounds());
        return;
    }

    // Labels that do not belong to a slider get the stock drawing.
    if (sliderOwning (label) == nullptr)
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // While it is edited, the label's text editor draws itself.
    if (label.isBeingEdited())
        return;

    // A disabled slider's value text is drawn at 40 % alpha (102 of 255).
    g.setColour (label.isEnabled() ? textPrimary : textPrimary.withAlpha ((juce::uint8) 102));
    g.setFont (ui::makeUiFont (13.5f, true));
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1);
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label)
{
    // Slider labels use the same 13.5 px bold face as drawLabel; all other labels, combo box
    // labels included, keep their own font.
    return sliderOwning (label) != nullptr ? ui::makeUiFont (13.5f, true) : label.getFont();
}

// The text box is invisible when idle and shows the surface colour with an accent outline only
// while it is being edited.
juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, textPrimary);
    label->setColour (juce::Label::backgroundColourId, transparent);
    label->setColour (juce::Label::outlineColourId, transparent);
    label->setColour (juce::Label::backgroundWhenEditingColourId, surface);
    label->setColour (juce::Label::outlineWhenEditingColourId, accent.withAlpha ((juce::uint8) 153));
    return label;
}

void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    juce::Graphics::ScopedSaveState state (g);
    ScopedDimIfDisabled dim (g, slider);

    // Keeps 6 px of margin on every side and draws in the largest centred square that fits.
    const auto W = juce::jmax (0.0f, (float) width - 12.0f);
    const auto H = juce::jmax (0.0f, (float) height - 12.0f);
    const auto d = juce::jmin (W, H);

    if (d <= 0.0f)
        return;

    const auto left = (float) x + 6.0f + (W - d) / 2.0f;
    const auto top = (float) y + 6.0f + (H - d) / 2.0f;
    const auto r = d / 2.0f;
    const juce::Point<float> centre (left + r, top + r);
    // A knob smaller than its margins has no room for arcs; they are left out rather than drawn inside out.
    const auto arcRadius = juce::jmax (0.0f, r - 4.5f);
    const auto knobRadius = 0.66f * arcRadius;
    // sliderPos runs from 0 to 1 here, so the pointer angle interpolates between the start and end
    // angles.
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    const auto scale = physicalScaleOf (g);
    // The sprite is twice the knob radius, rounded, and at least 10 px wide.
    drawSpriteCentred (g, getKnobSprite (juce::jmax (10, juce::roundToInt (2.0f * knobRadius)), scale), centre, scale);

    // The hover or focus ring lies 1 px outside the knob's square.
    const auto ring = juce::Rectangle<float> (left - 1.0f, top - 1.0f, d + 2.0f, d + 2.0f);

    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (textPrimary.withAlpha (0.65f));
        g.drawEllipse (ring, 1.3f);
    }
    else if (slider.isMouseOverOrDragging())
    {
        g.setColour (textPrimary.withAlpha (0.25f));
        g.drawEllipse (ring, 0.8f);
    }

    // Tick marks need a gap of 10.5 px between the arc and the knob, that is an arc radius of
    // about 30.9 px. A 100 px square slider gives an arc radius of 39.5 and a knob radius of
    // 26.07, with ticks from 28.57 to 31.87 px; an 80 px square slider gets no ticks.
    if (arcRadius - knobRadius >= 10.5f)
    {
        const auto inner = knobRadius + 2.5f;
        const auto outer = juce::jmin (arcRadius - 5.0f, knobRadius + 5.8f);

        // 21 ticks, where ticks 0, 5, 10, 15 and 20 mark the quarters and are drawn brighter.
        for (int i = 0; i <= 20; ++i)
        {
            const auto tickAngle = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
            g.setColour (textDim.withAlpha (i % 5 == 0 ? 0.55f : 0.32f));
            g.drawLine (
                juce::Line<float> (pointOnCircle (centre, inner, tickAngle), pointOnCircle (centre, outer, tickAngle)),
                1.0f);
        }
    }

    if (arcRadius > 0.0f)
    {
        g.setColour (outline.withAlpha ((juce::uint8) 230));
        g.strokePath (centredArc (centre, arcRadius, startAngle, endAngle), roundedStroke (1.6f));

        // A value this close to the start draws no value arc, only the empty track.
        if (sliderPos > 0.004f)
        {
            const auto valueArc = centredArc (centre, arcRadius, startAngle, angle);
            // A wide, faint stroke under the 3 px gradient stroke gives the value arc its glow.
            g.setColour (accent.withAlpha ((juce::uint8) 41));
            g.strokePath (valueArc, roundedStroke (9.0f));
            g.setGradientFill (juce::ColourGradient (accent, centre.x - arcRadius, centre.y + arcRadius, accentLight,
                                                     centre.x + arcRadius, centre.y - arcRadius, false));
            g.strokePath (valueArc, roundedStroke (3.0f));
        }
    }

    if (knobRadius > 0.0f)
    {
        g.setColour (textPrimary.withAlpha ((juce::uint8) 235));
        // The pointer runs from 45 % to 88 % of the knob radius, leaving the centre of the sprite
        // clear.
        g.drawLine (juce::Line<float> (pointOnCircle (centre, 0.45f * knobRadius, angle),
                                       pointOnCircle (centre, 0.88f * knobRadius, angle)),
                    2.0f);
    }

    if (arcRadius > 0.0f)
    {
        // The value dot sits on the arc at the pointer's angle, as a 9 px halo around a 4.2 px
        // core.
        const auto dot = pointOnCircle (centre, arcRadius, angle);
        g.setColour (accentLight.withAlpha ((juce::uint8) 89));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
        g.setColour (accentLight);
        g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot));
    }
}

void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    // Only the two plain linear styles are drawn here; two-value, bar and other styles go to
    // LookAndFeel_V4.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
        return;
    }

    juce::Graphics::ScopedSaveState state (g);
    ScopedDimIfDisabled dim (g, slider);

    const auto horizontal = style == juce::Slider::LinearHorizontal;
    // The track is 5 px thick with 4 px of room at each end, and never shorter than 8 px.
    const auto tw = horizontal ? juce::jmax ((float) width - 8.0f, 8.0f) : 5.0f;
    const auto th = horizontal ? 5.0f : juce::jmax ((float) height - 8.0f, 8.0f);
    const auto tx = (float) x + ((float) width - tw) / 2.0f;
    const auto ty = (float) y + ((float) height - th) / 2.0f;

    g.setColour (well);
    g.fillRoundedRectangle (tx, ty, tw, th, 2.5f);

    // A dark line along the top or left edge and a faint light line just past the bottom or right
    // edge make the track look sunken.
    g.setColour (black.withAlpha ((juce::uint8) 115));
    g.fillRect (horizontal ? juce::Rectangle<float> (tx + 1.5f, ty, juce::jmax (0.0f, tw - 3.0f), 1.2f)
                           : juce::Rectangle<float> (tx, ty + 1.5f, 1.2f, juce::jmax (0.0f, th - 3.0f)));

    g.setColour (white.withAlpha ((juce::uint8) 15));
    g.fillRect (horizontal ? juce::Rectangle<float> (tx + 1.5f, ty + th + 0.4f, tw - 3.0f, 1.0f)
                           : juce::Rectangle<float> (tx + tw + 0.4f, ty + 1.5f, 1.0f, th - 3.0f));

    // sliderPos is a pixel coordinate here. It is clamped to the track, and a vertical fill runs
    // from it down to the bottom.
    const auto p = horizontal ? juce::jlimit (tx, tx + tw, sliderPos) : juce::jlimit (ty, ty + th, sliderPos);
    const auto fill =
        horizontal ? juce::Rectangle<float> (tx, ty, p - tx, th) : juce::Rectangle<float> (tx, p, tw, ty + th - p);
    const auto fillLength = horizontal ? fill.getWidth() : fill.getHeight();

    // A fill of a pixel or less is not drawn.
    if (fillLength > 1.0f)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 51));
        g.fillRoundedRectangle (fill.expanded (2.0f), 4.5f);
        g.setGradientFill (juce::ColourGradient (accent, fill.getBottomLeft(), accentLight, fill.getTopRight(), false));
        g.fillRoundedRectangle (fill, 2.5f);
    }

    // The thumb is the slider's cross size minus 4, kept within 12..20: a 30 px tall horizontal
    // slider gets 20, and a 14 px one gets 12.
    const auto thumbSize = juce::jlimit (12, 20, (horizontal ? height : width) - 4);
    const auto thumbCentre =
        horizontal ? juce::Point<float> (p, ty + th / 2.0f) : juce::Point<float> (tx + tw / 2.0f, p);
    const auto scale = physicalScaleOf (g);
    drawSpriteCentred (g, getKnobSprite (thumbSize, scale), thumbCentre, scale);

    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (textPrimary.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle ((float) x + 1.0f, (float) y + 1.0f, juce::jmax (0.0f, (float) width - 2.0f),
                                juce::jmax (0.0f, (float) height - 2.0f), 4.0f, 1.2f);
    }

    // The grip's half length is 21 % of the thumb: a 20 px thumb gets a 8.4 px line across the
    // track direction.
    const auto grip = 0.21f * (float) thumbSize;
    g.setColour (textPrimary.withAlpha ((juce::uint8) 235));

    if (horizontal)
        g.drawLine (thumbCentre.x, thumbCentre.y - grip, thumbCentre.x, thumbCentre.y + grip, 1.6f);
    else
        g.drawLine (thumbCentre.x - grip, thumbCentre.y, thumbCentre.x + grip, thumbCentre.y, 1.6f);
}
} // namespace ostryn4::glass
