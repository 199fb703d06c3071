/*
 * Works out where wheel notches, arrow keys and drags move a control's value, and turns raw wheel
 * events into step counts. stepGridIndex moves along an integer grid. stepOnGrid maps a value into
 * that grid by the feel's kind (a fraction of the range, a linear step from an origin, or a ratio)
 * and back. nextHeldValue walks such grid points until the parameter's range holds a different
 * value, and heldValueAfterSteps repeats that once per step. applyMagneticSnap pulls drags onto
 * snap points, WheelStepAccumulator carries the unused part of smooth scrolling between events,
 * and getModifierScheme picks the keys by host.
 */
#include "ui/KnobFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ostryn4::ui
{

double stepGridIndex (double position, int steps) noexcept
{
    // On a line the result moves by steps lines: 2.0004 with +1 gives 3.
    const auto nearest = std::round (position);

    // Within a thousandth of a line counts as on it, so float noise never costs a step.
    if (std::abs (position - nearest) < 0.001)
        return nearest + steps;

    // Off a line only the neighbouring line in the sign's direction is reached: 2.3 gives 3 for a
    // positive count and 2 for a negative one.
    return steps > 0 ? std::ceil (position) : std::floor (position);
}

double stepOnGrid (double value, int direction, const KnobFeel& feel, bool fine, double boundA, double boundB) noexcept
{
    const auto lo = std::min (boundA, boundB);
    const auto hi = std::max (boundA, boundB);
    const auto s = fine ? feel.fineStep : feel.step;
    auto x = value;

    switch (feel.gridKind)
    {
        case KnobFeel::proportionalGrid:
            // A zero step or an empty range would divide by zero, so the value is then left as it
            // is.
            if (s > 0.0 && lo < hi)
            {
                // The value becomes a fraction of the range counted in steps: with lo 0, hi 10,
                // step 0.05 and value 3 the index is 6. One step up gives 7, so the fraction is
                // 0.35 and the value is 3.5; the fraction is clamped to 0..1.
                const auto f = stepGridIndex ((x - lo) / (hi - lo) / s, direction) * s;
                x = (hi - lo) * std::clamp (f, 0.0, 1.0) + lo;
            }
            break;

        case KnobFeel::linearGrid:
            if (s > 0.0)
                x = stepGridIndex ((x - feel.gridOrigin) / s, direction) * s + feel.gridOrigin;
            break;

        case KnobFeel::logarithmicGrid:
            if (s > 1.0)
            {
                // k counts ratios from the origin (1 when the origin is not positive), and a step
                // above 1 keeps log(s) positive. With step 2 and origin 1, value 3 gives k of
                // about 1.58, which rounds up to 2 and gives 4. Values at or below zero are taken
                // as 1e-6 so the logarithm stays finite.
                const auto origin = feel.gridOrigin > 0.0 ? feel.gridOrigin : 1.0;
                const auto k = std::log (std::max (1.0e-6, x) / origin) / std::log (s);
                x = std::pow (s, stepGridIndex (k, direction)) * origin;
            }
            break;

        default:
            break;
    }

    // Every kind ends clamped to the bounds, so a step past an end lands on that end.
    return x < lo ? lo : std::min (hi, x);
}

namespace
{
// Far more grid points than any feel puts within one held value; only bounds the work of a degenerate feel.
constexpr int maxGridPointsPerStep = 1000;

template <typename ValueType>
double nextHeldValueOn (double value, int direction, const KnobFeel& feel, bool fine,
                        const juce::NormalisableRange<ValueType>& range, double boundA, double boundB)
{
    const auto lo = std::min (boundA, boundB);
    const auto hi = std::max (boundA, boundB);
    // The value the parameter would keep for x, by the range's own snapping to its interval and
    // ends.
    const auto hold = [&range] (double x) { return (double) range.snapToLegalValue ((ValueType) x); };
    const auto s = fine ? feel.fineStep : feel.step;

    const auto nextGridPoint = [&] (double x)
    {
        if (feel.gridKind != KnobFeel::proportionalGrid)
            return stepOnGrid (x, direction, feel, fine, lo, hi);

        if (s <= 0.0)
            return x;

        // Kind 0 steps the range's normalised position, so on a skewed range the points are evenly
        // spaced on the control rather than in value; the result is mapped back and clamped to the
        // bounds.
        const auto proportion =
            std::clamp (stepGridIndex ((double) range.convertTo0to1 ((ValueType) x) / s, direction) * s, 0.0, 1.0);
        return std::clamp ((double) range.convertFrom0to1 ((ValueType) proportion), lo, hi);
    };

    const auto from = hold (value);
    auto x = from;

    for (int i = 0; i < maxGridPointsPerStep; ++i)
    {
        const auto next = nextGridPoint (x);

        // A point that does not lie further on is the end of the grid (a bound, or a grid that cannot step).
        if (! (direction > 0 ? next > x : next < x))
            break;

        x = next;

        // If the range holds 2.25 as 2 and 2.5 as 3, a step up from 2 on a 0.25 grid passes 2.25
        // and returns 3.
        if (const auto held = hold (x); held != from)
            return held;
    }

    // No point within reach is held differently, so the held start is returned, already a legal
    // value.
    return from;
}

template <typename ValueType>
double heldValueAfterStepsOn (double value, int steps, const KnobFeel& feel, bool fine,
                              const juce::NormalisableRange<ValueType>& range, double boundA, double boundB)
{
    const auto direction = steps > 0 ? 1 : -1;
    // The count is widened to 64 bits before taking its magnitude, so even the most negative int
    // becomes positive without overflow.
    const auto count = std::abs ((juce::int64) steps);

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto next = nextHeldValueOn (value, direction, feel, fine, range, boundA, boundB);

        // Each step depends only on the value, so once it stops moving (at a bound) the rest change nothing.
        if (next == value)
            break;

        value = next;
    }

    return value;
}
} // namespace

double nextHeldValue (double value, int direction, const KnobFeel& feel, bool fine,
                      const juce::NormalisableRange<float>& range, double boundA, double boundB)
{
    return nextHeldValueOn (value, direction, feel, fine, range, boundA, boundB);
}

double nextHeldValue (double value, int direction, const KnobFeel& feel, bool fine,
                      const juce::NormalisableRange<double>& range, double boundA, double boundB)
{
    return nextHeldValueOn (value, direction, feel, fine, range, boundA, boundB);
}

double heldValueAfterSteps (double value, int steps, const KnobFeel& feel, bool fine,
                            const juce::NormalisableRange<float>& range, double boundA, double boundB)
{
    return heldValueAfterStepsOn (value, steps, feel, fine, range, boundA, boundB);
}

double heldValueAfterSteps (double value, int steps, const KnobFeel& feel, bool fine,
                            const juce::NormalisableRange<double>& range, double boundA, double boundB)
{
    return heldValueAfterStepsOn (value, steps, feel, fine, range, boundA, boundB);
}

double applyMagneticSnap (double value, const KnobFeel& feel) noexcept
{
    if (feel.snapInterval <= 0.0)
        return value;

    // The target is checked before the grid of snap points, so within its tolerance it wins even
    // over a nearer snap point.
    if (feel.snapTargetTolerance > 0.0 && std::abs (value - feel.snapTarget) <= feel.snapTargetTolerance)
        return feel.snapTarget;

    const auto nearest = std::round (value / feel.snapInterval) * feel.snapInterval;
    // With interval 1 and tolerance 0.15, 2.1 snaps to 2 while 2.2 stays as it is.
    return std::abs (value - nearest) <= feel.snapTolerance ? nearest : value;
}

int WheelStepAccumulator::consume (const juce::MouseWheelDetails& wheel, juce::int64 eventTimeMs) noexcept
{
    constexpr float smoothStep = 0.06f;
    constexpr float notchStep = 0.42f;
    constexpr auto maxSteps = (float) maxStepsPerEvent;

    // Whichever axis moved further gives the delta, the horizontal one with its sign flipped.
    auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        delta = -delta;

    // A broken device or driver can send NaN or infinity; such an event must not poison the carried remainder.
    if (delta == 0.0f || ! std::isfinite (delta))
        return 0;

    // A pause of more than 500 ms starts afresh, so a leftover from an old scroll never adds to a
    // new one.
    if (eventTimeMs - lastEventMs > 500)
        remainder = 0.0f;

    lastEventMs = eventTimeMs;

    if (! wheel.isSmooth)
    {
        remainder = 0.0f;
        // Notched wheels count each 0.42 of delta as a notch, rounded, at least 1 and at most
        // maxStepsPerEvent: a delta of 0.9 gives 2 steps, and any smooth remainder is dropped.
        const auto notches = std::min (maxSteps, std::round (std::abs (delta) / notchStep));
        const auto n = std::max (1, (int) notches);
        return delta < 0.0f ? -n : n;
    }

    auto carried = remainder;

    // A remainder carried from the other direction is dropped, so reversing does not first pay off
    // the old scroll.
    if (carried != 0.0f && (carried < 0.0f) != (delta < 0.0f))
        carried = 0.0f;

    const auto total = delta + carried;
    const auto steps = total / smoothStep;

    if (std::abs (steps) >= maxSteps)
    {
        // Whatever a huge event carries beyond the cap is dropped rather than paid out later.
        remainder = 0.0f;
        return total < 0.0f ? -maxStepsPerEvent : maxStepsPerEvent;
    }

    // Truncation toward zero keeps the fraction for later: 0.15 makes 2 steps with 0.03 carried,
    // and a following 0.04 totals 0.07, one step with 0.01 carried.
    const auto n = (int) steps;
    remainder = total - (float) n * smoothStep;
    return n;
}

ModifierScheme getModifierScheme()
{
    // A function-local static, so the host is asked once per process and the first call
    // initialises it safely from any thread.
    static const bool hostIsProTools = juce::PluginHostType().isProTools();

    // Under Pro Tools control gives fine movement and alt resets; in other hosts shift gives fine
    // movement and command resets.
    if (hostIsProTools)
        return { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier };

    return { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier };
}

} // namespace ostryn4::ui
