/*
 * Formats knob values as text, reads typed text back, and builds knob feels. The display functions
 * turn a parameter value into its label, with percents stored as 0..1 fractions and the words OFF
 * and MAX at the ends of some ranges. The plain parse functions use String::getDoubleValue, which
 * gives 0 for text without a number. The entry parsers, parseTimeMs and parseFrequencyHz go
 * through parseEnteredNumber and return nothing when it refuses. bandKnobDefinitions holds each
 * band knob's id, label, tooltip, default, grid and snap settings, and makeBandKnobFeel copies
 * those settings into a KnobFeel.
 */
#include "editor/KnobFormats.h"

#include "dsp/BandLayout.h"
#include "ui/NumberText.h"

namespace qfnui
{
namespace
{
using Feel = ostryn4::ui::KnobFeel;

// Compares the whole trimmed text in any case: " OFF " matches "off", but "offset" does not.
bool isWord (const juce::String& text, const char* word) { return text.trim().equalsIgnoreCase (word); }
} // namespace

//==============================================================================
juce::String percentText (double value) { return juce::String (value * 100.0, 1) + " %"; }

// Example: 0.456 gives "46 %", where percentText gives "45.6 %".
juce::String percentTextWhole (double value) { return juce::String (juce::roundToInt (value * 100.0)) + " %"; }

juce::String lookaheadText (double value)
{
    // Values under 0.05 ms, such as 0.04, read OFF; 0.5 reads "0.5 ms".
    return value < 0.05 ? juce::String ("OFF") : juce::String (value, 1) + " ms";
}

juce::String ratioText (double value) { return juce::String (value, 2) + ":1"; }

juce::String releaseText (double value) { return juce::String (juce::roundToInt (value)) + " ms"; }

juce::String detHpfText (double value)
{
    // The cast truncates, so 99.9 shows "99 Hz"; anything under 1 reads OFF.
    return value < 1.0 ? juce::String ("OFF") : juce::String ((juce::int64) value) + " Hz";
}

juce::String rangeText (double value)
{
    // Values within 0.0001 of 60 read MAX, and rangeParse turns MAX back into 60.
    return value >= 59.9999 ? juce::String ("MAX") : juce::String (value, 1) + " dB";
}

//==============================================================================
double percentParse (const juce::String& text) { return text.getDoubleValue() / 100.0; }

// "off" gives 0, which lookaheadText shows as OFF again.
double lookaheadParse (const juce::String& text) { return isWord (text, "off") ? 0.0 : text.getDoubleValue(); }

double detHpfParse (const juce::String& text) { return isWord (text, "off") ? 0.0 : text.getDoubleValue(); }

// Only the text before the first colon is read, so "4:1" gives 4; text without a colon is read
// whole.
double ratioParse (const juce::String& text) { return text.upToFirstOccurrenceOf (":", false, false).getDoubleValue(); }

double releaseParse (const juce::String& text) { return text.getDoubleValue(); }

double rangeParse (const juce::String& text) { return isWord (text, "max") ? 60.0 : text.getDoubleValue(); }

//==============================================================================
std::optional<float> decibelEntryParse (const juce::String& text)
{
    return ostryn4::ui::parseEnteredNumber (text, "dB");
}

std::optional<float> ratioEntryParse (const juce::String& text) { return ostryn4::ui::parseEnteredNumber (text, ":1"); }

std::optional<float> percentEntryParse (const juce::String& text)
{
    // Scaled to the stored fraction: a parsed 50 becomes 0.5.
    if (const auto v = ostryn4::ui::parseEnteredNumber (text, "%"))
        return *v / 100.0f;

    return std::nullopt;
}

std::optional<float> rangeEntryParse (const juce::String& text)
{
    if (isWord (text, "max"))
        return 60.0f;

    return ostryn4::ui::parseEnteredNumber (text, "dB");
}

std::optional<float> lookaheadEntryParse (const juce::String& text)
{
    if (isWord (text, "off"))
        return 0.0f;

    // Unit handling is left to parseTimeMs, so seconds are accepted as well.
    return parseTimeMs (text);
}

std::optional<float> parseTimeMs (const juce::String& text)
{
    const auto t = text.trim();

    // "ms" first: it also ends with "s".
    if (t.endsWithIgnoreCase ("ms"))
        return ostryn4::ui::parseEnteredNumber (t, "ms");

    if (t.endsWithIgnoreCase ("s"))
    {
        // A parsed 1.5 in seconds gives 1500 ms.
        if (const auto seconds = ostryn4::ui::parseEnteredNumber (t, "s"))
            return *seconds * 1000.0f;

        return std::nullopt;
    }

    // A bare number is taken as milliseconds.
    return ostryn4::ui::parseEnteredNumber (t, "");
}

std::optional<float> parseFrequencyHz (const juce::String& text)
{
    const auto t = text.trim();

    if (t.equalsIgnoreCase ("off"))
        return 0.0f;

    // Applied to both kilohertz suffixes so that both scale by the same 1000 and refuse in the
    // same way.
    const auto kilo = [] (std::optional<float> v) -> std::optional<float>
    {
        // Text such as "abc kHz" has no number to scale: refused, not scaled.
        if (v)
            return *v * 1000.0f;

        return std::nullopt;
    };

    if (t.endsWithIgnoreCase ("kHz"))
        return kilo (ostryn4::ui::parseEnteredNumber (t, "kHz"));

    if (t.endsWithIgnoreCase ("k"))
        return kilo (ostryn4::ui::parseEnteredNumber (t, "k"));

    // Without a kilo suffix the number is read as hertz.
    return ostryn4::ui::parseEnteredNumber (t, "Hz");
}

//==============================================================================
ostryn4::ui::KnobFeel makePercentFeel (double defaultValue)
{
    ostryn4::ui::KnobFeel feel (defaultValue);
    feel.gridKind = Feel::linearGrid;
    // Steps are fractions of the 0..1 value, shown by percentText as 5 % and 1 %.
    feel.step = 5 * 0.01;
    feel.fineStep = 1 * 0.01;
    return feel;
}

// clang-format off
const std::array<BandKnobDefinition, 8> bandKnobDefinitions { {
    { "thresh",   "THRESHOLD",
      "THRESHOLD — level separating upward lift from downward compression; -60 to 0 dB, double-click resets",
      BandDefaults::threshDb,  Feel::linearGrid,       1.0,  0.1,   0.0, 1.0, 0.35 },
    { "ratio",    "RATIO",   "RATIO — strength of gain change around the threshold; 1:1–20:1",
      BandDefaults::ratio,     Feel::logarithmicGrid,  1.12, 1.025, 1.0, 0.0, 0.0 },
    { "knee",     "KNEE",    "KNEE — soft-knee width around the threshold; 0–12 dB",
      BandDefaults::kneeDb,    Feel::linearGrid,       0.5,  0.1,   0.0, 1.0, 0.35 },
    { "attack",   "ATTACK",
      "ATTACK — how fast this band's gain responds; 0.1–200 ms; a fixed 20 ms gain smoothing rounds settings under "
      "about 20 ms",
      BandDefaults::attackMs,  Feel::logarithmicGrid,  1.1,  1.02,  1.0, 0.0, 0.0 },
    { "release",  "RELEASE", "RELEASE — how fast the gain recovers; 10–2000 ms",
      BandDefaults::releaseMs, Feel::logarithmicGrid,  1.1,  1.02,  1.0, 0.0, 0.0 },
    { "makeup",   "MAKEUP",  "MAKEUP — post-compression band gain; ±36 dB, double-click resets",
      BandDefaults::makeupDb,  Feel::linearGrid,       1.0,  0.1,   0.0, 1.0, 0.35 },
    { "range",    "RANGE",   "RANGE — caps this band's gain change; 0–60 dB, MAX = 60 dB",
      BandDefaults::rangeDb,   Feel::linearGrid,       1.0,  0.1,   0.0, 1.0, 0.35 },
    { "detHpfHz", "DET HPF", "DET HPF — high-passes this band's detector sidechain; OFF to 400 Hz",
      BandDefaults::detHpfHz,  Feel::proportionalGrid, 0.05, 0.01,  0.0, 0.0, 0.0 },
} };
// clang-format on

ostryn4::ui::KnobFeel makeBandKnobFeel (const BandKnobDefinition& definition)
{
    // Copies the default, grid and snap settings; the id, label and tooltip stay in the
    // definition.
    ostryn4::ui::KnobFeel feel (definition.defaultValue);
    feel.gridKind = definition.gridKind;
    feel.step = definition.step;
    feel.fineStep = definition.fineStep;
    feel.gridOrigin = definition.gridOrigin;
    feel.snapInterval = definition.snapInterval;
    feel.snapTargetTolerance = definition.snapTargetTolerance;
    return feel;
}

// The output feel starts at 0. Its gridOrigin is not set here, so it keeps whatever the KnobFeel
// constructor gives.
ostryn4::ui::KnobFeel makeOutputFeel()
{
    ostryn4::ui::KnobFeel feel (0.0);
    feel.gridKind = Feel::linearGrid;
    feel.step = 0.5;
    feel.fineStep = 0.1;
    feel.snapInterval = 1.0;
    feel.snapTargetTolerance = 0.35;
    return feel;
}
} // namespace qfnui
