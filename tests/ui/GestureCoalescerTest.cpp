/*
 * Tests GestureCoalescer, which sends a parameter's changes to the host inside one begin/end
 * gesture and ends the gesture once 400 ms pass without a change. The fixture hands it a clock
 * read from nowMs and, through GestureCoalescerTestAccess, runs its timer tick by hand every 60 ms
 * in advanceTo, so each end can be placed to the tick. A Recorder listening to both parameters
 * logs begins, values and ends in the order the host would see them. Its onEvent hook and the
 * start callback let tests end the gesture or destroy the coalescer from inside those callbacks.
 */
#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/GestureCoalescer.h"

#include <limits>
#include <memory>
#include <vector>
#include "support/ParameterOnlyProcessor.h"

namespace ostryn4::ui
{
/** Runs the coalescer's timer tick at a moment the test chooses. */
struct GestureCoalescerTestAccess
{
    static void tick (GestureCoalescer& c) { c.state->timerCallback(); }
    // Lets advanceTo tick only while the coalescer keeps its timer running, as the real timer
    // would.
    static bool timerRunning (const GestureCoalescer& c) { return c.state->isTimerRunning(); }
};
} // namespace ostryn4::ui

using namespace ostryn4::ui;
using Access = GestureCoalescerTestAccess;

namespace
{
/** Two float parameters, one with a skewed range. */
class TwoParameterProcessor : public testing_support::ParameterOnlyProcessor
{
public:
    TwoParameterProcessor()
    {
        // Gain runs linearly from -60 to 20, default 0; freq runs from 20 to 20000 with skew 0.25,
        // which puts its normalised midpoint near 20 + 19980 × 0.5^4 ≈ 1269 Hz.
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", -60.0f, 20.0f, 0.0f));
        addParameter (
            freq = new juce::AudioParameterFloat (
                { "freq", 1 }, "Freq", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f), 1000.0f));
    }

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* freq = nullptr;
};

/** Records what the host would see: gesture begins and ends and value changes, per parameter. */
struct Recorder : juce::AudioProcessorParameter::Listener
{
    enum Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        int parameterIndex;
        Kind kind;
        float normalised;
    };

    // Each callback is logged in arrival order before onEvent runs, and onEvent may re-enter or
    // destroy the coalescer.
    void parameterValueChanged (int index, float newValue) override
    {
        events.push_back ({ index, value, newValue });
        if (onEvent)
            onEvent (events.back());
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        // Gesture events carry no value, so they are logged with 0.
        events.push_back ({ index, starting ? begin : end, 0.0f });
        if (onEvent)
            onEvent (events.back());
    }

    std::vector<Kind> kinds() const
    {
        std::vector<Kind> k;
        for (const auto& e : events)
            k.push_back (e.kind);
        return k;
    }

    std::vector<Event> events;
    std::function<void (const Event&)> onEvent;
};

class GestureCoalescerTest : public ::testing::Test
{
protected:
    std::unique_ptr<GestureCoalescer> makeCoalescer()
    {
        // The millisecond counter wraps at 32 bits; the test's own time does not.
        return std::make_unique<GestureCoalescer> ([this] { return (juce::uint32) nowMs; });
    }

    // Both parameters feed the recorder, so the switching test sees events from each; the
    // coalescer starts on gain.
    GestureCoalescerTest()
    {
        processor.gain->addListener (&recorder);
        processor.freq->addListener (&recorder);
        coalescer->setParameter (processor.gain);
        coalescer->setGestureStartCallback (
            [this]
            {
            ++starts;
            if (onStart)
                onStart();
        });
    }

    // The coalescer goes first, while the recorder still listens, because destroying it ends any
    // open gesture and that end must reach the log; only then are the listeners removed.
    ~GestureCoalescerTest() override
    {
        coalescer.reset();
        processor.gain->removeListener (&recorder);
        processor.freq->removeListener (&recorder);
    }

    /** Moves the clock to the given time, running the 60 ms timer ticks on the way while the timer runs. */
    void advanceTo (juce::int64 endMs)
    {
        // Ticks fall on 1060, 1120, ... from the start at 1000; nextTickMs carries over between
        // calls so the tick grid stays fixed, and a tick runs only while the timer does.
        for (; nextTickMs <= endMs; nextTickMs += 60)
        {
            nowMs = nextTickMs;
            if (coalescer != nullptr && Access::timerRunning (*coalescer))
                Access::tick (*coalescer);
        }

        // Ends at the asked time even between ticks, so the next change is stamped with it.
        nowMs = endMs;
    }

    using K = Recorder::Kind;

    TwoParameterProcessor processor;
    Recorder recorder;
    // Declared before the coalescer, which is built in its initialiser from makeCoalescer; members
    // initialise in declaration order.
    juce::int64 nowMs = 1000;
    juce::int64 nextTickMs = 1060;
    std::unique_ptr<GestureCoalescer> coalescer = makeCoalescer();
    int starts = 0;
    std::function<void()> onStart;
};
} // namespace

TEST_F (GestureCoalescerTest, BurstBecomesOneGestureEndedAfterQuiet)
{
    coalescer->setValue (-10.0f);
    advanceTo (1100);
    coalescer->setValue (-8.0f);
    advanceTo (1200);
    coalescer->setValue (-6.0f);

    // Ticks at 1060, 1120, ...: the first to see 400 ms of quiet after the change at 1200 is the one at 1600.
    advanceTo (1599);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value, K::value }));
    // At 1599 the last tick was at 1540, only 340 ms after the change at 1200, so the gesture is
    // open and the timer still runs.
    EXPECT_TRUE (Access::timerRunning (*coalescer));

    advanceTo (1600);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value, K::value, K::end }));
    EXPECT_EQ (starts, 1);
    EXPECT_FALSE (Access::timerRunning (*coalescer));
    // Every value was sent, and the last one stays on the parameter.
    EXPECT_FLOAT_EQ (processor.gain->get(), -6.0f);
}

TEST_F (GestureCoalescerTest, QuietTimeSurvivesTheCounterWrapping)
{
    // 256 ms below 2^32, so the 32-bit counter passes zero while the gesture waits; ticks at start
    // + 60 ... start + 360 see under 400 ms of quiet, and the one at start + 420 ends it.
    constexpr juce::int64 start = 0xFFFFFF00LL;
    nowMs = start;
    nextTickMs = nowMs + 60;
    coalescer->setValue (1.0f);

    advanceTo (start + 399); // the counter wraps past zero on the way
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value }));

    advanceTo (start + 420);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::end }));
}

TEST_F (GestureCoalescerTest, KeepAliveExtendsOnlyAnOpenGesture)
{
    // With no gesture open, keepAlive neither starts the timer nor sends anything.
    coalescer->keepAlive();
    EXPECT_FALSE (Access::timerRunning (*coalescer));
    EXPECT_TRUE (recorder.events.empty());

    coalescer->setValue (3.0f); // at 1000
    advanceTo (1300);
    // 1300 is itself a tick; the keep-alive restarts the quiet time there, so the tick at 1660
    // sees 360 ms and the one at 1720 sees 420 ms and ends it.
    coalescer->keepAlive();
    advanceTo (1660);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value }));
    advanceTo (1720);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::end }));
}

TEST_F (GestureCoalescerTest, AChangeOrKeepAliveAfterTheQuietTimeDoesNotWaitForALateTick)
{
    // The clock moves on without ticks, as when the message thread was too busy to run the timer.
    coalescer->setValue (1.0f);
    nowMs += 399;
    // At 1399, still within 400 ms of the change at 1000, so the same gesture.
    coalescer->setValue (2.0f);
    nowMs += 400;
    // At 1799 the last change is 400 ms old: setValue ends that gesture itself before opening a
    // new one, hence end, begin and a second start callback.
    coalescer->setValue (3.0f);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value, K::end, K::begin, K::value }));
    EXPECT_EQ (starts, 2);

    nowMs += 400;
    // At 2199 keepAlive finds the quiet time over and ends the gesture instead of extending it,
    // stopping the timer.
    coalescer->keepAlive();
    EXPECT_EQ (recorder.kinds().back(), K::end);
    EXPECT_FALSE (Access::timerRunning (*coalescer));
}

TEST_F (GestureCoalescerTest, TheRealTimerEndsTheGesture)
{
    coalescer->setValue (2.0f);
    // This time the real timer fires; the clock already stands 400 ms past the change, so its
    // first tick ends the gesture.
    nowMs += 400;

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return recorder.kinds().back() == K::end; }));
}

TEST_F (GestureCoalescerTest, EveryChangeIsSentAndNonFiniteOnesOpenNothing)
{
    coalescer->setValue (std::numeric_limits<float>::quiet_NaN());
    coalescer->setValue (std::numeric_limits<float>::infinity());
    // NaN and infinity send nothing and open no gesture.
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (starts, 0);

    coalescer->setValue (5.0f);
    coalescer->setValue (5.0f);
    // An equal value is sent again; changes are not merged.
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value }));

    coalescer->endGesture();
    coalescer->setValue (6.0f);
    // After an explicit end, the next change opens a second gesture.
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value, K::end, K::begin, K::value }));
    EXPECT_EQ (starts, 2);
}

TEST_F (GestureCoalescerTest, EndingFromInsideTheStartCallbackDropsTheValue)
{
    // The start callback runs before the begin reaches the host; ending there drops the whole
    // change, so gain keeps its default 0 and no timer runs.
    onStart = [this] { coalescer->endGesture(); };
    coalescer->setValue (7.0f);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_FLOAT_EQ (processor.gain->get(), 0.0f);
    EXPECT_FALSE (Access::timerRunning (*coalescer));

    onStart = nullptr;
    coalescer->setValue (7.0f);
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value }));
}

TEST_F (GestureCoalescerTest, EndingFromAValueListenerEndsRightAfterTheValue)
{
    recorder.onEvent = [this] (const Recorder::Event& e)
    {
        if (e.kind == K::value)
        {
            coalescer->endGesture();
            coalescer->setValue (-1.0f); // re-entered: dropped
        }
    };

    coalescer->setValue (4.0f);
    // The value goes out, then the end; the re-entered -1 never shows, and gain keeps 4.
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::end }));
    EXPECT_FLOAT_EQ (processor.gain->get(), 4.0f);
    EXPECT_FALSE (Access::timerRunning (*coalescer));
}

TEST_F (GestureCoalescerTest, OwnerDestroyedInsideCallbacks)
{
    struct Case
    {
        const char* where;
        std::vector<Recorder::Kind> expected;
    };

    // Each case destroys the coalescer at a different point of its first setValue; what was sent
    // before that point stays, and an end follows only where a begin had already gone out.
    const Case cases[] {
        { "start callback", {} },
        { "begin", { K::begin, K::end } },
        { "value", { K::begin, K::value, K::end } },
    };

    for (const auto& c : cases)
    {
        recorder.events.clear();
        coalescer = makeCoalescer();
        coalescer->setParameter (processor.gain);
        coalescer->setGestureStartCallback (
            [this, &c]
            {
            if (juce::String (c.where) == "start callback")
                coalescer.reset();
        });

        recorder.onEvent = [this, &c] (const Recorder::Event& e)
        {
            if ((e.kind == K::begin && juce::String (c.where) == "begin") ||
                (e.kind == K::value && juce::String (c.where) == "value"))
                coalescer.reset();
        };

        coalescer->setValue (9.0f);
        // Cleared so no later event can reset a coalescer again.
        recorder.onEvent = nullptr;

        EXPECT_TRUE (coalescer == nullptr) << c.where;
        EXPECT_EQ (recorder.kinds(), c.expected) << c.where;
    }
}

TEST_F (GestureCoalescerTest, DestroyingTheOwnerEndsAnOpenGesture)
{
    coalescer->setValue (1.0f);
    // Destroying it with a gesture open sends that gesture's end.
    coalescer.reset();
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::end }));
}

TEST_F (GestureCoalescerTest, SwitchingParameterEndsTheGestureOnTheFirst)
{
    coalescer->setValue (1.0f);
    coalescer->setParameter (processor.gain); // the same one again changes nothing
    coalescer->setParameter (processor.freq);
    coalescer->setValue (440.0f);

    // Five events: switching ends gain's gesture before freq's opens, so the host never sees two
    // at once.
    ASSERT_EQ (recorder.events.size(), 5u);
    const int gainIndex = processor.gain->getParameterIndex();
    const int freqIndex = processor.freq->getParameterIndex();
    const std::pair<int, Recorder::Kind> expected[] { { gainIndex, K::begin },
                                                      { gainIndex, K::value },
                                                      { gainIndex, K::end },
                                                      { freqIndex, K::begin },
                                                      { freqIndex, K::value } };

    for (size_t i = 0; i < recorder.events.size(); ++i)
    {
        EXPECT_EQ (recorder.events[i].parameterIndex, expected[i].first) << i;
        EXPECT_EQ (recorder.events[i].kind, expected[i].second) << i;
    }
}

TEST_F (GestureCoalescerTest, StepBy)
{
    struct Case
    {
        const char* what;
        bool onFreq;
        float start;
        int kind;
        double step;
        int steps;
        float expected;
    };

    // 12.4 is off the 1 dB grid, so three steps go 13, 14, 15, yet one value is sent. The int
    // limits stop at the range ends -60 and 20. With origin 1000 and ratio 2, one log step doubles
    // 1000 to 2000.
    const Case cases[] {
        { "linear steps, sent once", false, 12.4f, 1, 1.0, 3, 15.0f },
        { "linear, clamped to the range", false, 19.5f, 1, 1.0, 3, 20.0f },
        { "linear down", false, -59.5f, 1, 1.0, -2, -60.0f },
        { "a huge count stops at the top", false, 0.0f, 1, 1.0, std::numeric_limits<int>::max(), 20.0f },
        { "the most negative count stops at the bottom", false, 0.0f, 1, 1.0, std::numeric_limits<int>::min(), -60.0f },
        { "zero step: no step, value still sent", false, 3.0f, 0, 0.0, 2, 3.0f },
        { "log ratio", true, 1000.0f, 2, 2.0, 1, 2000.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = c.onFreq ? processor.freq : processor.gain;
        *p = c.start;
        coalescer->setParameter (p);
        // Ends the previous case's gesture and clears the log, so each case must show exactly one
        // begin and one value.
        coalescer->endGesture();
        recorder.events.clear();

        KnobFeel feel (0.0);
        feel.gridKind = c.kind;
        feel.step = c.step;
        feel.gridOrigin = c.kind == 2 ? 1000.0 : 0.0;
        coalescer->stepBy (c.steps, feel, false);

        EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value })) << c.what;
        EXPECT_NEAR (p->get(), c.expected, 1.0e-3f) << c.what;
    }
}

TEST_F (GestureCoalescerTest, ProportionalStepsAreRegularInTheSkewedRange)
{
    coalescer->setParameter (processor.freq);
    *processor.freq = processor.freq->convertFrom0to1 (0.5f);
    recorder.events.clear();

    KnobFeel feel (0.0);
    feel.step = 0.05;
    feel.fineStep = 0.01;

    // Proportional steps count in the normalised range, not in hertz: two steps of 0.05 take 0.5
    // to 0.6, and one fine step of 0.01 down takes it to 0.59.
    coalescer->stepBy (2, feel, false);
    EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (processor.freq)->getValue(), 0.6f, 1.0e-5f);

    coalescer->stepBy (-1, feel, true);
    EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (processor.freq)->getValue(), 0.59f, 1.0e-5f);

    coalescer->stepBy (0, feel, false); // no steps: nothing at all
    // All three calls fall in one gesture: one begin, two values, and the zero-step call adds
    // nothing.
    EXPECT_EQ (recorder.kinds(), (std::vector<K> { K::begin, K::value, K::value }));
}
