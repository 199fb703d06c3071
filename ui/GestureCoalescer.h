#pragma once

#include "ui/KnobFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ostryn4::ui
{

/** Turns a burst of value changes on one parameter (wheel notches, arrow keys) into one host change gesture: the
    first change begins it, the quiet time burstQuietMs without a change ends it. Message thread only. */
class GestureCoalescer
{
public:
    /** Millisecond counter the quiet time is measured on; wraps like juce::Time::getMillisecondCounter. */
    using MillisecondClock = std::function<juce::uint32()>;

    /** The quiet time that ends a burst. */
    static constexpr int burstQuietMs = 400;

    GestureCoalescer();

    /** Measures the quiet time on the given clock instead of the framework's millisecond counter. */
    explicit GestureCoalescer (MillisecondClock clock);

    /** Ends any open gesture. */
    ~GestureCoalescer();

    /** Switching to another parameter ends a gesture still open on the previous one. */
    void setParameter (juce::RangedAudioParameter* parameter);

    /** Called just before each gesture begins (e.g. to open an undo transaction). */
    void setGestureStartCallback (std::function<void()> callback);

    /** One change to a plain value; non-finite values are dropped. */
    void setValue (float plainValue);

    /** Moves the parameter's current value by whole grid steps and sends the result as one change. */
    void stepBy (int steps, const KnobFeel& feel, bool fine);

    /** Restarts the quiet time of an open gesture without changing the value. */
    void keepAlive();

    /** Ends the open gesture now (deferred until a running callback returns). */
    void endGesture();

    /** True while a burst's host gesture is open. */
    bool isGestureOpen() const noexcept { return state->gestureOpen; }

    /** The shared heart of the coalescer; a timer tick or callback holds it while the owner goes away. */
    struct State : juce::Timer, std::enable_shared_from_this<State>
    {
        explicit State (MillisecondClock clockToUse);
        ~State() override;

        void timerCallback() override;

        void endInternal();
        void flushPendingEnd();
        void closeOpenGesture();
        void setValue (float plainValue);
        void stepBy (int steps, const KnobFeel& feel, bool fine);
        void keepAlive();
        void restartQuietTime();
        bool quietTimeElapsed() const;
        juce::uint32 now() const;

        juce::RangedAudioParameter* parameter = nullptr;
        juce::RangedAudioParameter* gestureParameter = nullptr;
        std::function<void()> onGestureStart;
        int idleMs = burstQuietMs;
        int depth = 0;
        bool enabled = true;
        bool gestureOpen = false;
        bool endPending = false;
        juce::int64 generation = 0;
        juce::uint32 lastActivityMs = 0;
        MillisecondClock clock;
    };

private:
    friend struct GestureCoalescerTestAccess;

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (GestureCoalescer)
};

} // namespace ostryn4::ui
