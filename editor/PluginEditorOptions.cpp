/*
 * Builds the options popup menu and the keyboard shortcut sheet. buildShortcutList fills
 * shortcutList, and showShortcutSheet hands those rows to a sheet that is made on first use, so
 * the list must be built before the sheet is shown. showOptionsMenu builds a fresh menu each time
 * and remembers the modal window it opens. The low latency item reaches the editor through a safe
 * pointer, commits pending edits, toggles the parameter as one undo step and then updates the band
 * status.
 */
#include "editor/PluginEditor.h"
#include "editor/Utf8.h"

using qfnui::utf8;

void QuillfenAudioProcessorEditor::buildShortcutList()
{
    using ostryn4::ui::makeKeyPressArray;
    using ostryn4::ui::makeKeyText;
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    auto& list = shortcutList;

    // list.section is assigned before each group of rows, giving a controls section followed by
    // QUILLFEN and SPECTRUM DISPLAY rows.
    list.addControlsSection();

    // Key codes are lower-case letters without a text character, so either case of the letter matches.
    list.section = "QUILLFEN";
    list.addShortcut (juce::KeyPress ('z', command, 0), "Undo", [this] { undoLastEdit(); });
    const juce::KeyPress redoZ ('z', command | shift, 0), redoY ('y', command, 0);
    // Redo answers to two key presses; both go into one row, and its key text joins their names
    // with " or ".
    list.addRow (makeKeyPressArray ({ redoZ, redoY }), makeKeyText (redoZ) + " or " + makeKeyText (redoY), "Redo",
                 [this] { redoLastEdit(); });
    // This row and the display rows below carry no key presses and no action, only the key text
    // and what it does.
    list.addRow ({}, "1 to 6", utf8 ("Show that band — the control bar retargets"), {});
    list.addShortcut (juce::KeyPress ('s', 0, 0), "Solo the shown band", [this] { toggleSelectedBandFlag ("solo"); });
    list.addShortcut (juce::KeyPress ('m', 0, 0), "Mute the shown band", [this] { toggleSelectedBandFlag ("mute"); });
    list.addShortcut (juce::KeyPress ('b', 0, 0), "Bypass the shown band (its ON chip)",
                      [this] { toggleSelectedBandFlag ("on"); });
    list.addShortcut (juce::KeyPress ('a', 0, 0), "Toggle the A / B slot",
                      [this]
                      {
        // The slot switches only when finishPendingEdits succeeds, so the switch never happens
        // while an edit is still open.
        if (finishPendingEdits())
            processorRef.switchStateSlot (! processorRef.isUsingB());
    });
    list.addRow ({}, "?", "Open this shortcut sheet", {});

    list.section = "SPECTRUM DISPLAY";
    list.addRow ({}, "Drag a crossover", "Move the band split, anchored; SHIFT = fine", {});
    list.addRow ({}, "Wheel over a crossover", "Step a semitone; SHIFT = 10 cents", {});
    list.addRow ({}, "TAB / ARROWS", "Display focused: choose a split, then move it; SHIFT = fine", {});
    list.addRow ({}, "Drag a threshold", "Snaps to whole dB; SHIFT = fine, detents off", {});
    list.addRow ({}, "Wheel over a threshold", "Step 1.0 dB; SHIFT = 0.1 dB", {});
    list.addRow ({}, "Double-click / Enter split", "Type exact Hz or kHz; constrained by adjacent splits", {});
    list.addRow ({}, "Double-click a threshold", "Reset it to the default", {});
    list.addRow ({}, "Click a band", "Select it; the S / M badges toggle solo and mute", {});
}

juce::PopupMenu QuillfenAudioProcessorEditor::buildOptionsMenu()
{
    juce::PopupMenu menu;
    // The menu is given the editor's look and feel, so it is drawn in the same style as the
    // editor.
    menu.setLookAndFeel (&lookAndFeel);

    // The menu outlives nothing, but its items may run after the editor has gone.
    const juce::Component::SafePointer<juce::Component> safeEditor (this);
    // Read once while the menu is built; the tick shows the value at that moment and does not
    // follow later changes while the menu is open.
    const auto lowLatency = lowLatencyValue != nullptr && lowLatencyValue->load() > 0.5f;

    menu.addItem ("Low Latency (suppress input OS)", true, lowLatency,
                  [safeEditor]
                  {
        // The item reaches the editor only through findEditor on the safe pointer, never through a
        // captured this.
        if (auto* editor = findEditor (safeEditor))
            editor->toggleLowLatency();
    });
    menu.addSeparator();
    uiOptions.addOptionsSection (menu);
    uiOptions.addShortcutsItem (menu, [this] { showShortcutSheet(); });
    return menu;
}

void QuillfenAudioProcessorEditor::showOptionsMenu()
{
    // Only a modal component that differs from the one before the call is taken as the menu's
    // window; if none appeared, optionsMenuWindow keeps its old value.
    auto* modalBefore = juce::Component::getCurrentlyModalComponent();

    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options()
                                          .withMousePosition()
                                          .withTargetComponent (&optionsButton)
                                          .withDeletionCheck (*this)
                                          .withMinimumWidth (250));

    // The menu's window is made and made modal before the call returns.
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != modalBefore)
        optionsMenuWindow = modal;
}

void QuillfenAudioProcessorEditor::toggleLowLatency()
{
    const juce::Component::SafePointer<juce::Component> self (this);

    // If pending edits cannot be finished, the parameter is left as it is.
    if (! finishPendingEdits())
        return;

    toggleParameterAsUndoStep (ParamIDs::lowLatency, "Low latency");

    // The OS selector, the COMP button and the harmonics note follow at once, not at the next frame.
    if (self != nullptr)
        updateBandStatus();
}

void QuillfenAudioProcessorEditor::showShortcutSheet()
{
    // The sheet is made once and added hidden; later calls reuse it.
    if (shortcutSheet == nullptr)
    {
        shortcutSheet = std::make_unique<ostryn4::ui::ShortcutSheet> ("Keyboard shortcuts",
                                                                      "The plugin's shortcut and gesture guide");
        addChildComponent (*shortcutSheet);
    }

    // Bounds and rows are set again on every call, so the sheet follows the current editor size
    // and the current shortcutList.
    shortcutSheet->setBounds (getLocalBounds());
    shortcutSheet->setRows (shortcutList.rows);
    shortcutSheet->setVisible (true);
    shortcutSheet->toFront (true);
    shortcutSheet->grabKeyboardFocus();
}
