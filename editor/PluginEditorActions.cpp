#include "editor/BandColours.h"
#include "editor/PluginEditor.h"

bool QuillfenAudioProcessorEditor::finishPendingEdits()
{
    // Ending a gesture tells the host, which may delete the editor: check after every call that can do that.
    const juce::Component::SafePointer<juce::Component> self (this);
    spectrumDisplay.cancelInteraction();

    if (self == nullptr)
        return false;

    for (auto& band : bandControls)
    {
        for (auto* knob : band.getKnobs())
        {
            if (knob == nullptr)
                continue;

            knob->endInteraction();

            if (self == nullptr)
                return false;
        }
    }

    for (auto* knob : { harmInKnob.get(), harmOutKnob.get(), lookaheadKnob.get(), mixKnob.get(), outputKnob.get() })
    {
        if (knob == nullptr)
            continue;

        knob->endInteraction();

        if (self == nullptr)
            return false;
    }

    std::vector<ostryn4::glass::SegmentSelector*> selectors { harmInModeSelector.get(), harmOsSelector.get() };

    for (auto& band : bandControls)
    {
        selectors.push_back (band.detectSelector.get());
        selectors.push_back (band.modeSelector.get());
    }

    for (auto* selector : selectors)
    {
        if (selector == nullptr)
            continue;

        selector->endBurst();

        if (self == nullptr)
            return false;
    }

    return true;
}

void QuillfenAudioProcessorEditor::selectBand (int band)
{
    const juce::Component::SafePointer<juce::Component> self (this);
    const auto c = juce::jlimit (0, numBands - 1, band);

    if (c != selectedBand)
    {
        spectrumDisplay.cancelInteraction();

        if (self == nullptr)
            return;
    }

    selectedBand = c;

    if (! showOnlyBandControls (c))
        return;

    // The display answers with onBandSelected, which comes back here and finds the band already selected.
    if (spectrumDisplay.getSelectedBand() != c)
        spectrumDisplay.setSelectedBand (c);

    if (self == nullptr)
        return;

    layoutBandBar (c);
    statusKey = -1;

    if (! updateBandStatus())
        return;

    applyBandAccent (qfnui::bandAccentColours[(size_t) c]);
}

bool QuillfenAudioProcessorEditor::showOnlyBandControls (int band)
{
    // A hidden knob ends its edit first, and the host hearing of that may delete the editor.
    const juce::Component::SafePointer<juce::Component> self (this);

    for (int b = 0; b < numBands; ++b)
    {
        for (auto* component : bandControls[(size_t) b].getComponents())
        {
            if (component == nullptr)
                continue;

            if (b != band)
            {
                if (auto* knob = dynamic_cast<qfnui::PrecisionKnob*> (component))
                {
                    knob->endInteraction();

                    if (self == nullptr)
                        return false;
                }
            }

            component->setVisible (b == band);

            if (self == nullptr)
                return false;
        }
    }

    return true;
}

void QuillfenAudioProcessorEditor::applyBandAccent (juce::Colour colour)
{
    const auto showing = isShowing();

    if (! showing)
        accentAnimation.setImmediately (colour);
    else if (accentAnimation.target != colour)
        startAccentTransition (colour);

    spectrumDisplay.setAccentColour (colour, showing);
    tintBackgroundGlass (qfnui::adjustWarmHue (colour), showing);
    harmonicsImageDirty = true;
    applyAccentColour (accentAnimation.getCurrent());
    repaint();
}

void QuillfenAudioProcessorEditor::tintBackgroundGlass (juce::Colour tint, bool crossFade)
{
    auto& cache = backgroundCache;

    if (cache.initialised && cache.currentTint == tint)
        return;

    if (crossFade && cache.initialised && ! cache.bounds.isEmpty())
    {
        cache.previousTint = cache.currentTint;
        cache.currentTint = tint;
        std::swap (cache.previousImage, cache.currentImage);
        cache.render (cache.currentImage, cache.currentTint);
        cache.fadeDurationMs = 280.0f;
        cache.fadeElapsedMs = 0.0f;
    }
    else
    {
        cache.currentTint = cache.previousTint = tint;
        cache.fadeDurationMs = cache.fadeElapsedMs = 0.0f;
        cache.initialised = true;

        if (! cache.bounds.isEmpty())
            cache.render (cache.currentImage, cache.currentTint);
    }
}

void QuillfenAudioProcessorEditor::startAccentTransition (juce::Colour target)
{
    auto& a = accentAnimation;
    const auto from = a.getCurrent();

    a.startHue = from.getHue();
    a.startSaturation = from.getSaturation();
    a.startBrightness = from.getBrightness();
    a.startAlpha = (float) from.getAlpha() / 255.0f;
    a.target = target;
    a.endHue = target.getHue();
    a.endSaturation = target.getSaturation();
    a.endBrightness = target.getBrightness();
    a.endAlpha = (float) target.getAlpha() / 255.0f;

    // A grey end or start has no hue of its own: borrow the other's, so the move does not swing round the circle.
    if (a.endSaturation < 0.001f && a.startSaturation >= 0.001f)
        a.endHue = a.startHue;

    if (a.startSaturation < 0.001f && a.endSaturation >= 0.001f)
        a.startHue = a.endHue;

    a.hueDelta = a.endHue - a.startHue;

    if (a.hueDelta > 0.5f)
        a.hueDelta -= 1.0f;
    else if (a.hueDelta < -0.5f)
        a.hueDelta += 1.0f;

    a.durationMs = 280.0f;
    a.elapsedMs = 0.0f;
}

//==============================================================================
void QuillfenAudioProcessorEditor::recordPendingParameterChanges()
{
    // Copying the state is the tree's only public way to flush; the copy itself is dropped.
    processorRef.apvts.copyState();
}

void QuillfenAudioProcessorEditor::toggleParameterAsUndoStep (const juce::String& parameterID,
                                                              const juce::String& transactionName)
{
    auto& plugin = processorRef;
    auto* parameter = plugin.apvts.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    // Earlier edits still waiting for the tree's flush keep their own steps, and whatever comes after this toggle
    // (a knob drag going on, say) does not join its step.
    recordPendingParameterChanges();
    plugin.undoManager.beginNewTransaction (transactionName);

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    parameter->endChangeGesture();

    // The host may have deleted the editor meanwhile: only the processor is used from here on.
    plugin.apvts.copyState();
    plugin.undoManager.beginNewTransaction();
}

void QuillfenAudioProcessorEditor::toggleSelectedBandFlag (const char* name)
{
    toggleParameterAsUndoStep (bandParameterId (juce::jlimit (0, numBands - 1, selectedBand), name), {});
}

void QuillfenAudioProcessorEditor::undoLastEdit()
{
    if (! finishPendingEdits())
        return;

    // The edit just ended may not be in the history yet; without this, UNDO would step back past it.
    recordPendingParameterChanges();
    processorRef.undoManager.undo();
}

void QuillfenAudioProcessorEditor::redoLastEdit()
{
    if (! finishPendingEdits())
        return;

    recordPendingParameterChanges();
    processorRef.undoManager.redo();
}

namespace
{
ostryn4::ui::ParameterValueEntry* findOpenEntry (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* entry = dynamic_cast<ostryn4::ui::ParameterValueEntry*> (child);
            entry != nullptr && entry->isEditing() && entry->isShowing())
            return entry;

        if (auto* entry = findOpenEntry (*child))
            return entry;
    }

    return nullptr;
}
} // namespace

bool QuillfenAudioProcessorEditor::passKeyToOpenEntry (const juce::KeyPress& key)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    auto* entry = findOpenEntry (*this);
    return entry != nullptr && entry->passKeyToOpenField (key);
}

void QuillfenAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType) { clickFocusKeeper.focusChanged(); }

bool QuillfenAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys that reach us from a value box being typed in are the box's business.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    // So are those of a box open for typing whose field did not get the focus: no shortcut acts meanwhile.
    if (passKeyToOpenEntry (key))
        return true;

    if (shortcutSheet != nullptr && shortcutSheet->isVisible())
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            shortcutSheet->dismiss();
            return true;
        }

        return false;
    }

    // Space presses the focused button, as Return does.
    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        if (auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
            button != nullptr && isParentOf (button))
        {
            if (button->isEnabled())
                button->triggerClick();

            return true;
        }
    }

    const auto character = key.getTextCharacter();

    if (character == '?')
    {
        showShortcutSheet();
        return true;
    }

    const auto mods = key.getModifiers();

    if (! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && character >= '1' &&
        character < '1' + numBands)
    {
        selectBand ((int) (character - '1'));
        return true;
    }

    for (const auto& row : shortcutList.rows)
    {
        if (! row.action)
            continue;

        for (const auto& rowKey : row.keys)
        {
            // KeyPress equality: exact modifiers, either text character unset, key codes equal ignoring case.
            if (key == rowKey)
            {
                // A copy, as the action may delete the editor and with it the list.
                const auto action = row.action;
                action();
                return true;
            }
        }
    }

    return false;
}
