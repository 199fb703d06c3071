/*
 * Checks the processor's parameter layout as a host sees it: the count and host order of the
 * parameters, their ids, names, ranges, defaults, choice lists and value text. The fixture holds
 * one processor and offers two lookups, by id through its apvts and by host index through
 * getParameters, which the tests combine to compare ids, kinds and normalised positions. gtest
 * builds a fresh fixture for each test, so every value read is the one the processor starts with.
 */
#include <gtest/gtest.h>

#include "plugin/BoolParam.h"
#include "plugin/PluginProcessor.h"

#include <set>

namespace
{
struct ProcessorFixture : ::testing::Test
{
    QuillfenAudioProcessor processor;

    // Looks a parameter up by id; a missing id is recorded as a failure that names the id.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    juce::String idAt (int hostIndex)
    {
        // Host index follows getParameters order; a parameter without an id yields an empty
        // string, so the id comparison fails.
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[hostIndex]);
        return p != nullptr ? p->paramID : juce::String();
    }
};
} // namespace

TEST (ParameterIds, Builders)
{
    // Band indices are zero-based and ids one-based: band 5 builds "band6_on".
    EXPECT_EQ (bandParameterId (5, "on"), "band6_on");
    EXPECT_EQ (bandParameterId (1, "ratio"), "band2_ratio");
    EXPECT_EQ (crossoverParameterId (0), "xover1");
    EXPECT_EQ (crossoverParameterId (4), "xover5");
}

using ParameterLayout = ProcessorFixture;

TEST_F (ParameterLayout, HostIndicesAndIds)
{
    // 92 = 14 global parameters (indices 0 to 13) plus 6 bands of 13, as the index cases below
    // bear out.
    ASSERT_EQ (processor.getParameters().size(), 92);

    struct Case
    {
        int index;
        const char* id;
    };
    // Band blocks start at 14 and are 13 wide: band1_mute closes the first at 26, band2_thresh
    // opens the second at 27, and band6_mute is the last at 14 + 13 * 5 + 12 = 91.
    const Case cases[] { { 0, "harmIn" },          { 1, "harmInMode" },    { 8, "lookaheadMs" }, { 9, "xover1" },
                         { 13, "xover5" },         { 14, "band1_thresh" }, { 26, "band1_mute" }, { 27, "band2_thresh" },
                         { 36, "band2_detHpfHz" }, { 91, "band6_mute" } };

    for (const auto& c : cases)
        EXPECT_EQ (idAt (c.index), c.id) << "host index " << c.index;

    std::set<juce::String> ids;
    for (auto* p : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        // set::insert returns false in .second when the id was already present.
        EXPECT_TRUE (ids.insert (withId->paramID).second) << "duplicate " << withId->paramID;
        EXPECT_EQ (p->getVersionHint(), 1) << withId->paramID;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
}

TEST_F (ParameterLayout, BandParametersFollowTheBandTable)
{
    for (int band = 0; band < numBands; ++band)
        for (int k = 0; k < numBandParameters; ++k)
            EXPECT_EQ (idAt (14 + 13 * band + k), bandParameterId (band, bandParameterShortNames[(size_t) k]));
}

TEST_F (ParameterLayout, NamesRangesAndDefaults)
{
    struct Case
    {
        const char* id;
        const char* name;
        float start, end, interval, def;
    };

    const Case cases[] {
        { "harmIn", "Harmonics In", 0, 1, 0.001f, 0 },
        { "harmOut", "Harmonics Out", 0, 1, 0.001f, 0 },
        { "mix", "Mix", 0, 2, 0.01f, 1 },
        { "outputTrim", "Output", -24, 24, 0.1f, 0 },
        { "lookaheadMs", "Lookahead", 0, 10, 0.1f, 0 },
        { "xover1", "Xover 1", 20, 20000, 1, 120 },
        { "xover2", "Xover 2", 20, 20000, 1, 350 },
        { "xover3", "Xover 3", 20, 20000, 1, 1000 },
        { "xover4", "Xover 4", 20, 20000, 1, 3500 },
        { "xover5", "Xover 5", 20, 20000, 1, 10000 },
        { "band1_thresh", "Threshold 1", -60, 0, 0.1f, -18 },
        { "band2_ratio", "Ratio 2", 1, 20, 0.01f, 4 },
        { "band3_knee", "Knee 3", 0, 12, 0.1f, 0 },
        { "band4_attack", "Attack 4", 0.1f, 200, 0.1f, 10 },
        { "band5_release", "Release 5", 10, 2000, 1, 120 },
        { "band6_makeup", "Makeup 6", -36, 36, 0.1f, 0 },
        { "band1_range", "Range 1", 0, 60, 0.1f, 60 },
        { "band6_detHpfHz", "Det HPF 6", 0, 400, 1, 0 },
        { "band6_on", "Band 6 On", 0, 1, 1, 1 },
        { "band3_on", "Band 3 On", 0, 1, 1, 1 },
        { "band2_solo", "Solo 2", 0, 1, 1, 0 },
        { "band5_mute", "Mute 5", 0, 1, 1, 0 },
        { "harmComp", "Harmonics Comp", 0, 1, 1, 1 },
        { "lowLatency", "Low Latency", 0, 1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        const auto& range = p.getNormalisableRange();
        // A length limit of 100 keeps the full name, so a truncated name cannot pass.
        EXPECT_EQ (p.getName (100), c.name) << c.id;
        EXPECT_FLOAT_EQ (range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        // getDefaultValue is normalised, so it is mapped back into the plain range before being
        // compared with the table.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), c.def, 1.0e-4f) << c.id;
        // The current value must equal the default, so construction leaves each parameter at its
        // default.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.def, 1.0e-4f) << c.id << " starts at its default";
    }
}

TEST_F (ParameterLayout, ChoicesAndKinds)
{
    struct Case
    {
        const char* id;
        juce::StringArray choices;
        int def;
    };
    const Case cases[] { { "harmInMode", { "Detector Only", "Audible Pre-Sat" }, 0 },
                         { "harmOs", { "Off", "2x", "4x" }, 0 },
                         { "band4_mode", { "Down", "Up" }, 0 },
                         { "band4_detector", { "RMS", "Peak" }, 1 } };

    for (const auto& c : cases)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (c.id));
        ASSERT_NE (choice, nullptr) << c.id;
        EXPECT_EQ (choice->choices, c.choices) << c.id;
        EXPECT_EQ (choice->getIndex(), c.def) << c.id;
        // The displayed text must be the choice at the default index.
        EXPECT_EQ (choice->getCurrentValueAsText(), c.choices[c.def]) << c.id;
    }

    int boolCount = 0;
    for (auto* p : processor.getParameters())
        boolCount += dynamic_cast<ondrel::BoolParam*> (p) != nullptr ? 1 : 0;

    EXPECT_EQ (boolCount, 20);
    EXPECT_NE (dynamic_cast<ondrel::BoolParam*> (&param ("band1_solo")), nullptr);
}

TEST_F (ParameterLayout, NormalisedPositions)
{
    // With -60..0 and a default of -18, (−18 + 60) / 60 = 0.7, which holds only for an unskewed
    // range; Range's default of 60 is its top, 1.0.
    EXPECT_NEAR (param ("band1_thresh").getDefaultValue(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (param ("band1_range").getDefaultValue(), 1.0f, 1.0e-6f);

    auto& xover3 = param ("xover3");
    EXPECT_NEAR (xover3.convertFrom0to1 (0.5f), 632.0f, 0.5f);
    EXPECT_GT (xover3.getDefaultValue(), 0.5f);
    // The skew log(0.5) / log(p) makes 0.5^(1/skew) equal p, so the midpoint maps to 20 + 19980 *
    // p = 632 Hz; the 1000 Hz default therefore lies above 0.5.
    EXPECT_NEAR (xover3.getNormalisableRange().skew, std::log (0.5) / std::log ((632.0 - 20.0) / (20000.0 - 20.0)),
                 1.0e-5);

    auto& hpf = param ("band1_detHpfHz");
    EXPECT_NEAR (hpf.convertFrom0to1 (0.5f), 120.0f, 1.0f);
    // 0.5^(1 / 0.57572) is about 0.3, and 0.3 * 400 places the midpoint at 120 Hz.
    EXPECT_NEAR (hpf.getNormalisableRange().skew, 0.57572f, 1.0e-4f);
}

TEST_F (ParameterLayout, FloatParametersShowTheFrameworkDefaultText)
{
    // The float threshold shows one decimal, while the switches show On and Off for their defaults
    // of 1 and 0.
    EXPECT_EQ (param ("band1_thresh").getCurrentValueAsText(), "-18.0");
    EXPECT_EQ (param ("band1_on").getCurrentValueAsText(), "On");
    EXPECT_EQ (param ("band1_mute").getCurrentValueAsText(), "Off");
}
