#include "editor/PluginEditor.h"

#include <algorithm>
#include <cmath>

void QuillfenAudioProcessorEditor::repaintWithin (juce::Rectangle<int> area)
{
    const auto visible = area.getIntersection (getLocalBounds());

    if (! visible.isEmpty())
        repaint (visible);
}

void QuillfenAudioProcessorEditor::onVBlank (double timestampSeconds)
{
    if (! showingCheck.isShowing (*this))
        return;

    // The watchdog hears of every vertical blank, also of those skipped below, and so stays quiet.
    frameWatchdog.lastExternalFrameTime = timestampSeconds;

    if (lastAcceptedVBlank >= 0.0)
    {
        const auto sinceAccepted = timestampSeconds - lastAcceptedVBlank;

        // A stamp behind the last accepted one means the clock started afresh: that frame runs, with no time
        // passed, rather than every frame being skipped until the clock has caught up again.
        if (sinceAccepted >= 0.0 && sinceAccepted < minFrameInterval)
            return;
    }

    lastAcceptedVBlank = timestampSeconds;

    auto deltaMs = 16.666666f;

    if (lastFrameTime >= 0.0)
    {
        deltaMs = (float) ((timestampSeconds - lastFrameTime) * 1000.0);
        deltaMs = deltaMs < 0.0f ? 0.0f : std::min (deltaMs, 100.0f);
    }

    lastFrameTime = timestampSeconds;
    onFrame (deltaMs);
}

void QuillfenAudioProcessorEditor::onFrame (float deltaMs)
{
    if (! showingCheck.isShowing (*this))
        return;

    const auto elapsedMs = std::max (deltaMs, 0.0f);
    takeKeyboardFocusOnShow (elapsedMs);
    advanceIntro (elapsedMs);
    advanceBackgroundFade (elapsedMs);
    renderGlassOnceSizeSettles (elapsedMs);
    advanceAccentTransition (elapsedMs);
    finishAnimationsIfHidden();
    updateMeters();
    updateHarmonicsGlow();

    // The display's step may end gestures, and the host may delete the editor while hearing of that.
    const juce::Component::SafePointer<juce::Component> self (this);
    spectrumDisplay.updateFrame (deltaMs);

    if (self == nullptr || ! updateBandStatus())
        return;

    advanceSelectorAnimations();
    followProcessorState();
}

void QuillfenAudioProcessorEditor::takeKeyboardFocusOnShow (float elapsedMs)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == this || isParentOf (focused))
    {
        keyboardFocusTaken = true;
        return;
    }

    // A window that gains the system's focus with nothing in it focused keeps the focus itself (the standalone
    // window does); the keys are meant for the editor.
    const auto onOwnWindow = focused != nullptr && focused->isParentOf (this);

    // Until the focus first comes in, ask while nobody has it: on the first frames the window may not be mapped yet,
    // and a host's window holds the system's focus outside the plug-in's. Later, nobody having it means the user is
    // elsewhere.
    constexpr auto askingMs = 2000.0f;

    if (! keyboardFocusTaken)
        msShownWithoutFocus += elapsedMs;

    const auto firstMoments = ! keyboardFocusTaken && msShownWithoutFocus < askingMs;

    if (onOwnWindow || (focused == nullptr && firstMoments))
        grabKeyboardFocus();
}

void QuillfenAudioProcessorEditor::advanceIntro (float elapsedMs)
{
    using ostryn4::glass::IntroAnimation;

    if (intro.state == IntroAnimation::done)
        return;

    // The frame that starts it does not advance it, so every group is seen at its start once.
    if (intro.state == IntroAnimation::start)
        intro.state = IntroAnimation::running;
    else
        intro.elapsedMs += elapsedMs;

    const auto lengthMs = std::max (520.0f, (float) (intro.groupCount - 1) * intro.staggerMs + intro.durationMs);

    if (intro.state == IntroAnimation::running && intro.elapsedMs >= lengthMs)
        intro.state = IntroAnimation::done;

    applyIntroAnimation();
    repaint();
}

void QuillfenAudioProcessorEditor::advanceBackgroundFade (float elapsedMs)
{
    if (backgroundCache.isFading())
        backgroundCache.fadeElapsedMs =
            std::min (backgroundCache.fadeDurationMs, backgroundCache.fadeElapsedMs + elapsedMs);
}

void QuillfenAudioProcessorEditor::renderGlassOnceSizeSettles (float elapsedMs)
{
    if (! resizeSettle.advance (elapsedMs))
        return;

    // The harmonics panel is still marked for rendering by the layout; the next paint makes it.
    backgroundCache.refresh();
    floatingBar.grainWaits = false;
    floatingBar.repaint();
    repaint();
}

void QuillfenAudioProcessorEditor::advanceAccentTransition (float elapsedMs)
{
    auto& accent = accentAnimation;

    if (accent.durationMs > 0.0f && accent.durationMs > accent.elapsedMs)
    {
        accent.elapsedMs = std::min (accent.durationMs, accent.elapsedMs + elapsedMs);
        applyAccentColour (accent.getCurrent());

        for (const auto& area : { statusArea, harmonicsArea, headerArea, outputArea })
            repaintWithin (area);
    }
}

void QuillfenAudioProcessorEditor::finishAnimationsIfHidden()
{
    auto& accent = accentAnimation;

    // An editor that went out of sight during this frame gets no more frames to finish its animations with.
    if (! showingCheck.isShowing (*this) &&
        (intro.state != ostryn4::glass::IntroAnimation::done || accent.durationMs > accent.elapsedMs))
    {
        intro.state = ostryn4::glass::IntroAnimation::done;
        accent.setImmediately (accent.target);
        applyIntroAnimation();
        applyAccentColour (accent.getCurrent());
    }
}

void QuillfenAudioProcessorEditor::updateMeters()
{
    const auto& engine = processorRef.engine;
    inputMeter.targetPeakDb = engine.inputPeakDb.load();
    inputMeter.targetRmsDb = engine.inputRmsDb.load();
    outputMeter.targetPeakDb = engine.outputPeakDb.load();
    outputMeter.targetRmsDb = engine.outputRmsDb.load();
    inputMeter.tick();
    outputMeter.tick();
}

void QuillfenAudioProcessorEditor::updateHarmonicsGlow()
{
    // The harmonics row glows with the bands' reduction and the input drive; smoothed per frame, not per ms.
    auto reductionDb = 0.0f;

    for (const auto& gainChange : processorRef.engine.bandGainChangeDb)
        reductionDb += std::max (0.0f, -gainChange.load());

    const auto drive = harmInValue != nullptr ? harmInValue->load() : 0.0f;
    const auto target = juce::jlimit (0.0f, 1.0f, reductionDb / 24.0f + 0.75f * drive);
    const auto glow = harmonicsGlow + (target - harmonicsGlow) * 0.18f;

    if (std::abs (glow - harmonicsGlow) > 0.003f)
        repaintWithin (harmonicsFlowArea.expanded (8));

    harmonicsGlow = glow;
}

void QuillfenAudioProcessorEditor::advanceSelectorAnimations()
{
    for (auto* selector : { harmInModeSelector.get(), harmOsSelector.get() })
        if (selector != nullptr)
            selector->advanceAnimation();

    auto& shown = bandControls[(size_t) juce::jlimit (0, numBands - 1, selectedBand)];

    for (auto* selector : { shown.detectSelector.get(), shown.modeSelector.get() })
        if (selector != nullptr)
            selector->advanceAnimation();
}

void QuillfenAudioProcessorEditor::followProcessorState()
{
    // The header follows the processor, whoever changed it: a host loading a state, undo, the A key.
    const auto usingB = processorRef.isUsingB();
    slotAButton.setToggleState (! usingB, juce::dontSendNotification);
    slotBButton.setToggleState (usingB, juce::dontSendNotification);
    linkAllButton.setToggleState (processorRef.isLinkAll(), juce::dontSendNotification);

    undoButton.setEnabled (processorRef.undoManager.canUndo());
    redoButton.setEnabled (processorRef.undoManager.canRedo());

    showPresetIdentity();
}

void QuillfenAudioProcessorEditor::showPresetIdentity()
{
    // A choice made in the box is applied by its change callback, which comes later: until then it stands.
    if (presetBox.hasChoicePending())
        return;

    const auto identity = processorRef.describeCurrentValues();
    const auto& user = identity.userPreset;
    presetManager.currentPresetName = user;

    if (user.isNotEmpty())
    {
        if (presetBox.getText() != user)
            presetBox.setText (user, juce::dontSendNotification);

        return;
    }

    // Nothing selected shows "PRESETS".
    const auto id = identity.program + 1;

    if (presetBox.getSelectedId() != id || presetBox.getText() != presetBox.getItemText (presetBox.indexOfItemId (id)))
        presetBox.setSelectedId (id, juce::dontSendNotification);
}
