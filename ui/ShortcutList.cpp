#include "ui/ShortcutList.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ostryn4::ui
{
namespace
{
juce::String keyName (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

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

    if (character >= 33)
        return juce::String::charToString (character).toUpperCase();

    // The framework's description of the key alone: the modifiers are already written in front of it.
    if (code < 33 || code > 126)
        return juce::KeyPress (code).getTextDescription().toUpperCase();

    return juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
}
} // namespace

void ShortcutList::addRow (juce::Array<juce::KeyPress> keys, juce::String keyText, juce::String description,
                           std::function<void()> action)
{
    rows.push_back ({std::move (keyText), std::move (description), section, std::move (keys), std::move (action)});
}

void ShortcutList::addShortcut (const juce::KeyPress& key, juce::String description, std::function<void()> action)
{
    addRow (makeKeyPressArray ({key}), makeKeyText (key), std::move (description), std::move (action));
}

void ShortcutList::addControlsSection()
{
    const auto proTools = juce::PluginHostType().isProTools();

    section = "CONTROLS";

    // The modifiers named here are those of getModifierScheme for the same host.
    addRow ({}, "Drag", "Adjust", {});
    addRow ({}, proTools ? "CMD + drag" : "SHIFT + drag", "Fine adjust, 10x finer", {});
    addRow ({}, "Wheel", "Step on the parameter grid", {});
    addRow ({}, "SHIFT + wheel", "Fine steps", {});
    addRow ({}, "Double-click", "Reset to default; value box: type an exact value", {});
    addRow ({}, proTools ? "ALT + click" : "CMD + click", "Reset to default", {});
    addRow ({}, "ARROWS", "Nudge one grid step; SHIFT = fine", {});
}

juce::Array<juce::KeyPress> makeKeyPressArray (std::initializer_list<juce::KeyPress> keys)
{
    juce::Array<juce::KeyPress> result;

    for (const auto& key : keys)
        result.add (key);

    return result;
}

juce::String makeKeyText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::StringArray words;

    if (mods.isCtrlDown())
        words.add ("CTRL");

    if (mods.isAltDown())
        words.add ("ALT");

    if (mods.isShiftDown())
        words.add ("SHIFT");

    words.add (keyName (key));
    return words.joinIntoString (" ");
}

} // namespace ostryn4::ui
