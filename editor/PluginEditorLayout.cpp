/*
 * Lays out the editor's children from rectangles computed by qfnui::computeEditorLayout and
 * qfnui::computeBandBarLayout. resized first cancels any display interaction and returns early if
 * the editor is gone afterwards. It renders the glass background again only when the editor's
 * bounds change, then places header buttons, knobs, selectors, the spectrum display, the meters
 * and the floating bar. It also stores the area rectangles that the paint methods read, and
 * finishes by laying out the band bar. layoutBandBar moves only the controls of one band into that
 * bar.
 */
#include "editor/EditorLayout.h"
#include "editor/PluginEditor.h"

namespace
{
// A null component is skipped, so knobs and selectors that were never created are left alone.
void place (juce::Component* component, juce::Rectangle<int> bounds)
{
    if (component != nullptr)
        component->setBounds (bounds);
}
} // namespace

void QuillfenAudioProcessorEditor::resized()
{
    // A resize ends any drag, wheel gesture or open entry on the display before anything moves.
    const juce::Component::SafePointer<juce::Component> self (this);
    spectrumDisplay.cancelInteraction();

    // If the cancelled interaction left the editor deleted, nothing below may touch its members.
    if (self == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto l = qfnui::computeEditorLayout (w, h);

    const juce::Rectangle<int> editorBounds (0, 0, w, h);

    // Only a real change of size touches the cache, so repeated calls with the same bounds render
    // nothing.
    if (backgroundCache.bounds != editorBounds)
    {
        backgroundCache.bounds = editorBounds;

        // On screen the glass waits until the size settles: a render costs more than a step of a drag on the grip.
        const auto showingGlass = backgroundCache.currentImage.isValid() && showingCheck.isShowing (*this);

        // The background is rendered only when sizeChanged agrees and both sides are positive; a
        // zero-width or zero-height editor never renders.
        if (resizeSettle.sizeChanged (showingGlass) && w > 0 && h > 0)
            backgroundCache.refresh();

        // FloatingBar::paint skips its grain while this is set, so the bar stays cheap to repaint
        // during a drag.
        floatingBar.grainWaits = resizeSettle.isWaiting();
    }

    headerArea = l.header;
    optionsButton.setBounds (l.optionsButton);
    linkAllButton.setBounds (l.linkAllButton);
    redoButton.setBounds (l.redoButton);
    undoButton.setBounds (l.undoButton);
    copyButton.setBounds (l.copyButton);
    slotBButton.setBounds (l.slotBButton);
    slotAButton.setBounds (l.slotAButton);
    presetBox.setBounds (l.presetBox);

    if (updateNotice != nullptr)
    {
        updateNotice->setChipBounds (l.updateChip);
        updateNotice->setBounds (editorBounds);
    }

    for (auto* knob : { harmInKnob.get(), harmOutKnob.get(), lookaheadKnob.get(), mixKnob.get(), outputKnob.get() })
        if (knob != nullptr)
            knob->setScale (l.knobScale);

    outputArea = l.outputArea;
    place (outputKnob.get(), l.outputKnob);
    place (mixKnob.get(), l.mixKnob);
    place (lookaheadKnob.get(), l.lookaheadKnob);
    outputStageArea = l.outputStage;

    harmonicsArea = l.harmonicsArea;
    place (harmInKnob.get(), l.harmInKnob);
    place (harmInModeSelector.get(), l.harmInModeSelector);
    place (harmOsSelector.get(), l.harmOsSelector);
    harmCompButton.setBounds (l.harmCompButton);
    place (harmOutKnob.get(), l.harmOutKnob);
    harmonicsFlowArea = l.harmonicsFlow;
    // Marks the panel image stale so paint renders it at the new size.
    harmonicsImageDirty = true;

    spectrumDisplay.setPlotInsets (l.plotLeft, l.plotRight, l.plotBottom);
    spectrumDisplay.setBounds (l.spectrum);

    inputMeter.setBounds (l.inputMeter);
    outputMeter.setBounds (l.outputMeter);

    bandBarArea = l.bandBar;
    floatingBar.setBounds (l.floatingBar);

    // Runs last because it reads bandBarArea, which is set just above.
    layoutBandBar (selectedBand);
}

void QuillfenAudioProcessorEditor::layoutBandBar (int band)
{
    // A band of -1 (none shown) or past numBands leaves every control where it is.
    if (band < 0 || band >= numBands)
        return;

    const auto bar = qfnui::computeBandBarLayout (bandBarArea, getWidth(), getHeight());

    // With no band bar layout, statusArea keeps its earlier value and no control moves.
    if (! bar)
        return;

    statusArea = bar->status;

    // Only the band on show moves; the hidden sets keep their bounds until they are shown.
    auto& c = bandControls[(size_t) band];
    place (c.muteButton.get(), bar->muteButton);
    place (c.soloButton.get(), bar->soloButton);
    place (c.onButton.get(), bar->onButton);
    place (c.detectSelector.get(), bar->detectSelector);
    place (c.modeSelector.get(), bar->modeSelector);

    const auto knobs = c.getKnobs();

    // Knob i of the band goes into rectangle i of the bar, so both lists must use the same order.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        if (knobs[i] != nullptr)
        {
            knobs[i]->setScale (bar->knobScale);
            knobs[i]->setBounds (bar->knobs[i]);
        }
    }
}
