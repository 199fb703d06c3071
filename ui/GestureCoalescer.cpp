/*
 * Groups a parameter's changes into host change gestures. The first value of a burst runs
 * onGestureStart and then beginChangeGesture, and later values join the open gesture. The gesture
 * ends after idleMs without activity, found by the timer or by the next value, or at endGesture,
 * setParameter or destruction. State sits behind a shared_ptr so each public call and each timer
 * tick keeps it alive through callbacks. depth counts nested calls out to callbacks and the host;
 * an end asked for meanwhile waits in endPending until flushPendingEnd runs.
 */
#include "ui/GestureCoalescer.h"

#include <algorithm>
#include <cmath>

namespace ostryn4::ui
{
namespace
{
constexpr int tickIntervalMs = 60;
} // namespace

GestureCoalescer::State::State (MillisecondClock clockToUse)
    : clock (std::move (clockToUse))
{
}

GestureCoalescer::State::~State() { stopTimer(); }

juce::uint32 GestureCoalescer::State::now() const { return clock ? clock() : juce::Time::getMillisecondCounter(); }

void GestureCoalescer::State::timerCallback()
{
    // The owner may go while the tick runs; keep the state alive until it returns.
    const auto self = weak_from_this().lock();

    if (self == nullptr)
        return;

    if (quietTimeElapsed())
        endInternal();
}

void GestureCoalescer::State::closeOpenGesture()
{
    // The gesture is cleared before endChangeGesture, so calls made from the host's callback see
    // none open and cannot end it twice.
    auto* p = gestureParameter;
    gestureParameter = nullptr;
    gestureOpen = false;

    ++depth;

    if (p != nullptr)
        p->endChangeGesture();

    --depth;
    endPending = false;
}

void GestureCoalescer::State::endInternal()
{
    stopTimer();
    // Lets setValue detect an end that happened during onGestureStart, even after it was already
    // flushed.
    ++generation;
    endPending = true;

    // Re-entered from a callback of our own: the running call ends the gesture when it unwinds.
    if (depth > 0)
        return;

    endPending = false;

    if (gestureOpen)
        closeOpenGesture();
}

void GestureCoalescer::State::flushPendingEnd()
{
    if (! endPending || depth != 0)
        return;

    endPending = false;

    if (gestureOpen)
        closeOpenGesture();
}

bool GestureCoalescer::State::quietTimeElapsed() const
{
    // Unsigned subtraction keeps the quiet time right across the counter's wrap.
    return (juce::uint32) (now() - lastActivityMs) >= (juce::uint32) idleMs;
}

void GestureCoalescer::State::restartQuietTime()
{
    // A closed, disabled or ending gesture gets no new quiet time and no timer.
    if (! enabled || ! gestureOpen || endPending)
        return;

    lastActivityMs = now();

    if (! isTimerRunning())
        startTimer (tickIntervalMs);
}

void GestureCoalescer::State::keepAlive()
{
    // The timer ticks late when the message thread is busy; a burst that is already over stays over.
    if (gestureOpen && depth == 0 && quietTimeElapsed())
        endInternal();
    else
        restartQuietTime();
}

void GestureCoalescer::State::setValue (float plainValue)
{
    auto* p = parameter;

    if (p == nullptr || ! std::isfinite (plainValue))
        return;

    const auto normalised = p->convertTo0to1 (plainValue);

    // Values that arrive while we are inside our own callbacks are dropped, never queued.
    if (! enabled || parameter != p || depth > 0 || endPending)
        return;

    // A change after the quiet time starts a gesture of its own, even when the timer has not ended the last one yet.
    if (gestureOpen && quietTimeElapsed())
    {
        // The stale gesture ends first; the host's end callback may have disabled the state or
        // swapped the parameter.
        endInternal();

        if (! enabled || parameter != p || endPending)
            return;
    }

    if (! gestureOpen)
    {
        if (onGestureStart)
        {
            // A changed generation means something ended the gesture during the callback, so no
            // new one is opened for this value.
            const auto generationBefore = generation;
            const auto callback = onGestureStart;

            ++depth;
            callback();
            --depth;
            flushPendingEnd();

            if (! enabled || parameter != p || endPending || generation != generationBefore)
                return;
        }

        gestureParameter = p;
        gestureOpen = true;

        ++depth;
        p->beginChangeGesture();
        --depth;
        flushPendingEnd();

        // beginChangeGesture may itself have ended the gesture or changed the parameter.
        if (! enabled || ! gestureOpen || parameter != p || gestureParameter != p)
            return;
    }

    restartQuietTime();

    // Sent only to the parameter whose gesture is open, never outside a gesture.
    if (gestureParameter == p)
    {
        ++depth;
        p->setValueNotifyingHost (normalised);
        --depth;
    }

    flushPendingEnd();
}

void GestureCoalescer::State::stepBy (int steps, const KnobFeel& feel, bool fine)
{
    auto* p = parameter;

    // Steps asked for from inside a callback are refused here, before any value is worked out.
    if (p == nullptr || steps == 0 || ! enabled || depth != 0)
        return;

    const auto& range = p->getNormalisableRange();
    const double current = range.snapToLegalValue (range.convertFrom0to1 (std::clamp (p->getValue(), 0.0f, 1.0f)));

    const auto value = heldValueAfterSteps (current, steps, feel, fine, range, range.start, range.end);
    setValue ((float) value);
}

GestureCoalescer::GestureCoalescer()
    : GestureCoalescer (MillisecondClock {})
{
}

GestureCoalescer::GestureCoalescer (MillisecondClock clock)
    : state (std::make_shared<State> (std::move (clock)))
{
}

GestureCoalescer::~GestureCoalescer()
{
    // The local copy keeps State alive until endInternal's callbacks have returned.
    const auto s = state;
    // Disabled first, so a value set from the end callback is dropped and does not reopen a
    // gesture.
    s->enabled = false;
    s->endInternal();
    state.reset();
}

void GestureCoalescer::setParameter (juce::RangedAudioParameter* parameter)
{
    const auto s = state;

    if (s->parameter == parameter)
        return;

    s->parameter = parameter;
    // Ends the gesture on the old parameter through gestureParameter, which still points to it.
    s->endInternal();
}

void GestureCoalescer::setGestureStartCallback (std::function<void()> callback)
{
    const auto s = state;
    s->onGestureStart = std::move (callback);
}

void GestureCoalescer::setValue (float plainValue)
{
    const auto s = state;
    s->setValue (plainValue);
}

void GestureCoalescer::stepBy (int steps, const KnobFeel& feel, bool fine)
{
    const auto s = state;
    s->stepBy (steps, feel, fine);
}

void GestureCoalescer::keepAlive()
{
    const auto s = state;
    s->keepAlive();
}

void GestureCoalescer::endGesture()
{
    const auto s = state;
    s->endInternal();
}

} // namespace ostryn4::ui
