/*
 * Checks, row by row, the arithmetic behind knob input: stepping along a linear, logarithmic or
 * proportional grid and clamping to two bounds given in either order; stepping past grid points
 * that a parameter's range would round back to the start; pulling a value onto a snap grid or
 * target; and building wheel deltas up into whole steps with a carried remainder. Each table row
 * names its case and holds a worked result, so the rows also pin down edge handling such as zero
 * or negative steps, unknown grid kinds, non-finite deltas and huge counts.
 */
#include <gtest/gtest.h>

#include "ui/KnobFeel.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace ostryn4::ui;

TEST (KnobFeel, DefaultsAndResetValue)
{
    // The argument becomes the reset value; the rest starts at these defaults, with grid kind 0
    // (proportional) and snapping off through a zero interval.
    const KnobFeel feel (-12.0);
    EXPECT_EQ (feel.gridKind, 0);
    EXPECT_EQ (feel.step, 0.05);
    EXPECT_EQ (feel.fineStep, 0.01);
    EXPECT_EQ (feel.fineDragFactor, 0.1);
    EXPECT_EQ (feel.snapInterval, 0.0);
    EXPECT_EQ (feel.snapTolerance, 0.15);
    EXPECT_EQ (feel.snapTargetTolerance, 0.0);
    EXPECT_TRUE (feel.resetOnDoubleClick);
    EXPECT_EQ (feel.resetValue, -12.0);
}

TEST (KnobFeel, StepGridIndex)
{
    struct Case
    {
        double position;
        int steps;
        double expected;
    };
    // Positions are in grid units. Within 0.001 of a line counts as on it: 2.0004 up by 1 gives 3,
    // 1.9995 down gives 1. Off the grid the step reaches only the neighbouring line whatever n is,
    // so 2.3 by 5 gives 3 and by 0 gives 2; from a line n counts in full, so 2 by 5 gives 7.
    const Case cases[] {
        { 2.0004, 1, 3.0 }, { 2.0, -1, 1.0 },    { 1.9995, -1, 1.0 }, // on the grid within a thousandth
        { 2.3, 1, 3.0 },    { 2.3, -1, 2.0 },    { 2.3, 0, 2.0 },     // off the grid: the neighbouring line
        { -1.5, -1, -2.0 }, { -1.5, 1, -1.0 },   { 2.3, 5, 3.0 },     // the size of n does not matter off the grid
        { 2.0, 5, 7.0 },    { -0.0004, 1, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (stepGridIndex (c.position, c.steps), c.expected) << c.position << " by " << c.steps;
}

TEST (KnobFeel, StepOnGridForEachKindAndBadInput)
{
    struct Case
    {
        const char* what;
        int kind;
        double step, fineStep, origin;
        bool fine;
        double value;
        int direction;
        double boundA, boundB, expected;
    };

    // Linear: 12.4 up passes 13 and is clamped to the bound 0. Log with ratio 1.1 from origin 1:
    // 10 sits at ln 10 / ln 1.1 ≈ 24.2, so up goes to index 25; 0 is taken as 1e-6, index ≈
    // -145.0, so up goes to -144. Origin 20, ratio 2: 40 is index 1, so up gives 80; 30 is index ≈
    // 0.58, so down gives 20. Proportional steps are 5% of the bounds' span: 50 + 5 = 55 on
    // 0..100.
    const Case cases[] {
        { "linear up, clamped", 1, 1.0, 0.1, 0.0, false, 12.4, 1, -60.0, 0.0, 0.0 },
        { "linear down to the bound", 1, 1.0, 0.1, 0.0, false, -59.6, -1, -60.0, 0.0, -60.0 },
        { "linear off grid lands on the line", 1, 1.0, 0.1, 0.0, false, -59.6, 1, -60.0, 0.0, -59.0 },
        { "linear reversed bounds", 1, 1.0, 0.1, 0.0, false, -30.0, -1, 0.0, -60.0, -31.0 },
        { "linear fine", 1, 1.0, 0.1, 0.0, true, -30.0, 1, -60.0, 0.0, -29.9 },
        { "linear from origin", 1, 2.0, 0.5, 0.5, false, 0.5, 1, -10.0, 10.0, 2.5 },
        { "linear zero step", 1, 0.0, 0.0, 0.0, false, 12.4, 1, 0.0, 100.0, 12.4 },
        { "linear negative step, clamped", 1, -1.0, 0.1, 0.0, false, 120.0, 1, 0.0, 100.0, 100.0 },
        { "log off grid", 2, 1.1, 1.01, 1.0, false, 10.0, 1, 1.0, 1000.0, std::pow (1.1, 25.0) },
        { "log zero counts as 1e-6", 2, 1.1, 1.01, 1.0, false, 0.0, 1, 0.0, 1000.0, std::pow (1.1, -144.0) },
        { "log zero, then clamped", 2, 1.1, 1.01, 1.0, false, 0.0, 1, 1.0, 1000.0, 1.0 },
        { "log origin", 2, 2.0, 1.1, 20.0, false, 40.0, 1, 20.0, 20000.0, 80.0 },
        { "log origin off grid down", 2, 2.0, 1.1, 20.0, false, 30.0, -1, 20.0, 20000.0, 20.0 },
        { "log origin at or below 0 uses 1", 2, 2.0, 1.1, -5.0, false, 4.0, 1, 0.0, 100.0, 8.0 },
        { "log ratio of 1", 2, 1.0, 1.0, 1.0, false, 10.0, 1, 1.0, 1000.0, 10.0 },
        { "log ratio below 1, clamped", 2, 0.5, 0.5, 1.0, false, 2000.0, 1, 1.0, 1000.0, 1000.0 },
        { "proportional", 0, 0.05, 0.01, 0.0, false, 50.0, 1, 0.0, 100.0, 55.0 },
        { "proportional off grid", 0, 0.05, 0.01, 0.0, false, 51.0, -1, 0.0, 100.0, 50.0 },
        { "proportional fine, reversed bounds", 0, 0.05, 0.01, 0.0, true, 50.0, 1, 100.0, 0.0, 51.0 },
        { "proportional at the top", 0, 0.05, 0.01, 0.0, false, 100.0, 1, 0.0, 100.0, 100.0 },
        { "proportional equal bounds", 0, 0.05, 0.01, 0.0, false, 7.0, 1, 5.0, 5.0, 5.0 },
        { "proportional zero step", 0, 0.0, 0.0, 0.0, false, 42.0, 1, 0.0, 100.0, 42.0 },
        { "proportional zero step, clamped", 0, 0.0, 0.0, 0.0, false, 120.0, 1, 0.0, 100.0, 100.0 },
        { "unknown kind", 7, 1.0, 1.0, 0.0, false, 42.5, 1, 0.0, 100.0, 42.5 },
        { "unknown kind, clamped", 7, 1.0, 1.0, 0.0, false, -3.0, 1, 0.0, 100.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        KnobFeel feel (0.0);
        feel.gridKind = c.kind;
        feel.step = c.step;
        feel.fineStep = c.fineStep;
        feel.gridOrigin = c.origin;

        // In every row the result ends up between the two bounds, even where no step is made:
        // unknown kind, zero step, ratio of 1 or below.
        const auto result = stepOnGrid (c.value, c.direction, feel, c.fine, c.boundA, c.boundB);
        // Tolerance relative to the expected value, so tiny log results such as 1.1^-144 compare
        // sensibly, plus an absolute floor for a zero expectation.
        EXPECT_NEAR (result, c.expected, std::abs (c.expected) * 1.0e-9 + 1.0e-12) << c.what;
    }
}

TEST (KnobFeel, NextHeldValueGoesOnToTheFirstGridPointTheParameterHoldsDifferently)
{
    struct Case
    {
        const char* what;
        int kind;
        double step, origin;
        juce::NormalisableRange<float> range;
        double value;
        int direction;
        double boundA, boundB, expected;
    };

    // The skewed range has whole-number steps and its centre at 120; tenths and hundredths round
    // log steps to legal values; the semitone ratio is the twelfth root of 2, stepping from 440.
    auto skewed = juce::NormalisableRange<float> (0.0f, 400.0f, 1.0f);
    skewed.setSkewForCentre (120.0f);
    const juce::NormalisableRange<float> tenths (0.1f, 200.0f, 0.1f), hundredths (1.0f, 20.0f, 0.01f);
    const juce::NormalisableRange<float> hertz (20.0f, 20000.0f, 1.0f), wholes (0.0f, 100.0f, 1.0f);
    const auto semitone = std::pow (2.0, 1.0 / 12.0);

    const Case cases[] {
        // The next grid point holds differently: the step lands where the grid alone puts it.
        { "log, first point moves", 2, 1.1, 1.0, tenths, 10.0, 1, 0.1, 200.0, 10.8 },
        { "log down", 2, 1.1, 1.0, tenths, 10.0, -1, 0.1, 200.0, 9.8 },
        // 1.1^25 is held as 10.8 again, 1.12^20 as 9.65: on to the point after.
        { "log, held back onto the start", 2, 1.1, 1.0, tenths, 10.8, 1, 0.1, 200.0, 11.9 },
        { "log down, held back onto the start", 2, 1.12, 1.0, hundredths, 9.65, -1, 1.0, 20.0, 8.61 },
        { "log up from the same", 2, 1.12, 1.0, hundredths, 9.65, 1, 1.0, 20.0, 10.8 },
        // Five percent of the skewed length is 2.2 Hz from 0, held as 2; from 2 the next point is 7.3 Hz.
        { "proportional, skewed", 0, 0.05, 0.0, skewed, 0.0, 1, 0.0, 400.0, 2.0 },
        { "proportional, held back onto the start", 0, 0.05, 0.0, skewed, 2.0, 1, 0.0, 400.0, 7.0 },
        { "proportional down", 0, 0.05, 0.0, skewed, 7.0, -1, 0.0, 400.0, 2.0 },
        { "proportional down to the end", 0, 0.05, 0.0, skewed, 2.0, -1, 0.0, 400.0, 0.0 },
        // Only at a bound does a step not move; bounds inside the range limit it further.
        { "at the top", 2, 1.1, 1.0, tenths, 200.0, 1, 0.1, 200.0, 200.0 },
        { "at the bottom", 2, 1.1, 1.0, tenths, 0.1, -1, 0.1, 200.0, 0.1 },
        { "onto a bound within the range", 2, semitone, 440.0, hertz, 1060.0, -1, 1050.0, 3325.0, 1050.0 },
        { "at a bound within the range", 2, semitone, 440.0, hertz, 3325.0, 1, 3325.0, 1050.0, 3325.0 },
        { "outside the bounds, outwards", 2, semitone, 440.0, hertz, 4000.0, 1, 1050.0, 3325.0, 4000.0 },
        { "outside the bounds, inwards", 2, semitone, 440.0, hertz, 4000.0, -1, 1050.0, 3325.0, 3325.0 },
        // A log grid from 0 takes some 140 points before one is held as 1, and none below 0.
        { "log from 0 up", 2, 1.1, 1.0, wholes, 0.0, 1, 0.0, 100.0, 1.0 },
        { "log from 0 down", 2, 1.1, 1.0, wholes, 0.0, -1, 0.0, 100.0, 0.0 },
        { "no grid", 1, 0.0, 0.0, wholes, 42.0, 1, 0.0, 100.0, 42.0 },
    };

    for (const auto& c : cases)
    {
        KnobFeel feel (0.0);
        feel.gridKind = c.kind;
        feel.step = c.step;
        feel.gridOrigin = c.origin;

        // From 10.8, the first point up, 1.1^25 ≈ 10.83, is held as 10.8 again, so the step goes
        // on to 1.1^26 ≈ 11.92, held as 11.9.
        EXPECT_NEAR (nextHeldValue (c.value, c.direction, feel, false, c.range, c.boundA, c.boundB), c.expected, 1.0e-4)
            << c.what;

        // The slider's range holds values in double precision, delegating to the parameter's as the framework's
        // attachment does; it steps the same way.
        const auto floatRange = c.range;
        // The three lambdas ignore the double range's own start and end and go through the float
        // range, rounding through float each way.
        juce::NormalisableRange<double> doubles (
            floatRange.start, floatRange.end,
            [floatRange] (double, double, double q) { return (double) floatRange.convertFrom0to1 ((float) q); },
            [floatRange] (double, double, double v) { return (double) floatRange.convertTo0to1 ((float) v); },
            [floatRange] (double, double, double v) { return (double) floatRange.snapToLegalValue ((float) v); });

        EXPECT_NEAR (nextHeldValue (c.value, c.direction, feel, false, doubles, c.boundA, c.boundB), c.expected, 1.0e-4)
            << c.what << " (double range)";
    }
}

TEST (KnobFeel, MagneticSnap)
{
    struct Case
    {
        double interval, tolerance, target, targetTolerance, value, expected;
    };
    const Case cases[] {
        { 1.0, 0.15, 0.0, 0.0, 3.12, 3.0 },  { 1.0, 0.15, 0.0, 0.0, 3.2, 3.2 },   { 1.0, 0.15, 0.0, 0.0, -2.9, -3.0 },
        { 1.0, 0.15, 0.0, 0.35, 0.3, 0.0 },  { 1.0, 0.15, 0.0, 0.0, 0.3, 0.3 },   // the target reaches further
        { 1.0, 0.15, 0.5, 0.1, 0.55, 0.5 },  { 1.0, 0.15, 0.5, 0.1, 0.95, 1.0 },  // target first, then the grid
        { 0.0, 0.15, 0.0, 0.35, 0.3, 0.3 },  { 0.0, 0.15, 0.0, 0.0, 3.12, 3.12 }, // no interval: nothing snaps
        { -1.0, 0.15, 0.0, 0.35, 0.1, 0.1 }, { 1.0, 0.5, 0.0, 0.0, 2.5, 3.0 },    { 1.0, 0.5, 0.0, 0.0, -2.5, -3.0 },
        { 6.0, 0.5, 0.0, 0.0, 11.6, 12.0 },
    };

    for (const auto& c : cases)
    {
        KnobFeel feel (0.0);
        feel.snapInterval = c.interval;
        feel.snapTolerance = c.tolerance;
        feel.snapTarget = c.target;
        feel.snapTargetTolerance = c.targetTolerance;

        EXPECT_DOUBLE_EQ (applyMagneticSnap (c.value, feel), c.expected)
            << c.value << " interval " << c.interval << " target " << c.target << "/" << c.targetTolerance;
    }
}

namespace
{
// One event of a sequence, with its time in ms and the whole steps consume must return for it.
struct WheelEvent
{
    float deltaX, deltaY;
    bool smooth, reversed;
    juce::int64 timeMs;
    int expectedSteps;
};

constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (WheelStepAccumulator, EventSequences)
{
    struct Case
    {
        const char* what;
        std::vector<WheelEvent> events;
        float remainderAfter;
    };

    // Smooth deltas build up in units of 0.06: 0.04 + 0.04 = 0.08 gives one step and carries 0.02,
    // and a sideways 0.5 gives 8 steps with 0.02 left, negated. A gap over 500 ms, or a change of
    // direction, drops the carried part first. Notches step at least once and clear the carry;
    // huge deltas stop at maxStepsPerEvent, and a capped smooth event carries nothing.
    const Case cases[] {
        { "smooth events carry their remainder",
          { { 0, 0.04f, true, false, 100, 0 }, { 0, 0.04f, true, false, 200, 1 } },
          0.02f },
        { "600 ms apart drops the remainder",
          { { 0, 0.04f, true, false, 1000, 0 }, { 0, 0.04f, true, false, 1600, 0 } },
          0.04f },
        { "500 ms apart still carries",
          { { 0, 0.04f, true, false, 1000, 0 }, { 0, 0.04f, true, false, 1500, 1 } },
          0.02f },
        { "501 ms apart drops", { { 0, 0.04f, true, false, 1000, 0 }, { 0, 0.04f, true, false, 1501, 0 } }, 0.04f },
        { "a zero event neither steps nor counts as activity",
          { { 0, 0.04f, true, false, 1000, 0 }, { 0, 0, true, false, 1400, 0 }, { 0, 0.04f, true, false, 1501, 0 } },
          0.04f },
        { "a change of direction drops the carried part",
          { { 0, 0.05f, true, false, 100, 0 },
            { 0, -0.04f, true, false, 200, 0 },
            { 0, -0.04f, true, false, 300, -1 } },
          -0.02f },
        { "notches make at least one step",
          { { 0, 0.1f, false, false, 100, 1 },
            { 0, 1.0f, false, false, 200, 2 },
            { 0, -0.64f, false, false, 300, -2 } },
          0.0f },
        { "a notch clears the smooth remainder",
          { { 0, 0.05f, true, false, 100, 0 }, { 0, 0.1f, false, false, 200, 1 }, { 0, 0.04f, true, false, 300, 0 } },
          0.04f },
        { "sideways wins when larger, negated",
          { { 0.5f, 0.2f, false, false, 100, -1 }, { 0.5f, 0.2f, true, false, 200, -8 } },
          -0.02f },
        { "reversed wheels", { { 0, 1.0f, false, true, 100, -2 }, { 0.5f, 0.2f, false, true, 200, 1 } }, 0.0f },
        { "non-finite deltas are dropped without touching the remainder",
          { { 0, 0.04f, true, false, 100, 0 },
            { 0, notANumber, true, false, 150, 0 },
            { 0, inf, true, false, 160, 0 },
            { -inf, 0, false, false, 170, 0 },
            { 0, 0.04f, true, false, 200, 1 } },
          0.02f },
        { "huge deltas are capped",
          { { 0, 1.0e30f, false, false, 100, WheelStepAccumulator::maxStepsPerEvent },
            { 0, -1.0e30f, true, false, 200, -WheelStepAccumulator::maxStepsPerEvent },
            { 0, 3.0e38f, true, false, 300, WheelStepAccumulator::maxStepsPerEvent } },
          0.0f },
        { "a capped smooth event carries nothing",
          { { 0, 50.0f, true, false, 100, 100 }, { 0, 0.04f, true, false, 200, 0 } },
          0.04f },
    };

    for (const auto& c : cases)
    {
        // A fresh accumulator for each case, so no remainder crosses from one case to the next.
        WheelStepAccumulator accumulator;

        for (size_t i = 0; i < c.events.size(); ++i)
        {
            const auto& e = c.events[i];
            juce::MouseWheelDetails wheel {};
            wheel.deltaX = e.deltaX;
            wheel.deltaY = e.deltaY;
            wheel.isSmooth = e.smooth;
            wheel.isReversed = e.reversed;

            EXPECT_EQ (accumulator.consume (wheel, e.timeMs), e.expectedSteps) << c.what << ", event " << i;
        }

        EXPECT_NEAR (accumulator.remainder, c.remainderAfter, 1.0e-6f) << c.what;
        // Even after non-finite or huge deltas, the remainder must stay a finite number.
        EXPECT_TRUE (std::isfinite (accumulator.remainder)) << c.what;
    }
}

TEST (ModifierScheme, OutsideProToolsShiftIsFineAndCommandResets)
{
    // The fine modifier is shift and the reset modifier the command key, which the framework maps
    // to ctrl outside macOS; that is why ctrl clicks reset in the slider tests.
    const auto scheme = getModifierScheme();
    EXPECT_EQ (scheme.fineModifier, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (scheme.resetModifier, juce::ModifierKeys::commandModifier);
}
