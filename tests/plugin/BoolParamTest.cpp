/*
 * These tests pin down how a boolean parameter stores, prints and parses its value. setValue snaps
 * any input to 0 or 1, with 0.5 as the cut. getText shortens "On"/"Off" to a positive maxLength.
 * Default parsing trims spaces, ignores case and accepts only a fixed set of words. Text functions
 * given in the attributes replace those defaults for one instance only.
 */
#include <gtest/gtest.h>

#include "plugin/BoolParam.h"

namespace
{
// Each test builds a fresh parameter with id "p", version 1, so no value carries over between
// tests.
ondrel::BoolParam makeParam (bool def = false, juce::AudioParameterBoolAttributes attributes = {})
{
    return ondrel::BoolParam ({ "p", 1 }, "P", def, attributes);
}
} // namespace

TEST (BoolParam, SetValueStoresZeroOrOne)
{
    struct Case
    {
        float in;
        float stored;
    };
    // 0.5 itself rounds up to 1 while 0.4999 goes to 0; inputs outside 0..1, such as -3 and 7,
    // still end as 0 or 1.
    const Case cases[] { { 0.5f, 1.0f }, { 0.4999f, 0.0f }, { 0.93f, 1.0f },
                         { 0.0f, 0.0f }, { -3.0f, 0.0f },   { 7.0f, 1.0f } };

    auto p = makeParam();

    for (const auto& c : cases)
    {
        p.setValue (c.in);
        EXPECT_EQ (p.getValue(), c.stored) << "input " << c.in;
    }
}

TEST (BoolParam, TextIsCutToTheRequestedLength)
{
    struct Case
    {
        float value;
        int maxLength;
        const char* text;
    };
    // A maxLength of 0 or -1 leaves the text whole, 2 cuts "Off" to "Of", and 100 is longer than
    // the text so nothing is cut.
    const Case cases[] {
        { 0.5f, 0, "On" }, { 0.2f, 2, "Of" }, { 1.0f, 1, "O" }, { 0.0f, 100, "Off" }, { 1.0f, -1, "On" }
    };

    const auto p = makeParam();

    for (const auto& c : cases)
        EXPECT_EQ (p.getText (c.value, c.maxLength), juce::String (c.text)) << c.value << " / " << c.maxLength;
}

TEST (BoolParam, DefaultParsing)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // Near misses such as "enabled", "2" and "yess", and the empty string, all parse as off, so
    // only whole words from the set count as on.
    const Case cases[] { { "  YES ", 1.0f },  { "On", 1.0f }, { "T", 1.0f }, { "1", 1.0f },
                         { "true", 1.0f },    { "y", 1.0f },  { "0", 0.0f }, { "off", 0.0f },
                         { "enabled", 0.0f }, { "", 0.0f },   { "2", 0.0f }, { "yess", 0.0f } };

    const auto p = makeParam();

    for (const auto& c : cases)
        EXPECT_EQ (p.getValueForText (c.text), c.value) << '"' << c.text << '"';
}

TEST (BoolParam, DefaultOnStartsOn)
{
    const auto on = makeParam (true);
    EXPECT_EQ (on.getDefaultValue(), 1.0f);
    EXPECT_EQ (on.getValue(), 1.0f);

    const auto off = makeParam (false);
    EXPECT_EQ (off.getDefaultValue(), 0.0f);
    EXPECT_EQ (off.getValue(), 0.0f);
}

TEST (BoolParam, ReportsTwoDiscreteBooleanSteps)
{
    const auto p = makeParam();
    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_TRUE (p.isBoolean());
    EXPECT_EQ (p.getNormalisableRange().interval, 1.0f);
}

TEST (BoolParam, TextFunctionsFromAttributesReplaceTheDefaultsForThatParameterOnly)
{
    const auto custom = makeParam (
        false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction (
                                                [] (bool v, int) {
        return v ? "Yes" : "No";
        }).withValueFromStringFunction ([] (const juce::String& t) { return t == "Yes"; }));
    // This plain parameter is built after the custom one and still uses the default text, which
    // shows the attributes change no shared state.
    const auto plain = makeParam();

    EXPECT_EQ (custom.getText (1.0f, 0), "Yes");
    EXPECT_EQ (custom.getValueForText ("Yes"), 1.0f);
    EXPECT_EQ (custom.getValueForText ("on"), 0.0f);
    EXPECT_EQ (plain.getText (1.0f, 0), "On");
    EXPECT_EQ (plain.getValueForText ("on"), 1.0f);
}
