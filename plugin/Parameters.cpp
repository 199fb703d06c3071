/*
 * Builds the parameter id strings shared with the presets and the legacy migration, and builds the
 * plug-in's whole parameter layout. The id functions take zero-based indices and write one-based
 * numbers. createParameterLayout adds the global controls first, then one crossover per
 * numCrossovers, then the same block of controls for each band. Every parameter carries the same
 * version hint, and they are added in this order. Float parameters use either a linear range or
 * one skewed so that a chosen value sits at the control's midpoint.
 */
#include "plugin/Parameters.h"

#include "dsp/DspSettings.h"
#include "plugin/BoolParam.h"

// Index 0 gives "xover1".
juce::String crossoverParameterId (int index) { return "xover" + juce::String (index + 1); }

juce::String bandParameterId (int bandIndex, const char* name)
{
    // bandParameterId(1, "ratio") gives "band2_ratio", the form the legacy migration rewrites
    // older ids into.
    return "band" + juce::String (bandIndex + 1) + "_" + name;
}

namespace
{
constexpr int versionHint = 1;

juce::NormalisableRange<float> linearRange (float start, float end, float interval) { return { start, end, interval }; }

// setSkewForCentre puts the centre value at the middle of the normalised range; for the detector
// filter, 120 Hz sits at 0.5 of the range from 0 to 400.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range { start, end, interval };
    range.setSkewForCentre (centre);
    return range;
}

struct LayoutBuilder
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    void addFloat (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float def)
    {
        layout.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name, range, def));
    }

    void addChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
    {
        layout.add (
            std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name, choices, def));
    }

    void addBool (const juce::String& id, const juce::String& name, bool def)
    {
        // Uses the default attributes, so these parameters show "On" and "Off" and parse with the
        // word list in BoolParam.
        layout.add (std::make_unique<ondrel::BoolParam> (juce::ParameterID { id, versionHint }, name, def));
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    LayoutBuilder b;

    b.addFloat (ParamIDs::harmIn, "Harmonics In", linearRange (0.0f, 1.0f, 0.001f), 0.0f);
    b.addChoice (ParamIDs::harmInMode, "Harmonics In Mode", { "Detector Only", "Audible Pre-Sat" },
                 HarmInMode::detectorOnly);
    b.addChoice (ParamIDs::harmOs, "Harmonics OS", { "Off", "2x", "4x" }, HarmOs::off);
    b.addBool (ParamIDs::harmComp, "Harmonics Comp", true);
    b.addBool (ParamIDs::lowLatency, "Low Latency", false);
    b.addFloat (ParamIDs::harmOut, "Harmonics Out", linearRange (0.0f, 1.0f, 0.001f), 0.0f);
    // Mix runs from 0 to 2, so values above 1 reach beyond the default of 1.
    b.addFloat (ParamIDs::mix, "Mix", linearRange (0.0f, 2.0f, 0.01f), 1.0f);
    b.addFloat (ParamIDs::outputTrim, "Output", linearRange (-24.0f, 24.0f, 0.1f), 0.0f);
    b.addFloat (ParamIDs::lookaheadMs, "Lookahead", linearRange (0.0f, 10.0f, 0.1f), 0.0f);

    for (int i = 0; i < numCrossovers; ++i)
        b.addFloat (crossoverParameterId (i), "Xover " + juce::String (i + 1),
                    rangeWithCentre (audibleLowHz, audibleHighHz, 1.0f, 632.0f), crossoverDefaultsHz[(size_t) i]);

    for (int band = 0; band < numBands; ++band)
    {
        // The leading space makes names such as "Threshold 1".
        const auto n = " " + juce::String (band + 1);
        // Captures the band by value and maps each BandParam index to its short name, so the table
        // entry at that index is the suffix the presets pass, for example "thresh".
        const auto id = [band] (BandParam::Index k)
        { return bandParameterId (band, bandParameterShortNames[(size_t) k]); };

        b.addFloat (id (BandParam::thresh), "Threshold" + n, linearRange (-60.0f, 0.0f, 0.1f), BandDefaults::threshDb);
        b.addFloat (id (BandParam::ratio), "Ratio" + n, linearRange (1.0f, 20.0f, 0.01f), BandDefaults::ratio);
        b.addFloat (id (BandParam::knee), "Knee" + n, linearRange (0.0f, 12.0f, 0.1f), BandDefaults::kneeDb);
        b.addFloat (id (BandParam::attack), "Attack" + n, linearRange (0.1f, 200.0f, 0.1f), BandDefaults::attackMs);
        b.addFloat (id (BandParam::release), "Release" + n, linearRange (10.0f, 2000.0f, 1.0f),
                    BandDefaults::releaseMs);
        b.addFloat (id (BandParam::makeup), "Makeup" + n, linearRange (-36.0f, 36.0f, 0.1f), BandDefaults::makeupDb);
        b.addFloat (id (BandParam::range), "Range" + n, linearRange (0.0f, 60.0f, 0.1f), BandDefaults::rangeDb);
        // The boolean default becomes a choice index: upward picks 1 ("Up"), otherwise 0 ("Down").
        b.addChoice (id (BandParam::mode), "Mode" + n, { "Down", "Up" }, BandDefaults::upward ? 1 : 0);
        b.addChoice (id (BandParam::detector), "Detector" + n, { "RMS", "Peak" }, BandDefaults::detector);
        b.addFloat (id (BandParam::detHpfHz), "Det HPF" + n, rangeWithCentre (0.0f, 400.0f, 1.0f, 120.0f),
                    BandDefaults::detHpfHz);
        // The number goes in the middle, as in "Band 1 On".
        b.addBool (id (BandParam::on), "Band" + n + " On", BandDefaults::on);
        b.addBool (id (BandParam::solo), "Solo" + n, BandDefaults::solo);
        b.addBool (id (BandParam::mute), "Mute" + n, BandDefaults::mute);
    }

    // The layout is a member of the builder rather than a local, so returning it needs an explicit
    // move; it holds unique_ptrs, so it cannot be copied.
    return std::move (b.layout);
}
