// Hovering, dragging, clicking, the wheel and the keys of the spectrum display, its tooltips, band selection and
// the cancellation of all of it. Any call out (a gesture, a host notification, an owner callback) may delete the
// display, so each handler checks a safe pointer after one.

#include "editor/SpectrumCrossoverDisplay.h"

#include "plugin/PluginProcessor.h"
#include "ui/MenuClickShield.h"

#include <algorithm>
#include <cmath>

namespace
{
// Hit-testing sorts a point on the plot into a solo or mute badge, a crossover line, a band's
// threshold line or a plain band, in that order of priority. The mouse, wheel and key handlers
// turn that target into parameter changes: drags through the attachments' gestures, wheel and
// arrow steps through a coalesced burst, and clicks and resets through a begin, set and end on the
// parameter. All handlers share dragTarget and dragGestureOpen for the mouse drag, wheelTarget and
// wheelPosition for the wheel burst, and selectedCrossover and keyboardCue for the keyboard. Any
// new interaction first closes the open ones through endDrag or cancelInteraction, so no two
// gestures overlap.
constexpr float badgeHitMargin = 2.0f;
// A point counts as on a crossover only when its x lies strictly less than this many pixels from
// the line.
constexpr float crossoverHitDistance = 6.0f;
constexpr float thresholdHitDistance = 7.0f;
// With Shift held, the handle moves a quarter of the pointer's distance: a pointer move of 8 px
// moves it 2 px.
constexpr float fineDragFactor = 0.25f;
// What a band's label and badges keep free on each side, so that they never sit on a crossover line.
constexpr float edgeClearance = 4.0f;

// Only crossovers and thresholds can be dragged or stepped with the wheel; badges and bands
// cannot.
bool isHandle (SpectrumCrossoverDisplay::HitTarget target)
{
    return target.kind == SpectrumCrossoverDisplay::crossover || target.kind == SpectrumCrossoverDisplay::threshold;
}

// Held mouse buttons are stripped first, so a drag with the button down still counts as plain.
// Ctrl+Shift or Alt+Shift gives false.
bool isPlainOrShift (juce::ModifierKeys mods)
{
    mods = mods.withoutMouseButtons();
    return mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
}
} // namespace

// The solo badge starts 19.5 px left of the band's centre and the mute badge 21 px further right,
// both 18 px wide, which leaves a 3 px gap. For a centre at x 100, solo spans 80.5 to 98.5 and
// mute spans 101.5 to 119.5.
juce::Rectangle<float> SpectrumCrossoverDisplay::getBadgeBounds (int bandIndex, bool isMute) const
{
    const auto plot = getPlot();
    const auto centre = (plot.xForHz (bandLowHz (bandIndex)) + plot.xForHz (bandHighHz (bandIndex))) * 0.5f;
    return { centre - 19.5f + (isMute ? 21.0f : 0.0f), 26.0f, 18.0f, 15.0f };
}

// Width in plot pixels between the band's two edges, measured on the frequency axis, so it is not
// linear in Hz.
float SpectrumCrossoverDisplay::getBandWidth (int bandIndex) const
{
    const auto plot = getPlot();
    return plot.xForHz (bandHighHz (bandIndex)) - plot.xForHz (bandLowHz (bandIndex));
}

// An item 37 px wide fits only in a band at least 45 px wide, since it needs edgeClearance on both
// sides.
bool SpectrumCrossoverDisplay::fitsInBand (int bandIndex, float itemWidth) const
{
    return getBandWidth (bandIndex) >= itemWidth + 2.0f * edgeClearance;
}

bool SpectrumCrossoverDisplay::hasRoomForBadges (int bandIndex) const
{
    // The span from the solo badge's left edge to the mute badge's right edge is 39 px, so the
    // badges need a band at least 47 px wide.
    return fitsInBand (bandIndex,
                       getBadgeBounds (bandIndex, true).getRight() - getBadgeBounds (bandIndex, false).getX());
}

bool SpectrumCrossoverDisplay::hasRoomForLabel (int bandIndex) const
{
    // The label is "B" plus the one-based band number, so band index 2 is measured as "B3".
    return fitsInBand (bandIndex, getBandLabelFont().getStringWidthFloat ("B" + juce::String (bandIndex + 1)));
}

// Order sets priority. Badges win over a crossover line that runs under them, and a crossover wins
// over a threshold where the two cross. Points outside the plot give the default target.
SpectrumCrossoverDisplay::HitTarget SpectrumCrossoverDisplay::getHitAt (juce::Point<float> p) const
{
    const auto plot = getPlot();

    // The right and bottom edges are exclusive, and y is tested from 0 while x is tested from
    // plot.left.
    if (p.x < plot.left || p.y < 0.0f || p.x >= plot.left + plot.width || p.y >= plot.height)
        return {};

    for (int b = 0; b < numBands; ++b)
    {
        // In a band too narrow for both badges, neither badge can be hit, so the click falls
        // through to the lines or the band.
        if (! hasRoomForBadges (b))
            continue;

        if (getBadgeBounds (b, false).expanded (badgeHitMargin).contains (p))
            return { soloBadge, b };

        if (getBadgeBounds (b, true).expanded (badgeHitMargin).contains (p))
            return { muteBadge, b };
    }

    for (int i = 0; i < numCrossovers; ++i)
        if (std::abs (plot.xForHz (crossoverHz (i)) - p.x) < crossoverHitDistance)
            return { crossover, i };

    // Band intervals are half-open, so a point exactly on an edge belongs to the higher band.
    const auto inBand = [&] (int b)
    { return plot.xForHz (bandLowHz (b)) <= p.x && p.x < plot.xForHz (bandHighHz (b)); };

    for (int b = 0; b < numBands; ++b)
        if (inBand (b) && std::abs (plot.yForDb (thresholdDb (b)) - p.y) < thresholdHitDistance)
            return { threshold, b };

    for (int b = 0; b < numBands; ++b)
        if (inBand (b))
            return { band, b };

    return {};
}

//==============================================================================
void SpectrumCrossoverDisplay::callBandSelected (int bandIndex)
{
    if (onBandSelected)
    {
        // The call runs on a local copy, so the function being run stays alive even if it deletes
        // the display that holds the member.
        const auto callback = onBandSelected;
        callback (bandIndex);
    }
}

void SpectrumCrossoverDisplay::callThresholdDragStart (int bandIndex)
{
    if (onThresholdDragStart)
    {
        const auto callback = onThresholdDragStart;
        callback (bandIndex);
    }
}

void SpectrumCrossoverDisplay::setSelectedBand (int bandIndex)
{
    // Out-of-range indices are clamped, so -1 selects band 0. Reselecting the same band sends no
    // callback and no repaint.
    bandIndex = std::clamp (bandIndex, 0, numBands - 1);

    if (bandIndex == selectedBand)
        return;

    // The selection is stored before the callback runs, so the owner already reads the new band.
    selectedBand = bandIndex;

    const SafeDisplay safe (this);
    callBandSelected (bandIndex);

    if (safe != nullptr)
        repaint();
}

void SpectrumCrossoverDisplay::cancelInteraction()
{
    const SafeDisplay safe (this);
    // The wheel burst is closed first, then the mouse drag, then each entry. After each step that
    // calls out, the code checks whether the display still exists.
    forgetWheelHandle();
    wheelCoalescer.endGesture();

    if (safe == nullptr)
        return;

    endDrag();

    if (safe == nullptr)
        return;

    for (auto& entry : crossoverEntries)
    {
        if (entry == nullptr)
            continue;

        // The entry's edit is dropped and its own gesture closed before the entry is hidden.
        entry->cancelEdit();
        entry->coalescer.endGesture();

        if (safe == nullptr)
            return;

        entry->setVisible (false);
    }

    // Reached only when the display still exists, so an early return leaves the index as it was.
    openEntryIndex = -1;
}

void SpectrumCrossoverDisplay::onEntryInteractionStart()
{
    const SafeDisplay safe (this);
    // Once an entry starts being used, a running wheel burst or mouse drag is closed, so its
    // gesture does not overlap the entry's.
    wheelCoalescer.endGesture();

    if (safe != nullptr)
        endDrag();
}

void SpectrumCrossoverDisplay::takeFocusAtCrossover (int index)
{
    // Does nothing while the display is off screen, so neither the selection nor the cue changes
    // then.
    if (! isShowing())
        return;

    selectedCrossover = index;
    keyboardCue = true;
    // Gaining the focus repaints.
    grabKeyboardFocus();
}

void SpectrumCrossoverDisplay::endDrag()
{
    // The state is cleared before any call out. A nested call then finds no open drag and returns
    // at once, and a second call is a no-op.
    const auto target = dragTarget;
    const auto wasOpen = dragGestureOpen;
    dragGestureOpen = false;
    dragTarget = {};

    if (! wasOpen)
        return;

    const SafeDisplay safe (this);

    if (target.kind == crossover)
    {
        // An index whose attachment is null closes no gesture but still clears the drag state.
        if (auto& attachment = crossoverAttachments[(size_t) target.index])
            attachment->endGesture();

        // Only a crossover drag invalidates the cached background, and only after its gesture has
        // ended.
        if (safe != nullptr)
            invalidateBackground();
    }
    else if (target.kind == threshold)
    {
        if (auto& attachment = thresholdAttachments[(size_t) target.index])
            attachment->endGesture();
    }
}

void SpectrumCrossoverDisplay::visibilityChanged()
{
    // Hiding the display ends every open gesture and closes the entries.
    if (! isVisible())
        cancelInteraction();
}

//==============================================================================
void SpectrumCrossoverDisplay::mouseMove (const juce::MouseEvent& e)
{
    // The framework and hosts also send moves to where the pointer already is; only a real one ends the wheel's hold.
    if (pointerMovedSinceWheel (e))
        wheelPointerStill = false;

    // The cursor and the repaint change only when the target under the pointer changes.
    const auto target = getHitAt (e.position);

    if (target == hoverTarget)
        return;

    hoverTarget = target;

    if (target.kind == crossover)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (target.kind == threshold)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void SpectrumCrossoverDisplay::mouseExit (const juce::MouseEvent& e)
{
    // An exit at the point where the wheel last stepped keeps the held handle; only a real move
    // away drops it.
    if (pointerMovedSinceWheel (e))
        forgetWheelHandle();

    hoverTarget = {};
    repaint();
}

void SpectrumCrossoverDisplay::toggleBandFlag (int bandIndex, const char* name, const char* transactionName)
{
    // A missing parameter for this band and name makes the click do nothing, with no undo step
    // opened.
    auto* parameter = processor.apvts.getParameter (bandParameterId (bandIndex, name));

    if (parameter == nullptr)
        return;

    // The new transaction is opened before the gesture, so each toggle becomes its own undo step
    // under transactionName.
    processor.undoManager.beginNewTransaction (transactionName);

    const SafeDisplay safe (this);
    parameter->beginChangeGesture();

    // A host must see the end of every gesture it was told had begun.
    if (safe != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);

    parameter->endChangeGesture();
}

void SpectrumCrossoverDisplay::mouseDown (const juce::MouseEvent& e)
{
    // Any press ends the wheel's hold on a handle, even one that is ignored below.
    forgetWheelHandle();

    // Only a left press without the right button is handled; a right-button press is left to other
    // code.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;

    // The target is taken before cancelInteraction hides the entries, from the point where the
    // press happened.
    const auto target = getHitAt (e.position);
    const SafeDisplay safe (this);
    cancelInteraction();

    if (safe == nullptr)
        return;

    // A mouse press hides the keyboard cue, but the display still takes the focus so that the keys
    // work next.
    keyboardCue = false;
    grabKeyboardFocus();
    lastMousePosition = e.position;
    const auto plot = getPlot();

    switch (target.kind)
    {
        case crossover:
        {
            auto& attachment = crossoverAttachments[(size_t) target.index];

            if (attachment == nullptr)
                return;

            selectedCrossover = target.index;
            dragTarget = target;
            // The undo transaction opens before the gesture begins, so the whole drag becomes one
            // undo step.
            processor.undoManager.beginNewTransaction ("Crossover");
            // The flag is set before beginGesture, so endDrag still closes the gesture if that
            // call deletes the display and the handlers run again.
            dragGestureOpen = true;
            attachment->beginGesture();

            if (safe != nullptr)
                dragPosition = { plot.xForHz (crossoverHz (target.index)), e.position.y };

            return;
        }

        case threshold:
        {
            // A threshold of a band that is off cannot be dragged. The press then neither selects
            // the band nor starts a drag.
            if (! isBandOn (target.index) || thresholdAttachments[(size_t) target.index] == nullptr)
                return;

            // The band is selected and the owner is told before the gesture opens; either call may
            // delete the display.
            setSelectedBand (target.index);

            if (safe == nullptr)
                return;

            callThresholdDragStart (target.index);

            if (safe == nullptr)
                return;

            dragTarget = target;
            processor.undoManager.beginNewTransaction ("Threshold");
            dragGestureOpen = true;
            thresholdAttachments[(size_t) target.index]->beginGesture();

            if (safe != nullptr)
                dragPosition = { e.position.x, plot.yForDb (thresholdDb (target.index)) };

            return;
        }

        case soloBadge:
            // The parameter name and the undo step's name differ only in case.
            toggleBandFlag (target.index, "solo", "Solo");
            return;

        case muteBadge:
            toggleBandFlag (target.index, "mute", "Mute");
            return;

        case band:
            setSelectedBand (target.index);
            return;

        default:
            return;
    }
}

void SpectrumCrossoverDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Moves are ignored unless mouseDown opened a crossover or threshold drag, so a drag that
    // starts on a badge or band does nothing.
    if (dragTarget.kind != crossover && dragTarget.kind != threshold)
        return;

    // The handle follows a virtual position, so Shift slows it down from where it is, without a jump.
    const auto factor = e.mods.isShiftDown() ? fineDragFactor : 1.0f;
    // Only the pointer's delta is applied, scaled by the factor.
    dragPosition += (e.position - lastMousePosition) * factor;
    lastMousePosition = e.position;

    const auto plot = getPlot();
    const auto index = (size_t) dragTarget.index;
    const SafeDisplay safe (this);

    if (dragTarget.kind == crossover)
    {
        const auto limits = getCrossoverLimits (dragTarget.index);

        // A crossover with no room between its neighbours stays where it is, and the virtual
        // position is not clamped.
        if (! limits.hasRoom())
            return;

        const auto loX = plot.xForHz ((float) limits.lo);
        const auto hiX = plot.xForHz ((float) limits.hi);
        // The virtual position is clamped too, so dragging past a limit and back moves the line
        // again at once, with no dead zone.
        dragPosition.x = dragPosition.x < loX ? loX : std::min (hiX, dragPosition.x);

        // The Hz value is clamped again, because the pixel-to-Hz conversion can land just past a
        // limit.
        const auto hz = std::clamp (plot.hzForX (dragPosition.x), (float) limits.lo, (float) limits.hi);

        // A non-finite value is never sent to the attachment.
        if (std::isfinite (hz))
            crossoverAttachments[index]->setValueAsPartOfGesture (hz);
    }
    else
    {
        // The line stays between the y of 0 dB and the bottom of the plot.
        dragPosition.y = std::clamp (dragPosition.y, plot.yForDb (0.0f), plot.height);
        auto dB = plot.dbForY (dragPosition.y);

        if (! e.mods.isShiftDown())
            dB = (float) ostryn4::ui::applyMagneticSnap (dB, thresholdFeel);

        // The clamp comes after the snap, so a snap cannot push the value out of -60 to 0 dB.
        dB = std::clamp (dB, -60.0f, 0.0f);

        if (std::isfinite (dB))
            thresholdAttachments[index]->setValueAsPartOfGesture (dB);
    }

    if (safe != nullptr)
        repaint();
}

void SpectrumCrossoverDisplay::mouseUp (const juce::MouseEvent&) { endDrag(); }

void SpectrumCrossoverDisplay::resetThreshold (int bandIndex)
{
    auto* parameter = thresholdParameters[(size_t) bandIndex];

    if (parameter == nullptr || ! isBandOn (bandIndex))
        return;

    // The parameter's normalised default is converted to dB.
    const auto defaultDb = parameter->convertFrom0to1 (parameter->getDefaultValue());
    processor.undoManager.beginNewTransaction ("Reset threshold");

    const SafeDisplay safe (this);
    const HitTarget target { threshold, bandIndex };

    // Normally the second press of the double-click has started a drag on this line; its gesture carries the reset
    // and ends at the mouse-up.
    if (dragTarget == target && dragGestureOpen)
    {
        thresholdAttachments[(size_t) bandIndex]->setValueAsPartOfGesture (defaultDb);

        if (safe == nullptr)
            return;

        // The virtual position follows the reset value, so a drag that goes on from here starts at
        // the default.
        dragPosition.y = getPlot().yForDb (defaultDb);
        pacer.markChanged();
        repaint();
        return;
    }

    // Outside a drag, the reset becomes its own begin, set and end gesture, after any wheel burst
    // is closed.
    wheelCoalescer.endGesture();

    if (safe == nullptr)
        return;

    callThresholdDragStart (bandIndex);

    if (safe == nullptr)
        return;

    parameter->beginChangeGesture();

    if (safe != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (defaultDb));

    parameter->endChangeGesture();

    if (safe == nullptr)
        return;

    pacer.markChanged();
    repaint();
}

void SpectrumCrossoverDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A right-button double-click, or an event that MenuClickShield counts as fewer than two
    // clicks, is ignored.
    if (e.mods.isRightButtonDown() || ostryn4::ui::MenuClickShield::countClicks (e) < 2)
        return;

    const auto target = getHitAt (e.position);

    if (target.kind == crossover)
        showCrossoverEntry (target.index);
    else if (target.kind == threshold)
        resetThreshold (target.index);
}

bool SpectrumCrossoverDisplay::sendBurstValue (juce::RangedAudioParameter* parameter, double value,
                                               const SafeDisplay& safe)
{
    // setParameter can call out, so the display is checked before the value is sent.
    wheelCoalescer.setParameter (parameter);

    if (safe == nullptr)
        return false;

    // The burst's first value opens its gesture and, through the coalescer's start callback, its undo step.
    wheelCoalescer.setValue ((float) value);
    // The result tells the caller whether the display still exists, not whether the value changed.
    return safe != nullptr;
}

bool SpectrumCrossoverDisplay::stepCrossover (int index, int steps, bool fine, const SafeDisplay& safe)
{
    // The step starts from the current crossover and is bounded by the neighbours' limits, so the
    // wheel and the arrows cannot push one crossover past another.
    const auto limits = getCrossoverLimits (index);
    auto* parameter = crossoverParameters[(size_t) index];

    if (! limits.hasRoom() || parameter == nullptr)
        return false;

    const auto hz = ostryn4::ui::heldValueAfterSteps (crossoverHz (index), steps, crossoverFeel, fine,
                                                      parameter->getNormalisableRange(), limits.lo, limits.hi);

    if (! sendBurstValue (parameter, hz, safe))
        return false;

    // Both flags are set only after a value was actually sent.
    editHighlight = true;
    keyStepPending = true;
    return true;
}

bool SpectrumCrossoverDisplay::stepThreshold (int bandIndex, int steps, bool fine, const SafeDisplay& safe)
{
    // A band that is off takes no wheel steps, and the wheel still does not pass the event on.
    if (! isBandOn (bandIndex))
        return false;

    // The owner is told before the step, as for a drag, and the call may delete the display.
    callThresholdDragStart (bandIndex);
    auto* parameter = thresholdParameters[(size_t) bandIndex];

    if (safe == nullptr || parameter == nullptr)
        return false;

    const auto dB = ostryn4::ui::heldValueAfterSteps (thresholdDb (bandIndex), steps, thresholdFeel, fine,
                                                      parameter->getNormalisableRange(), -60.0, 0.0);
    return sendBurstValue (parameter, dB, safe);
}

SpectrumCrossoverDisplay::HitTarget SpectrumCrossoverDisplay::getWheelTarget (const juce::MouseEvent& e) const
{
    // With no handle held from an earlier notch, the target is whatever lies under the pointer.
    const auto underPointer = getHitAt (e.position);

    if (! isHandle (wheelTarget))
        return underPointer;

    // The last notch took the handle from under a pointer that has stayed put since: this notch is for it too, however
    // long ago that was.
    if (wheelPointerStill && e.position == wheelPosition)
        return wheelTarget;

    // A host's loop may hand a notch on only with the next window event, after the quiet time has ended the burst
    // on our clock; by the notches' own times it still belongs to it.
    const auto sinceLastNotchMs = e.eventTime.toMilliseconds() - lastWheelEventTime;
    // A zero or negative gap does not count. For example, a notch 40 ms after the last one carries
    // on the burst only while 40 is below burstQuietMs.
    const auto burstGoesOn = wheelCoalescer.isGestureOpen() ||
                             (sinceLastNotchMs > 0 && sinceLastNotchMs < ostryn4::ui::GestureCoalescer::burstQuietMs);

    // Each notch moves the handle away from under the pointer: a burst keeps the handle it started on, until the
    // pointer itself moves onto another one.
    const auto movedOntoAnother = isHandle (underPointer) && underPointer != wheelTarget && e.position != wheelPosition;

    return burstGoesOn && ! movedOntoAnother ? wheelTarget : underPointer;
}

int SpectrumCrossoverDisplay::takeWheelSteps (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Timestamps are in milliseconds, so two distinct events in the same millisecond also count as
    // one.
    const auto eventTimeMs = e.eventTime.toMilliseconds();

    // Some platforms deliver one wheel event twice.
    if (eventTimeMs == lastWheelEventTime)
        return 0;

    lastWheelEventTime = eventTimeMs;
    // The wheel's movement is turned into whole steps, with the event's time passed in.
    const auto steps = wheelSteps.consume (wheel, eventTimeMs);

    // Smooth scrolling worth less than a step still belongs to the burst.
    if (steps == 0)
        wheelCoalescer.keepAlive();

    return steps;
}

void SpectrumCrossoverDisplay::rememberWheelHandle (HitTarget target, const juce::MouseEvent& e)
{
    // The handle, its local point and its screen point are kept for getWheelTarget and
    // pointerMovedSinceWheel.
    wheelTarget = target;
    wheelPosition = e.position;
    wheelScreenPosition = localPointToGlobal (e.position);
    wheelPointerStill = true;
    // The handle stays highlighted as the hovered target even after its line has moved away from
    // the pointer.
    hoverTarget = target;
    pacer.markChanged();
    repaint();
}

void SpectrumCrossoverDisplay::forgetWheelHandle()
{
    wheelTarget = {};
    wheelPointerStill = false;
}

bool SpectrumCrossoverDisplay::pointerMovedSinceWheel (const juce::MouseEvent& e)
{
    // An event where the pointer rests keeps its point here. The framework's second look at the screen position it
    // kept for the pointer (when a component appears under it) keeps that position, but inside a host it can land at
    // another point of the display, or outside: the framework places every embedded window by the parent position it
    // measured last, which another editor's window can have set meanwhile.
    const auto screenPosition = localPointToGlobal (e.position);

    // At the wheel's local point the stored screen position is refreshed, so a later event
    // compares against where the display now sits on screen.
    if (e.position == wheelPosition)
    {
        wheelScreenPosition = screenPosition;
        return false;
    }

    // A screen shift under half a pixel still counts as resting; for example, 0.3 px away returns
    // false.
    return screenPosition.getDistanceFrom (wheelScreenPosition) >= 0.5f;
}

void SpectrumCrossoverDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto target = getWheelTarget (e);

    // Wheel events off a handle, or with any button held, go to the base Component, which passes
    // them to the parent.
    if (! isHandle (target) || e.mods.isAnyMouseButtonDown())
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    const auto steps = takeWheelSteps (e, wheel);

    if (steps == 0)
        return;

    const SafeDisplay safe (this);
    // A mouse drag is closed before stepping, so its gesture does not overlap the burst's.
    endDrag();

    if (safe == nullptr)
        return;

    const auto fine = e.mods.isShiftDown();

    // The wheel also moves the keyboard's selected crossover, so Enter and the arrows continue on
    // the same one.
    if (target.kind == crossover)
        selectedCrossover = target.index;

    const auto stepped = target.kind == crossover ? stepCrossover (target.index, steps, fine, safe)
                                                  : stepThreshold (target.index, steps, fine, safe);

    // The handle is held only when a value was sent; a failed step leaves any earlier hold as it
    // was.
    if (stepped)
        rememberWheelHandle (target, e);
}

bool SpectrumCrossoverDisplay::keyPressed (const juce::KeyPress& key)
{
    // Any key ends the wheel's hold on a handle, even keys the display does not use.
    forgetWheelHandle();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
    {
        // Escape is always consumed, even with nothing to cancel.
        cancelInteraction();
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        keyboardCue = true;
        showCrossoverEntry (selectedCrossover);
        return true;
    }

    // Tab walks through the five crossovers before it leaves the display, as through the handles of one slider.
    if (code == juce::KeyPress::tabKey && isPlainOrShift (key.getModifiers()))
    {
        // At the first or last crossover, false is returned, so the framework's focus traversal
        // moves on.
        const auto next = selectedCrossover + (key.getModifiers().isShiftDown() ? -1 : 1);

        if (next < 0 || next >= numCrossovers)
            return false;

        SafeDisplay safe (this);
        // Moving between crossovers closes any wheel burst and mouse drag before the selection
        // changes.
        wheelCoalescer.endGesture();

        if (safe == nullptr)
            return true;

        endDrag();

        if (safe == nullptr)
            return true;

        selectedCrossover = next;
        keyboardCue = true;
        repaint();
        return true;
    }

    int direction = 0;

    // Up counts as right and down as left, so both pairs move the crossover the same way.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        direction = -1;
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        direction = 1;

    // Arrows with Ctrl or Alt belong to the editor's own shortcuts.
    if (direction == 0 || ! isPlainOrShift (key.getModifiers()))
        return false;

    SafeDisplay safe (this);
    endDrag();

    if (safe == nullptr)
        return true;

    keyboardCue = true;
    // The arrow key is consumed even when the crossover has no room and nothing changes.
    stepCrossover (selectedCrossover, direction, key.getModifiers().isShiftDown(), safe);

    if (safe != nullptr)
        repaint();

    return true;
}

void SpectrumCrossoverDisplay::focusGained (FocusChangeType cause)
{
    // Tab enters at the first crossover, Shift+Tab at the last.
    if (cause == focusChangedByTabKey)
    {
        // Focus gained in other ways keeps the earlier selection and cue.
        selectedCrossover = juce::ModifierKeys::currentModifiers.isShiftDown() ? numCrossovers - 1 : 0;
        keyboardCue = true;
    }

    repaint();
}

void SpectrumCrossoverDisplay::focusLost (FocusChangeType)
{
    forgetWheelHandle();
    repaint();
}

int SpectrumCrossoverDisplay::getKeyboardCrossover() const
{
    // Returns -1 unless the cue is on and the display itself holds the focus.
    return keyboardCue && hasKeyboardFocus (false) ? selectedCrossover : -1;
}

//==============================================================================
void SpectrumCrossoverDisplay::showCrossoverEntry (int index)
{
    // An out-of-range index or a missing entry opens nothing and leaves any running interaction
    // alone.
    if (index < 0 || index >= numCrossovers || crossoverEntries[(size_t) index] == nullptr)
        return;

    const SafeDisplay safe (this);
    cancelInteraction();

    if (safe == nullptr)
        return;

    selectedCrossover = index;
    openEntryIndex = index;

    auto& entry = *crossoverEntries[(size_t) index];
    // The scale follows the width from 1120 px up to 1.5 times: at 1680 px the entry is 276 by 78
    // px at y 99, and any width at or below 1120 gives 184 by 52 px.
    const auto scale = std::clamp ((float) getWidth() / 1120.0f, 1.0f, 1.5f);
    entry.setScale (scale);

    const auto plot = getPlot();
    const auto w = juce::roundToInt (184.0f * scale);
    const auto h = juce::roundToInt (52.0f * scale);
    // The entry is centred on the line, then pushed back inside the plot at either edge.
    auto x = plot.xForHz (crossoverHz (index)) - (float) w / 2.0f;

    if (x < plot.left)
        x = plot.left;
    else if (x > plot.left + plot.width - (float) w)
        x = plot.left + plot.width - (float) w;

    entry.setBounds (juce::roundToInt (x), juce::roundToInt (66.0f * scale), w, h);
    entry.setVisible (true);
    // The entry comes to the front without taking focus; showEditor follows.
    entry.toFront (false);
    entry.showEditor();
}

juce::String SpectrumCrossoverDisplay::getTooltip()
{
    // The band number is one-based, as on the labels.
    const auto n = juce::String (hoverTarget.index + 1);
    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));

    switch (hoverTarget.kind)
    {
        case crossover:
            return "CROSSOVER" + dash +
                   "drag to move the band split; 20 Hz to 20 kHz. Wheel steps a semitone, Shift = 10 cents. "
                   "Double-click or Enter opens exact frequency";
        case threshold:
            return "THRESHOLD" + dash + "drag band " + n +
                   "; -60 to 0 dB, snaps to whole dB, Shift = fine. Wheel steps 1 dB, double-click resets";
        case soloBadge:
            return "S" + dash + "solo band " + n + "; click to toggle, or press S with the band shown";
        case muteBadge:
            return "M" + dash + "mute band " + n + "; click to toggle, or press M with the band shown";
        case band:
            return "BAND " + n + dash +
                   "click to select (or press 1-6); the gap between the PRE line and POST fill shows "
                   "input/output; signed values show band gain change";
        // With no hovered target, no tooltip is shown.
        default:
            return {};
    }
}
