/*
 * Turns typed crossover frequencies into hertz values clamped to the neighbours' margins, and
 * narrows what the entry box reacts to. crossoverEntryParse finds the unit suffix, scales
 * kilohertz by 1000, refuses values outside the audible span or any value when the limits leave no
 * room, and then clamps. A left press or Return opens the text field and Escape cancels it. The
 * wheel is swallowed, and plain or Shift arrows are consumed without changing the value.
 */
#include "editor/CrossoverValueEntry.h"

#include "ui/MenuClickShield.h"
#include "ui/NumberText.h"

#include <algorithm>

juce::String crossoverEntryText (float valueHz) { return juce::String (valueHz) + " Hz"; }

std::optional<float> crossoverEntryParse (const juce::String& text, CrossoverLimits limits)
{
    const auto trimmed = text.trim();
    juce::String unit ("Hz");
    // With neither suffix the unit handed on stays "Hz" and the factor stays 1.
    auto factor = 1.0f;

    if (trimmed.endsWithIgnoreCase ("kHz"))
    {
        unit = "kHz";
        factor = 1000.0f;
    }
    else if (trimmed.endsWithIgnoreCase ("k"))
    {
        unit = "k";
        factor = 1000.0f;
    }

    const auto number = ostryn4::ui::parseEnteredNumber (trimmed, unit);

    if (! number.has_value())
        return std::nullopt;

    // Example: a parsed 2.5 with the "k" suffix gives 2.5 × 1000 = 2500 Hz.
    const auto hz = *number * factor;

    // A NaN result also fails, because every comparison with NaN is false.
    if (! (hz >= audibleLowHz && hz <= audibleHighHz) || ! limits.hasRoom())
        return std::nullopt;

    // The audible test uses the raw value and the clamp uses the margins: with limits 500 to 1900,
    // a typed 2000 Hz passes the first test and becomes 1900.
    return std::clamp (hz, (float) limits.lo, (float) limits.hi);
}

CrossoverValueEntry::CrossoverValueEntry (juce::RangedAudioParameter& parameter, juce::String name,
                                          juce::String tooltip, juce::UndoManager* undo)
    : ParameterValueEntry (parameter, std::move (name), std::move (tooltip), undo)
{
}

void CrossoverValueEntry::mouseDown (const juce::MouseEvent& e)
{
    // No reset click here: a press only opens the text field.
    if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
        showEditor();
}

void CrossoverValueEntry::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The click after one that only closed a menu is a single click, and its press has acted already.
    if (ostryn4::ui::MenuClickShield::countClicks (e) >= 2)
        mouseDown (e);
}

void CrossoverValueEntry::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Swallowed, so that the display under the box does not step the crossover either.
}

bool CrossoverValueEntry::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey)
    {
        showEditor();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        cancelEdit();
        return true;
    }

    const auto mods = key.getModifiers().withoutMouseButtons();
    const auto plainOrShift =
        mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto isArrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey ||
                         code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    // Returning true marks plain or Shift arrows as used, so they go no further; other modifier
    // combinations return false and can reach other handlers.
    return plainOrShift && isArrow;
}
