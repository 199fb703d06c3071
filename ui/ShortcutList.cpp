/*
 * Builds the rows of the shortcut guide and writes key presses as capitalised text. makeKeyText
 * joins the held modifiers' names, taken from getModifierKeyName, with keyName's name for the key
 * itself. addRow stamps each row with the list's current section, so addControlsSection sets that
 * section before adding its gesture rows, which carry no keys and no action.
 */
#include "ui/ShortcutList.h"

#include "ui/KnobFeel.h"

namespace ostryn4::ui
{
namespace
{
juce::String keyName (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Backspace and Delete share one name, so both read as DELETE.
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        return "DELETE";

    if (code == juce::KeyPress::tabKey)
        return "TAB";

    if (code == juce::KeyPress::returnKey)
        return "ENTER";

    if (code == juce::KeyPress::escapeKey)
        return "ESC";

    if (code == juce::KeyPress::spaceKey)
        return "SPACE";

    if (code == juce::KeyPress::leftKey)
        return "LEFT";

    if (code == juce::KeyPress::upKey)
        return "UP";

    if (code == juce::KeyPress::rightKey)
        return "RIGHT";

    if (code == juce::KeyPress::downKey)
        return "DOWN";

    const auto character = key.getTextCharacter();

    // A key with a printable text character (33 and above, so space and control characters are
    // excluded) is named by that character in capitals: 'a' gives "A".
    if (character >= 33)
        return juce::String::charToString (character).toUpperCase();

    // The framework's description of the key alone: the modifiers are already written in front of it.
    if (code < 33 || code > 126)
        return juce::KeyPress (code).getTextDescription().toUpperCase();

    // A printable key code without a text character is named by the code itself, upper-cased.
    return juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
}
} // namespace

void ShortcutList::addRow (juce::Array<juce::KeyPress> keys, juce::String keyText, juce::String description,
                           std::function<void()> action)
{
    // The row keeps the section in force now; changing section afterwards leaves earlier rows
    // where they are.
    rows.push_back ({ std::move (keyText), std::move (description), section, std::move (keys), std::move (action) });
}

void ShortcutList::addShortcut (const juce::KeyPress& key, juce::String description, std::function<void()> action)
{
    addRow (makeKeyPressArray ({ key }), makeKeyText (key), std::move (description), std::move (action));
}

void ShortcutList::addControlsSection()
{
    const auto scheme = getModifierScheme();

    section = "CONTROLS";

    addRow ({}, "Drag", "Adjust", {});
    // The fine and reset rows name whichever modifier keys the host's scheme assigns.
    addRow ({}, getModifierKeyName (scheme.fineModifier) + " + drag", "Fine adjust, 10x finer", {});
    addRow ({}, "Wheel", "Step on the parameter grid", {});
    addRow ({}, "SHIFT + wheel", "Fine steps", {});
    addRow ({}, "Double-click", "Reset to default; value box: type an exact value", {});
    addRow ({}, getModifierKeyName (scheme.resetModifier) + " + click", "Reset to default", {});
    addRow ({}, "ARROWS", "Nudge one grid step; SHIFT = fine", {});
}

juce::Array<juce::KeyPress> makeKeyPressArray (std::initializer_list<juce::KeyPress> keys)
{
    juce::Array<juce::KeyPress> result;

    for (const auto& key : keys)
        result.add (key);

    return result;
}

juce::String getModifierKeyName (juce::ModifierKeys::Flags modifier)
{
#if JUCE_MAC
    // On macOS the command flag is a separate key, written CMD. Elsewhere it equals the Ctrl flag
    // and falls through to CTRL.
    if (modifier == juce::ModifierKeys::commandModifier)
        return "CMD";
#endif

    // Elsewhere the command modifier is the Ctrl key itself.
    if (modifier == juce::ModifierKeys::ctrlModifier)
        return "CTRL";

    if (modifier == juce::ModifierKeys::altModifier)
        return "ALT";

    if (modifier == juce::ModifierKeys::shiftModifier)
        return "SHIFT";

    // Any other flag, such as a mouse button, has no name and gives an empty string.
    return {};
}

juce::String makeKeyText (const juce::KeyPress& key)
{
    const auto held = key.getModifiers().getRawFlags();
    // addIfNotAlreadyThere drops the second CTRL when command and Ctrl are the same flag.
    juce::StringArray words;

    // Outside macOS the command and Ctrl modifiers are one key, named once.
    for (const auto modifier : { juce::ModifierKeys::commandModifier, juce::ModifierKeys::ctrlModifier,
                                 juce::ModifierKeys::altModifier, juce::ModifierKeys::shiftModifier })
        if ((held & modifier) != 0)
            words.addIfNotAlreadyThere (getModifierKeyName (modifier));

    // The key's name always comes last. KeyPress('z', commandModifier) outside macOS adds CTRL
    // once, then has no text character and code 122, giving "CTRL Z".
    words.add (keyName (key));
    return words.joinIntoString (" ");
}

} // namespace ostryn4::ui
