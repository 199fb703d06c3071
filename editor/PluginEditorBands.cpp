/*
 * Builds one band's controls and wires them to that band's parameters. buildBandControls makes the
 * knobs from the band knob definitions, and it makes the detector and mode selectors only when
 * those parameters exist. It also makes the ON, SOLO and MUTE toggle buttons with attachments,
 * sets the tooltips and adds every control hidden. setupBandKnobFormats, called from it, gives
 * each knob its display suffix or text functions and the parser for values typed into its readout.
 * Parameter IDs come from bandParameterId with the band index, so each index gets its own set.
 */
#include "editor/BandColours.h"
#include "editor/KnobFormats.h"
#include "editor/PluginEditor.h"
#include "editor/Utf8.h"

using qfnui::utf8;

// b must be a valid index into bandControls, since nothing here clamps it.
void QuillfenAudioProcessorEditor::buildBandControls (int b)
{
    auto& apvts = processorRef.apvts;
    auto& c = bandControls[(size_t) b];
    const auto id = [b] (const char* name) { return bandParameterId (b, name); };

    // 1. Knobs, THRESHOLD to DET HPF.
    std::unique_ptr<qfnui::PrecisionKnob>* knobSlots[] { &c.thresholdKnob, &c.ratioKnob,  &c.kneeKnob,  &c.attackKnob,
                                                         &c.releaseKnob,   &c.makeupKnob, &c.rangeKnob, &c.detHpfKnob };

    // Slot i receives definition i. The definitions must therefore list the knobs in the slots'
    // order and number no more than the eight slots.
    for (size_t i = 0; i < qfnui::bandKnobDefinitions.size(); ++i)
    {
        const auto& definition = qfnui::bandKnobDefinitions[i];
        *knobSlots[i] = std::make_unique<qfnui::PrecisionKnob> (apvts, id (definition.shortName), definition.label,
                                                                definition.defaultValue,
                                                                qfnui::makeBandKnobFeel (definition), false);
    }

    // 2, 3. Selectors in the band's colour.
    if (auto* detector = apvts.getParameter (id ("detector")))
        c.detectSelector = std::make_unique<ostryn4::glass::SegmentSelector> (
            *detector, juce::StringArray { "RMS", "PEAK" }, true, "DETECT", &processorRef.undoManager);

    // As with the detector, a missing mode parameter leaves its selector null, and every later use
    // checks for that.
    if (auto* mode = apvts.getParameter (id ("mode")))
        c.modeSelector = std::make_unique<ostryn4::glass::SegmentSelector> (*mode, juce::StringArray { "DOWN", "UP" },
                                                                            true, "MODE", &processorRef.undoManager);

    // Selectors start in the band's own colour, not the editor's current accent; applyAccentColour
    // later overwrites only the shown band's pair.
    const auto colour = qfnui::bandAccentColours[(size_t) b];

    for (auto* selector : { c.detectSelector.get(), c.modeSelector.get() })
    {
        if (selector != nullptr)
        {
            selector->accent = colour;
            selector->accentLight = colour.brighter (0.35f);
            selector->repaint();
            // Gives the selector the editor's way of flushing edits still waiting in the tree into
            // the undo history.
            selector->recordPendingChanges = [this] { recordPendingParameterChanges(); };
        }
    }

    // 4, 5. The ON / SOLO / MUTE chips.
    c.onButton = std::make_unique<juce::TextButton> ("ON");
    c.soloButton = std::make_unique<juce::TextButton> ("SOLO");
    c.muteButton = std::make_unique<juce::TextButton> ("MUTE");

    // Clicking flips each button's toggle state, which the attachments below carry to the on, solo
    // and mute parameters.
    for (auto* button : { c.onButton.get(), c.soloButton.get(), c.muteButton.get() })
        button->setClickingTogglesState (true);

    c.onAttachment = makeButtonAttachment (apvts, id ("on"), *c.onButton);
    c.soloAttachment = makeButtonAttachment (apvts, id ("solo"), *c.soloButton);
    c.muteAttachment = makeButtonAttachment (apvts, id ("mute"), *c.muteButton);

    // 6. Taking hold of the threshold here lets go of any drag of it on the display.
    c.thresholdKnob->onInteractionStart = [this] { spectrumDisplay.cancelInteraction(); };

    // 7.
    setupBandKnobFormats (c);

    // 8, 9. Tooltips; a band knob's readout shows exactly its dial's.
    for (size_t i = 0; i < qfnui::bandKnobDefinitions.size(); ++i)
        knobSlots[i]->get()->slider.setTooltip (utf8 (qfnui::bandKnobDefinitions[i].tooltip));

    // These tooltips are null-checked because the selectors may be missing. The buttons need no
    // check, since they are always made above.
    if (c.detectSelector != nullptr)
        c.detectSelector->setTooltip (utf8 ("DETECT — RMS averages the level (smooth); PEAK follows transients"));

    if (c.modeSelector != nullptr)
        c.modeSelector->setTooltip (
            utf8 ("MODE — DOWN compresses above the threshold; UP lifts quiet signal below it"));

    c.onButton->setTooltip (utf8 ("ON — engages compression for this band"));
    c.soloButton->setTooltip (utf8 ("SOLO — hear this band alone"));
    c.muteButton->setTooltip (utf8 ("MUTE — silences this band"));

    for (auto* knob : c.getKnobs())
        knob->readout.setTooltip (knob->slider.getTooltip());

    // 10. Hidden until the band is shown, above the floating bar and below everything added later.
    for (auto* component : c.getComponents())
    {
        if (component != nullptr)
        {
            // addChildComponent does not change visibility, so hiding first keeps every control
            // out of sight until showOnlyBandControls picks this band.
            component->setVisible (false);
            addChildComponent (component);
        }
    }
}

// Sets how each slider shows its value and reads it back, then how text typed into each knob's
// readout is parsed.
void QuillfenAudioProcessorEditor::setupBandKnobFormats (BandControls& c)
{
    // These three get only a dB suffix on the slider's default number text. Ratio, release, DET
    // HPF and range get their own text and parse functions instead.
    for (auto* knob : { c.thresholdKnob.get(), c.makeupKnob.get(), c.kneeKnob.get() })
        knob->slider.setTextValueSuffix (" dB");

    c.ratioKnob->slider.textFromValueFunction = qfnui::ratioText;
    c.ratioKnob->slider.valueFromTextFunction = qfnui::ratioParse;
    c.attackKnob->slider.setTextValueSuffix (" ms");
    c.releaseKnob->slider.textFromValueFunction = qfnui::releaseText;
    c.releaseKnob->slider.valueFromTextFunction = qfnui::releaseParse;
    c.detHpfKnob->slider.textFromValueFunction = qfnui::detHpfText;
    c.detHpfKnob->slider.valueFromTextFunction = qfnui::detHpfParse;
    c.rangeKnob->slider.textFromValueFunction = qfnui::rangeText;
    c.rangeKnob->slider.valueFromTextFunction = qfnui::rangeParse;

    // Each readout parser is chosen per knob. Threshold, knee and makeup share the decibel parser,
    // and attack and release share the time parser.
    installReadoutParser (*c.thresholdKnob, qfnui::decibelEntryParse);
    installReadoutParser (*c.kneeKnob, qfnui::decibelEntryParse);
    installReadoutParser (*c.makeupKnob, qfnui::decibelEntryParse);
    installReadoutParser (*c.ratioKnob, qfnui::ratioEntryParse);
    installReadoutParser (*c.attackKnob, qfnui::parseTimeMs);
    installReadoutParser (*c.releaseKnob, qfnui::parseTimeMs);
    installReadoutParser (*c.detHpfKnob, qfnui::parseFrequencyHz);
    installReadoutParser (*c.rangeKnob, qfnui::rangeEntryParse);

    // Runs last so each slider's shown text is rebuilt with the suffix or functions just
    // installed, rather than keeping text formatted before them.
    for (auto* knob : c.getKnobs())
        knob->slider.updateText();
}
