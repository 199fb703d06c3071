// Typed crossover frequencies: units, refusals and the neighbours' margins.

#include "editor/CrossoverValueEntry.h"

#include <gtest/gtest.h>

// The text shows whole hertz with no decimals and a " Hz" suffix, at both ends of the range.
TEST (CrossoverEntry, TextIsWholeHertz)
{
    EXPECT_EQ (crossoverEntryText (1000.0f), "1000 Hz");
    EXPECT_EQ (crossoverEntryText (20.0f), "20 Hz");
    EXPECT_EQ (crossoverEntryText (19999.0f), "19999 Hz");
}

TEST (CrossoverEntry, ParseReadsUnitsRefusesAndClampsToTheNeighbours)
{
    struct Case
    {
        const char* text;
        CrossoverLimits limits;
        std::optional<float> expected;
    };

    // The first limit is the lowest value accepted and the second the highest. "1020" against a
    // lower limit of 1050 comes back as 1050.
    const CrossoverLimits between120And3500 { 126, 3325 };
    const CrossoverLimits aboveA1000Neighbour { 1050, 9500 };
    const CrossoverLimits noRoom { 1050, 1040 };
    const std::optional<float> refused;

    // Values outside 20 Hz to 20 kHz, such as "12" and "25k", are refused rather than clamped,
    // even though "12" is only below the lower limit. Values inside that span are clamped to the
    // limits, as with "9999" becoming 9500. When the lower limit is above the upper one, every
    // value is refused.
    const Case cases[] {
        { "1200", between120And3500, 1200.0f },
        { "1200 Hz", between120And3500, 1200.0f },
        { "1200hz", between120And3500, 1200.0f },
        { "1.2k", between120And3500, 1200.0f },
        { "1.2 K", between120And3500, 1200.0f },
        { "1.2 kHz", between120And3500, 1200.0f },
        { "  800 HZ  ", between120And3500, 800.0f },
        { "12", between120And3500, refused },
        { "25k", between120And3500, refused },
        { "1k5", between120And3500, refused },
        { "", between120And3500, refused },
        { "abc", between120And3500, refused },
        { "nan", between120And3500, refused },
        { "1e3", between120And3500, 1000.0f },
        { "20", { 20, 332 }, 20.0f },
        { "20 kHz", { 10500, 20000 }, 20000.0f },
        { "1020", aboveA1000Neighbour, 1050.0f },
        { "9999", aboveA1000Neighbour, 9500.0f },
        { "2000", noRoom, refused },
        { "1045", noRoom, refused },
    };

    // An empty optional compares equal only to another empty optional, so every refused case must
    // return nothing, not a clamped value.
    for (const auto& c : cases)
        EXPECT_EQ (crossoverEntryParse (c.text, c.limits), c.expected) << "'" << c.text << "'";
}
