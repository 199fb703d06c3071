#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{

/** How one control drags, steps on its grid, snaps and resets. Copied by value into every control that uses it. */
struct KnobFeel
{
    explicit KnobFeel (double resetValueToUse) noexcept
        : resetValue (resetValueToUse)
    {
    }

    /** Layouts of the step grid, the values of gridKind. */
    enum GridKind : int
    {
        proportionalGrid = 0, // step is a fraction of the range
        linearGrid = 1,       // step is a value difference, counted from gridOrigin
        logarithmicGrid = 2   // step is a ratio above 1, counted from gridOrigin
    };

    int gridKind = proportionalGrid;
    double step = 0.05;
    double fineStep = 0.01;
    double gridOrigin = 0.0;
    double fineDragFactor = 0.1;
    /** Spacing of the magnetic snap points while dragging; 0 or less turns every kind of snapping off. */
    double snapInterval = 0.0;
    double snapTolerance = 0.15;
    double snapTarget = 0.0;
    /** 0 or less: no snap target. */
    double snapTargetTolerance = 0.0;
    bool resetOnDoubleClick = true;
    double resetValue;
};

/** One move of n along an integer grid; a position off the grid first lands on the neighbouring line. */
double stepGridIndex (double position, int steps) noexcept;

/** One step (direction +1 or -1) of value on the feel's grid, kept between the two bounds (either order). */
double stepOnGrid (double value, int direction, const KnobFeel& feel, bool fine, double boundA, double boundB) noexcept;

/** The value one wheel notch or arrow press moves a parameter's value to: from the value the parameter holds, grid
    points are taken in the direction until one is held as a different value, and that held value is the result. Only
    at the end of the grid, a bound, does a step not move. Kinds 1 and 2 step as stepOnGrid between the bounds (either
    order); kind 0 steps fractions of the range's normalised (skewed) length. The range holds values as the parameter
    does (its interval and ends). */
double nextHeldValue (double value, int direction, const KnobFeel& feel, bool fine,
                      const juce::NormalisableRange<float>& range, double boundA, double boundB);
double nextHeldValue (double value, int direction, const KnobFeel& feel, bool fine,
                      const juce::NormalisableRange<double>& range, double boundA, double boundB);

/** The value a number of notches or presses (signed; the sign is the direction) moves a parameter's value to: one
    nextHeldValue after the other, as far as the end of the grid. No steps leave the value as it is. */
double heldValueAfterSteps (double value, int steps, const KnobFeel& feel, bool fine,
                            const juce::NormalisableRange<float>& range, double boundA, double boundB);
double heldValueAfterSteps (double value, int steps, const KnobFeel& feel, bool fine,
                            const juce::NormalisableRange<double>& range, double boundA, double boundB);

/** Pulls a dragged value onto the snap target or the nearest snap point when it is close enough. */
double applyMagneticSnap (double value, const KnobFeel& feel) noexcept;

/** Turns mouse-wheel events of one control into whole steps, carrying the unused part of smooth scrolling. */
struct WheelStepAccumulator
{
    /** The most steps one event can make, whatever its delta. */
    static constexpr int maxStepsPerEvent = 100;

    /** Signed number of whole steps for one wheel event at the given time in milliseconds. */
    int consume (const juce::MouseWheelDetails& wheel, juce::int64 eventTimeMs) noexcept;

    float remainder = 0.0f;
    juce::int64 lastEventMs = 0;
};

/** Which modifier keys give fine movement and reset; the host decides. */
struct ModifierScheme
{
    juce::ModifierKeys::Flags fineModifier;
    juce::ModifierKeys::Flags resetModifier;
};

/** The scheme for the host this process runs in; callable from any thread. */
ModifierScheme getModifierScheme();

} // namespace ostryn4::ui
