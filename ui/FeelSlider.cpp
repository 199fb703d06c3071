/*
 * Adds input handling to the framework slider so that each user change first goes through
 * prepareInteraction and the owner's onInteractionStart. Presses, drags and releases go to the
 * framework slider at a virtual position that fine drags move more slowly. Wheel and arrow steps
 * share one ScopedDragNotification held in wheelDrag, which the timer closes once wheelIdleMs pass
 * without a step. ScopedInternalChange sets internalChange so startedDragging can tell the
 * slider's own drag starts from the user's. Callbacks may delete the slider, so SafePointer checks
 * follow each of them.
 */
#include "ui/FeelSlider.h"

namespace ostryn4::ui
{
namespace
{
// Period of the burst check: a burst closes at the first tick after wheelIdleMs of quiet, so up to
// this many milliseconds late.
constexpr int tickIntervalMs = 60;

// Tests one flag and ignores any others held, unlike isResetClick, which compares the whole
// modifier set.
bool holdsModifier (const juce::ModifierKeys& mods, juce::ModifierKeys::Flags flag)
{
    return (mods.getRawFlags() & flag) != 0;
}
} // namespace

// Saves the earlier flag so a nested scope restores its outer scope's value instead of clearing
// it.
FeelSlider::ScopedInternalChange::ScopedInternalChange (FeelSlider& s)
    : slider (&s)
    , previous (s.internalChange)
{
    s.internalChange = true;
}

FeelSlider::ScopedInternalChange::~ScopedInternalChange()
{
    if (auto* s = slider.getComponent())
        s->internalChange = previous;
}

FeelSlider::FeelSlider()
    : FeelSlider (MillisecondClock {})
{
}

FeelSlider::FeelSlider (MillisecondClock clockToUse)
    : clock (std::move (clockToUse))
{
}

FeelSlider::~FeelSlider()
{
    // Stopping the timer first means no tick can run while the open burst is ended, and resetting
    // wheelDrag reports that drag's end.
    stopTimer();
    wheelDrag.reset();
}

// Both counters wrap at 2^32 ms; timerCallback measures with unsigned subtraction so the wrap does
// no harm.
juce::uint32 FeelSlider::now() const { return clock ? clock() : juce::Time::getMillisecondCounter(); }

void FeelSlider::setFeel (const KnobFeel& newFeel)
{
    feel = newFeel;

    // A feel without resetOnDoubleClick leaves the earlier double-click return value as it was.
    if (feel.resetOnDoubleClick)
        setDoubleClickReturnValue (true, feel.resetValue);
}

bool FeelSlider::prepareInteraction (bool endWheelFirst)
{
    // A call made from inside onInteractionStart returns false here. If the callback deletes the
    // slider, the early return below never touches the freed flag.
    if (inPrepare)
        return false;

    inPrepare = true;
    const juce::Component::SafePointer<FeelSlider> safe (this);

    if (endWheelFirst)
        endWheelGesture();

    if (safe != nullptr && onInteractionStart)
    {
        // Called through a copy because the callback may replace onInteractionStart while it runs.
        const auto callback = onInteractionStart;
        callback();
    }

    if (safe == nullptr)
        return false;

    inPrepare = false;
    // Checked after the callback, because the owner may have disabled the slider in it.
    return isEnabled();
}

void FeelSlider::stepBy (int steps, bool fine)
{
    if (inPrepare || ! isEnabled())
        return;

    // Only the first step of a burst asks the owner; later steps join the open drag without a
    // callback.
    if (wheelDrag == nullptr && ! prepareInteraction (false))
        return;

    const juce::Component::SafePointer<FeelSlider> safe (this);
    const ScopedInternalChange scope (*this);

    lastWheelMs = now();

    if (wheelDrag == nullptr)
    {
        // Marks the drag start that this notification reports as the burst's own, so
        // startedDragging does not end it.
        creatingWheelDrag = true;
        auto drag = std::make_unique<juce::Slider::ScopedDragNotification> (*this);

        if (safe == nullptr)
        {
            // A drag-start listener deleted the slider; the notification must not report its end to freed memory.
            [[maybe_unused]] auto* abandoned = drag.release();
            return;
        }

        creatingWheelDrag = false;
        wheelDrag = std::move (drag);
    }

    // Because lastWheelMs was just refreshed, each step pushes the burst's end out without
    // restarting the timer.
    if (! isTimerRunning())
        startTimer (tickIntervalMs);

    auto value = getValue();

    // On an empty or inverted range the value is left as it is, but it is still set within the
    // drag.
    if (getMaximum() > getMinimum())
    {
        const auto range = getSteppingRange();
        value = heldValueAfterSteps (value, steps, feel, fine, range, range.start, range.end);
    }

    setValue (value, juce::sendNotificationSync);
}

// Stepping follows the slider's own proportion mapping, so the steps stay even along a skewed
// slider's length.
juce::NormalisableRange<double> FeelSlider::getSteppingRange()
{
    // Proportional grids are regular along the slider's length, and values are held on its interval, as the slider
    // (and an attached parameter) holds them.
    juce::NormalisableRange<double> range (
        getMinimum(), getMaximum(), [this] (double, double, double p) { return proportionOfLengthToValue (p); },
        [this] (double, double, double v) { return valueToProportionOfLength (v); });
    range.interval = getInterval();
    return range;
}

void FeelSlider::endWheelGesture()
{
    stopTimer();

    // Destroying the notification reports the drag end; a listener may delete the slider meanwhile.
    auto drag = std::move (wheelDrag);
    // The notification is moved out first, so a listener that runs while the drag end is reported
    // already sees no open burst.
    drag.reset();
}

bool FeelSlider::isResetClick (const juce::MouseEvent& e) const
{
    // A reset needs exactly the reset modifier and no right button. With a Ctrl reset modifier,
    // Ctrl+Shift+click drags instead.
    return isDoubleClickReturnEnabled() && ! e.mods.isRightButtonDown() &&
           e.mods.withoutMouseButtons() == juce::ModifierKeys (getModifierScheme().resetModifier);
}

void FeelSlider::forwardPressToFramework (const juce::MouseEvent& e)
{
    // Every press the framework sees is anchored here, so the drag that follows starts from this press.
    lastPos = virtualPos = e.position;
    fineActive = holdsModifier (e.mods, getModifierScheme().fineModifier);
    frameworkPress = true;
    juce::Slider::mouseDown (e);
}

void FeelSlider::releaseFrameworkPress (const juce::MouseEvent& e)
{
    frameworkPress = false;

    const juce::Component::SafePointer<FeelSlider> safe (this);
    // Releasing at the virtual position keeps the framework's final value on the scaled drag and
    // not on the raw mouse position.
    juce::Slider::mouseUp (e.withNewPosition (virtualPos));

    if (safe != nullptr)
        fineActive = false;
}

void FeelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (inPrepare)
        return;

    // A press the framework does not see must not let it act on its previous press's state.
    frameworkPress = false;

    // Right-button and other non-left presses end the burst and go straight to the framework
    // without asking the owner.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
    {
        const juce::Component::SafePointer<FeelSlider> safe (this);
        endWheelGesture();

        if (safe != nullptr)
            forwardPressToFramework (e);

        return;
    }

    if (! prepareInteraction (true))
        return;

    const ScopedInternalChange scope (*this);

    // The framework never sees a reset press, so the mouseDrag and mouseUp that follow are
    // ignored. The drag notification makes the reset one host gesture.
    if (isResetClick (e))
    {
        const juce::Slider::ScopedDragNotification drag (*this);
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return;
    }

    forwardPressToFramework (e);
}

void FeelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! frameworkPress)
        return;

    // The fine modifier is read again on each drag, so pressing or letting go of it partway
    // through a drag changes the scale from then on.
    fineActive = holdsModifier (e.mods, getModifierScheme().fineModifier);
    const auto factor = fineActive ? (float) feel.fineDragFactor : 1.0f;

    // With a fineDragFactor of 0.25, an 8 px mouse move moves the virtual position 2 px.
    virtualPos += (e.position - lastPos) * factor;
    lastPos = e.position;

    // The position is still tracked while disabled, so a later drag does not jump.
    if (isEnabled())
        juce::Slider::mouseDrag (e.withNewPosition (virtualPos));
}

void FeelSlider::mouseUp (const juce::MouseEvent& e)
{
    if (frameworkPress)
        releaseFrameworkPress (e);
}

void FeelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (inPrepare)
        return;

    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
    {
        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);

        return;
    }

    if (! prepareInteraction (true))
        return;

    const ScopedInternalChange scope (*this);
    juce::Slider::mouseDoubleClick (e);
}

void FeelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (! isEnabled() || ! isScrollWheelEnabled() || isTwoValue() || isThreeValue())
    {
        juce::Slider::mouseWheelMove (e, wheelDetails);
        return;
    }

    // Some platforms deliver one wheel event twice.
    const auto timeMs = e.eventTime.toMilliseconds();

    // Any second event that carries the same millisecond timestamp is dropped.
    if (timeMs == lastWheelEventTime)
        return;

    lastWheelEventTime = timeMs;

    const auto range = getRange();

    if (e.mods.isAnyMouseButtonDown() || range.getStart() >= range.getEnd())
        return;

    // The accumulator turns wheel deltas into whole steps; zero means they do not yet add up to
    // one.
    const auto steps = wheel.consume (wheelDetails, timeMs);

    if (steps == 0)
    {
        // Movement short of a step still counts as activity, so a slow scroll keeps its burst
        // open.
        if (wheelDrag != nullptr)
            lastWheelMs = now();

        return;
    }

    const juce::Component::SafePointer<FeelSlider> safe (this);
    // Discards an open text edit, whose callbacks may delete the slider, hence the check below.
    hideTextBox (true);

    // The wheel's fine steps always use Shift, whatever the host's drag modifiers are.
    if (safe != nullptr)
        stepBy (steps, e.mods.isShiftDown());
}

bool FeelSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto mods = key.getModifiers().withoutMouseButtons();

    // Only plain or Shift-held arrows step; other key combinations go to the framework.
    if (mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
    {
        const auto code = key.getKeyCode();
        const auto fine = mods.isShiftDown();
        const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;

        if (up || code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        {
            // Like the wheel, arrows do nothing while a mouse drag is open: a burst would nest its gesture inside
            // the drag's, and its end would end the framework's drag as well.
            if (getThumbBeingDragged() < 0)
                stepBy (up ? 1 : -1, fine);

            // Arrows are consumed even while a drag is open, so the framework does not step them
            // either.
            return true;
        }
    }

    return juce::Slider::keyPressed (key);
}

void FeelSlider::startedDragging()
{
    // The slider's own resets and bursts announce themselves before they start.
    if (internalChange)
        return;

    const juce::Component::SafePointer<FeelSlider> safe (this);

    // A user drag closes any open burst first, so the burst's gesture ends before the drag's
    // begins.
    if (! creatingWheelDrag)
        endWheelGesture();

    if (safe != nullptr && onInteractionStart)
    {
        const auto callback = onInteractionStart;
        callback();
    }
}

double FeelSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    // Wheel, arrow and set-by-code changes (notDragging) and fine drags are never snapped.
    if (dragMode == notDragging || fineActive)
        return attemptedValue;

    return applyMagneticSnap (attemptedValue, feel);
}

void FeelSlider::timerCallback()
{
    // The unsigned difference survives the wrap: lastWheelMs 4294967290 and now 10 give 16.
    if ((juce::uint32) (now() - lastWheelMs) >= (juce::uint32) wheelIdleMs)
        endWheelGesture();
}

} // namespace ostryn4::ui
