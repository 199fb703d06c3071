/*
 * Derives the selected band's status line, the harmonics note and the enabled state and tooltips
 * of the harmonics and band controls from parameter atomics. updateBandStatus snapshots the values
 * with readBandStatusInputs and compares them in rememberStatusInputs. Only on a change does it
 * build a BandStatus with describeBandStatus, apply it to the OS selector, the COMP button and the
 * band's controls, and repaint. It returns false when enabling or disabling a knob left the editor
 * or that knob deleted; callers must then stop touching the editor.
 */
#include "editor/EditorDrawing.h"
#include "editor/PluginEditor.h"

namespace
{
// A missing parameter reads as off; a value above 0.5 reads as on.
bool isSet (const std::atomic<float>* value) { return value != nullptr && value->load() > 0.5f; }

// A host may send anything; a crossover that is not a finite number reads as its default, as in the display.
float crossoverHz (const std::atomic<float>* value, size_t index, float whenMissing)
{
    if (value == nullptr)
        return whenMissing;

    const auto hz = value->load();
    // whenMissing covers a null pointer; a NaN or infinite value takes the default at that
    // crossover index instead.
    return std::isfinite (hz) ? hz : crossoverDefaultsHz[index];
}

// The first that applies: MUTED, SOLO EXCLUDED, COMP OFF, UPWARD LIFT, else DOWNWARD.
const char* describeBandState (const QuillfenAudioProcessorEditor::BandStatusInputs& in)
{
    switch (in.exclusion)
    {
        case BandExclusion::muted:
            return "MUTED";
        case BandExclusion::soloExcluded:
            return "SOLO EXCLUDED";
        case BandExclusion::none:
            break;
    }

    // A band that is off reads COMP OFF even when it is upward; the mode decides only for a band
    // that is on.
    return ! in.on ? "COMP OFF" : in.upward ? "UPWARD LIFT" : "DOWNWARD";
}
} // namespace

juce::String QuillfenAudioProcessorEditor::formatFrequencyLabel (float hz)
{
    // 2500 Hz gives "2.50 kHz", and 1000 Hz exactly gives "1.00 kHz".
    if (hz >= 1000.0f)
        return juce::String ((double) hz / 1000.0, 2) + " kHz";

    // The framework's plain form: six significant digits at most, no trailing zeros.
    return juce::String ((double) hz) + " Hz";
}

float QuillfenAudioProcessorEditor::getOsSelectorAlpha() const
{
    // A disabled OS selector is dimmed to 0.42 of the harmonics row's intro opacity.
    const auto dim = harmOsSelector != nullptr && ! harmOsSelector->isEnabled() ? 0.42f : 1.0f;
    return qfnui::getIntroGroup (intro, 3).progress * dim;
}

bool QuillfenAudioProcessorEditor::updateBandStatus()
{
    // With no band selected there is nothing to describe, and true means the editor is still
    // usable.
    if (selectedBand < 0)
        return true;

    const auto inputs = readBandStatusInputs();

    // Runs every frame: with nothing changed it touches nothing.
    if (! rememberStatusInputs (inputs))
        return true;

    const auto status = describeBandStatus (inputs);
    statusText = status.line;
    harmonicsNote = status.harmonicsNote;
    applyHarmonicsStatus (status);

    auto& controls = bandControls[(size_t) inputs.band];

    // false is passed straight up, skipping tooltips and repaints on an editor that may be gone.
    if (! enableBandControls (controls, status.bandControlsEnabled))
        return false;

    setBandTooltips (controls, status);
    repaintWithin (bandBarArea);
    repaintWithin (harmonicsArea);
    return true;
}

QuillfenAudioProcessorEditor::BandStatusInputs QuillfenAudioProcessorEditor::readBandStatusInputs() const
{
    const auto b = selectedBand;
    const auto i = (size_t) b;
    auto anySolo = false;

    // anySolo covers every band, so a solo on any other band can exclude this one.
    for (const auto* value : bandSoloValues)
        anySolo = anySolo || isSet (value);

    BandStatusInputs inputs;
    inputs.band = b;
    inputs.on = isSet (bandOnValues[i]);
    inputs.exclusion = getBandExclusion (isSet (bandMuteValues[i]), isSet (bandSoloValues[i]), anySolo);
    inputs.upward = isSet (bandModeValues[i]);
    inputs.audible = isSet (harmInModeValue);
    inputs.lowLatency = isSet (lowLatencyValue);
    // Band 0 starts at audibleLowHz and the last band ends at audibleHighHz; band b otherwise
    // spans crossovers b−1 and b. Band 2, for example, uses crossovers 1 and 2.
    inputs.lowHz = b == 0 ? audibleLowHz : crossoverHz (crossoverValues[i - 1], i - 1, audibleLowHz);
    inputs.highHz = b == numBands - 1 ? audibleHighHz : crossoverHz (crossoverValues[i], i, audibleHighHz);
    return inputs;
}

bool QuillfenAudioProcessorEditor::rememberStatusInputs (const BandStatusInputs& inputs)
{
    // The band number takes the values below 8 and each flag has its own power of two. Band 2, on
    // and upward gives 2 + 8 + 64 = 74.
    const auto key = inputs.band + 8 * (int) inputs.on + 16 * (int) (inputs.exclusion == BandExclusion::muted) +
                     32 * (int) (inputs.exclusion == BandExclusion::soloExcluded) + 64 * (int) inputs.upward +
                     128 * (int) inputs.audible + 256 * (int) inputs.lowLatency;

    // The edge frequencies are not in the key, so they are compared separately within
    // approximatelyEqual's tolerance.
    if (key == statusKey && juce::approximatelyEqual (inputs.lowHz, statusLow) &&
        juce::approximatelyEqual (inputs.highHz, statusHigh))
        return false;

    statusKey = key;
    statusLow = inputs.lowHz;
    statusHigh = inputs.highHz;
    return true;
}

QuillfenAudioProcessorEditor::BandStatus QuillfenAudioProcessorEditor::describeBandStatus (const BandStatusInputs& in)
{
    BandStatus status;
    status.line = "BAND " + juce::String (in.band + 1) + "   " + formatFrequencyLabel (in.lowHz) + " - " +
                  formatFrequencyLabel (in.highHz) + "   " + describeBandState (in);

    // A band that is both excluded and off shows both states, for example "MUTED / COMP OFF".
    if (! in.on && in.exclusion != BandExclusion::none)
        status.line += " / COMP OFF";

    // Detector-only mode takes precedence over low latency, which takes precedence over the normal
    // note.
    status.harmonicsNote = ! in.audible    ? "DETECTOR DRIVE  /  OS + INPUT COMP STORED"
                           : in.lowLatency ? "AUDIBLE PRE-SAT  /  OS OFF: LOW LATENCY"
                                           : "AUDIBLE PRE-SAT  /  OUT EXCITER AUTO-MATCHED";

    // OS is usable only for audible pre-saturation and only without low latency; COMP needs
    // audible mode alone.
    status.osEnabled = in.audible && ! in.lowLatency;
    status.osTooltip =
        ! in.audible    ? "OS is stored while Detector Only mode is selected. It applies to audible pre-saturation."
        : in.lowLatency ? "OS is suppressed by Low Latency in Options. Lookahead remains active and still adds latency."
                        : "OS oversamples audible pre-saturation 2x/4x, reducing aliasing with added latency.";

    status.compEnabled = in.audible;
    status.compTooltip = in.audible ? "COMP trims audible pre-saturation by a fixed 6 dB x IN DRIVE (-6 dB at 100 %). "
                                      "It is not a loudness match: driven bands still get louder. The output exciter "
                                      "has its own auto-matching."
                                    : "COMP is stored while Detector Only mode is selected. It trims audible "
                                      "pre-saturation only; output exciter auto-matching is independent.";

    // A band's controls work only while its compressor is on.
    status.bandControlsEnabled = in.on;
    status.rangeTooltip = in.upward ? "RANGE caps upward lift. The existing engine ceiling is 30 dB, even when the "
                                      "stored range is larger or MAX."
                                    : "RANGE caps downward gain reduction. MAX preserves the original 60 dB limit.";
    status.onTooltip = "ON engages this band's compressor. Audible pre-saturation and the output exciter can still "
                       "process when COMP OFF.";
    return status;
}

void QuillfenAudioProcessorEditor::applyHarmonicsStatus (const BandStatus& status)
{
    if (harmOsSelector != nullptr)
    {
        harmOsSelector->setEnabled (status.osEnabled);
        harmOsSelector->setAlpha (getOsSelectorAlpha());
        harmOsSelector->setTooltip (status.osTooltip);
    }

    harmCompButton.setEnabled (status.compEnabled);
    harmCompButton.setTooltip (status.compTooltip);
}

bool QuillfenAudioProcessorEditor::enableBandControls (BandControls& controls, bool enabled)
{
    // A knob let go of this way ends its edit first, and the host hearing of that may delete the editor.
    const juce::Component::SafePointer<juce::Component> self (this);

    for (auto* knob : controls.getKnobs())
    {
        if (knob == nullptr)
            continue;

        // Only knobs whose state actually changes are touched. endInteraction runs before the
        // enabled state changes, so an edit in progress is closed first.
        if (knob->isEnabled() != enabled)
        {
            const juce::Component::SafePointer<juce::Component> safeKnob (knob);
            knob->endInteraction();

            if (safeKnob != nullptr)
                knob->setEnabled (enabled);

            if (safeKnob == nullptr)
                return false;
        }

        // The editor is checked after every knob, because any one of them can end an edit.
        if (self == nullptr)
            return false;
    }

    // The selectors are switched without ending any interaction first.
    for (auto* selector : { controls.detectSelector.get(), controls.modeSelector.get() })
        if (selector != nullptr)
            selector->setEnabled (enabled);

    return true;
}

void QuillfenAudioProcessorEditor::setBandTooltips (BandControls& controls, const BandStatus& status)
{
    if (auto* range = controls.rangeKnob.get())
    {
        // The slider and its readout get the same tooltip, so hovering either explains RANGE for
        // the current mode.
        range->slider.setTooltip (status.rangeTooltip);
        range->readout.setTooltip (status.rangeTooltip);
    }

    if (controls.onButton != nullptr)
        controls.onButton->setTooltip (status.onTooltip);
}
