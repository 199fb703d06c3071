#pragma once

// How the editor's knobs show their values as text, read typed text back, and feel under the mouse: the dial texts
// and parsers, the stricter parsers of the exact-entry readouts, and the knob feels.

#include "ui/KnobFeel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace qfnui
{
//==============================================================================
// Dial texts: plain value to the text under the knob.
juce::String percentText (double value);
juce::String percentTextWhole (double value);
juce::String lookaheadText (double value);
juce::String ratioText (double value);
juce::String releaseText (double value);
juce::String detHpfText (double value);
juce::String rangeText (double value);

//==============================================================================
// Dial parsers: lenient, they read the leading number and ignore what follows.
double percentParse (const juce::String& text);
double lookaheadParse (const juce::String& text);
double detHpfParse (const juce::String& text);
double ratioParse (const juce::String& text);
double releaseParse (const juce::String& text);
double rangeParse (const juce::String& text);

//==============================================================================
// Readout parsers: the whole text must be one number with an optional unit; no value refuses the entry.
std::optional<float> decibelEntryParse (const juce::String& text);
std::optional<float> ratioEntryParse (const juce::String& text);
std::optional<float> percentEntryParse (const juce::String& text);
std::optional<float> rangeEntryParse (const juce::String& text);
std::optional<float> lookaheadEntryParse (const juce::String& text);

/** Milliseconds from "12", "12 ms" or "0.012 s". */
std::optional<float> parseTimeMs (const juce::String& text);

/** Hertz from "200", "200 Hz", "0.2k" or "0.2 kHz"; "off" is 0. */
std::optional<float> parseFrequencyHz (const juce::String& text);

//==============================================================================
/** The feel of a knob on a 0..1 amount: linear steps of five percent, one percent when fine. */
ostryn4::ui::KnobFeel makePercentFeel (double defaultValue);

/** One band knob: its parameter's short name, caption, tooltip (UTF-8), default and feel. */
struct BandKnobDefinition
{
    const char* shortName;
    const char* label;
    const char* tooltip;
    double defaultValue;
    int gridKind;
    double step;
    double fineStep;
    double gridOrigin;
    double snapInterval;
    double snapTargetTolerance;
};

/** The eight band knobs in the order the editor builds, lays out and walks them (THRESHOLD to DET HPF). */
extern const std::array<BandKnobDefinition, 8> bandKnobDefinitions;

ostryn4::ui::KnobFeel makeBandKnobFeel (const BandKnobDefinition& definition);

/** The OUTPUT knob's feel: half-decibel steps that snap to whole decibels and hold at 0 dB. */
ostryn4::ui::KnobFeel makeOutputFeel();
} // namespace qfnui
