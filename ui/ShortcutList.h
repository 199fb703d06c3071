#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace ostryn4::ui
{

/** One line of the shortcut guide: how its keys are written, what they do, the section it belongs to, and, for rows
    made from key presses, the presses it answers to and its action. */
struct ShortcutRow
{
    juce::String keyText;
    juce::String description;
    juce::String section;
    juce::Array<juce::KeyPress> keys;
    std::function<void()> action;
};

/** The editor's keyboard shortcuts and mouse gestures, grouped into sections, for acting on keys and for the
    shortcut sheet. */
struct ShortcutList
{
    /** Appends a row in the current section. */
    void addRow (juce::Array<juce::KeyPress> keys, juce::String keyText, juce::String description,
                 std::function<void()> action);

    /** Appends a row for one key press, written as makeKeyText writes it. */
    void addShortcut (const juce::KeyPress& key, juce::String description, std::function<void()> action);

    /** Starts the "CONTROLS" section with the toolkit's own gesture rows, naming the host's modifiers. */
    void addControlsSection();

    /** The section given to rows added from now on. */
    juce::String section;
    std::vector<ShortcutRow> rows;
};

juce::Array<juce::KeyPress> makeKeyPressArray (std::initializer_list<juce::KeyPress> keys);

/** How a modifier key is written in the guide, by its name on this platform: the command modifier is "CMD" on
    macOS and "CTRL" elsewhere (where it is the Ctrl key); then "CTRL", "ALT" and "SHIFT". */
juce::String getModifierKeyName (juce::ModifierKeys::Flags modifier);

/** How a key press is written in the guide: the names of the modifiers held ("CTRL", "ALT", "SHIFT" in this order,
    after "CMD" on macOS), then the key's name in capitals ("CTRL Z", "SHIFT F1", "ESC", "?"). */
juce::String makeKeyText (const juce::KeyPress& key);

} // namespace ostryn4::ui
