#include "editor/EditorDrawing.h"
#include "editor/PluginEditor.h"

namespace
{
bool isSet (const std::atomic<float>* value) { return value != nullptr && value->load() > 0.5f; }

// A host may send anything; a crossover that is not a finite number reads as its default, as in the display.
float crossoverHz (const std::atomic<float>* value, size_t index, float whenMissing)
{
    if (value == nullptr)
        return whenMissing;

    const auto hz = value->load();
    return std::isfinite (hz) ? hz : crossoverDefaultsHz[index];
}
} // namespace

juce::String QuillfenAudioProcessorEditor::formatFrequencyLabel (float hz)
{
    if (hz >= 1000.0f)
        return juce::String ((double) hz / 1000.0, 2) + " kHz";

    // The framework's plain form: six significant digits at most, no trailing zeros.
    return juce::String ((double) hz) + " Hz";
}

float QuillfenAudioProcessorEditor::getOsSelectorAlpha() const
{
    const auto dim = harmOsSelector != nullptr && ! harmOsSelector->isEnabled() ? 0.42f : 1.0f;
    return qfnui::getIntroGroup (intro, 3).progress * dim;
}

bool QuillfenAudioProcessorEditor::updateBandStatus()
{
    const juce::Component::SafePointer<juce::Component> self (this);

    if (selectedBand < 0)
        return true;

    const auto b = selectedBand;
    const auto i = (size_t) b;

    const auto on = isSet (bandOnValues[i]);
    const auto mute = isSet (bandMuteValues[i]);
    const auto solo = isSet (bandSoloValues[i]);
    const auto upward = isSet (bandModeValues[i]);
    const auto audible = isSet (harmInModeValue);
    const auto lowLatency = isSet (lowLatencyValue);

    auto anySolo = false;

    for (const auto* value : bandSoloValues)
        anySolo = anySolo || isSet (value);

    const auto soloExcluded = anySolo && ! solo;

    const auto low = b == 0 ? 20.0f : crossoverHz (crossoverValues[i - 1], i - 1, 20.0f);
    const auto high = b == 5 ? 20000.0f : crossoverHz (crossoverValues[i], i, 20000.0f);

    const auto key = b + 8 * (int) on + 16 * (int) mute + 32 * (int) soloExcluded + 64 * (int) upward +
                     128 * (int) audible + 256 * (int) lowLatency;

    // Runs every frame: with nothing changed it touches nothing.
    if (key == statusKey && juce::approximatelyEqual (low, statusLow) && juce::approximatelyEqual (high, statusHigh))
        return true;

    statusKey = key;
    statusLow = low;
    statusHigh = high;

    const char* state = mute           ? "MUTED"
                        : soloExcluded ? "SOLO EXCLUDED"
                        : ! on         ? "COMP OFF"
                        : upward       ? "UPWARD LIFT"
                                       : "DOWNWARD";

    statusText = "BAND " + juce::String (b + 1) + "   " + formatFrequencyLabel (low) + " - " +
                 formatFrequencyLabel (high) + "   " + state;

    if (! on && (mute || soloExcluded))
        statusText += " / COMP OFF";

    harmonicsNote = ! audible    ? "DETECTOR DRIVE  /  OS + INPUT COMP STORED"
                    : lowLatency ? "AUDIBLE PRE-SAT  /  OS OFF: LOW LATENCY"
                                 : "AUDIBLE PRE-SAT  /  OUT EXCITER AUTO-MATCHED";

    if (harmOsSelector != nullptr)
    {
        harmOsSelector->setEnabled (audible && ! lowLatency);
        harmOsSelector->setAlpha (getOsSelectorAlpha());
        harmOsSelector->setTooltip (
            ! audible ? "OS is stored while Detector Only mode is selected. It applies to audible pre-saturation."
            : lowLatency
                ? "OS is suppressed by Low Latency in Options. Lookahead remains active and still adds latency."
                : "OS oversamples audible pre-saturation 2x/4x, reducing aliasing with added latency.");
    }

    harmCompButton.setEnabled (audible);
    harmCompButton.setTooltip (audible ? "COMP trims audible pre-saturation by a fixed 6 dB x IN DRIVE (-6 dB at "
                                         "100 %). It is not a loudness match: driven bands still get louder. The "
                                         "output exciter has its own auto-matching."
                                       : "COMP is stored while Detector Only mode is selected. It trims audible "
                                         "pre-saturation only; output exciter auto-matching is independent.");

    // A band's controls work only while its compressor is on; a knob let go of this way ends its edit first,
    // and the host hearing of that may delete the editor.
    auto& controls = bandControls[i];

    for (auto* knob : controls.getKnobs())
    {
        if (knob == nullptr)
            continue;

        if (knob->isEnabled() != on)
        {
            const juce::Component::SafePointer<juce::Component> safeKnob (knob);
            knob->endInteraction();

            if (safeKnob != nullptr)
                knob->setEnabled (on);

            if (safeKnob == nullptr)
                return false;
        }

        if (self == nullptr)
            return false;
    }

    for (auto* selector : { controls.detectSelector.get(), controls.modeSelector.get() })
        if (selector != nullptr)
            selector->setEnabled (on);

    if (auto* range = controls.rangeKnob.get())
    {
        const juce::String tip (upward ? "RANGE caps upward lift. The existing engine ceiling is 30 dB, even when the "
                                         "stored range is larger or MAX."
                                       : "RANGE caps downward gain reduction. MAX preserves the original 60 dB limit.");
        range->slider.setTooltip (tip);
        range->readout.setTooltip (tip);
    }

    if (controls.onButton != nullptr)
        controls.onButton->setTooltip ("ON engages this band's compressor. Audible pre-saturation and the output "
                                       "exciter can still process when COMP OFF.");

    repaintWithin (bandBarArea);
    repaintWithin (harmonicsArea);
    return true;
}
