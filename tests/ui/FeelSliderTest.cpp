/*
 * Drives a FeelSlider bound to a 0..1 parameter through the framework's slider attachment inside a
 * shown window, feeding it mouse, wheel and key input and checking what the host sees through
 * HostLog. The slider reads time from a ManualClock that the tests move by hand, but its timer
 * ticks run only while the real message loop runs. So a test first moves the clock past the quiet
 * time and then runs the loop until the end event arrives. Most tests check the same three things:
 * how many gestures began, that every begin has its end, and that no value reached the host
 * outside a gesture.
 */
#include "ControlsTestSupport.h"

#include "ui/FeelSlider.h"

#include <gtest/gtest.h>

using namespace controls_testing;
using ostryn4::ui::FeelSlider;
using ostryn4::ui::KnobFeel;

namespace
{
// Short names for the button and key flags that the tests pass to the window's press, drag and
// holdKeys helpers.
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;
constexpr auto middle = juce::ModifierKeys::middleButtonModifier;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;

/** A rotary slider on the 0..1 parameter (default 0.5), bound through the framework's attachment, in a window. */
class FeelSliderTest : public ::testing::Test
{
protected:
    FeelSliderTest()
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // 250 px of drag covers the whole 0..1 range, so 25 px moves the value by 0.1 and 50 px by
        // 0.2, as the drag tests expect.
        slider.setMouseDragSensitivity (250);
        // The feel's reset value 0.5 is where reset clicks and double clicks return to; its
        // default proportional steps (0.05, fine 0.01) give the wheel and arrow amounts the tests
        // expect.
        slider.setFeel (KnobFeel (0.5));
        // Counts how often the slider reports the start of an interaction; a whole burst of wheel
        // notches must count once.
        slider.onInteractionStart = [this] { ++interactionStarts; };
        attachment = std::make_unique<juce::SliderParameterAttachment> (*processor.unit, slider, nullptr);
        shown = std::make_unique<ShownComponent> (slider, juce::Rectangle<int> (20, 20, 100, 100));
    }

    ~FeelSliderTest() override
    {
        shown.reset();
        attachment.reset();
    }

    // Sets the parameter as the host would, then clears the log, so this change counts as neither
    // a value nor a gesture in later checks.
    void setUnit (float v)
    {
        processor.unit->setValueNotifyingHost (v);
        log.clear();
    }

    float unit() const { return processor.unit->get(); }

    /** Runs the slider's timer ticks until the burst ends (or a generous time-out passes). */
    bool waitForEnd (int expectedEnds)
    {
        // Gives up after 2000 ms of real time and returns false, which callers turn into a failed
        // expectation.
        return testing_support::runMessageLoopUntil ([&] { return log.count (HostLog::end) >= expectedEnds; }, 2000);
    }

    // Points are relative to the slider's centre; a negative dy is upward, which raises the value
    // in the vertical drag style.
    juce::Point<float> at (float dx = 0.0f, float dy = 0.0f) const
    {
        return centreOf (slider) + juce::Point<float> (dx, dy);
    }

    // Members initialise in declaration order, and the log is built from the processor's parameter
    // and the slider from the clock's function, so each follows what it takes.
    TestProcessor processor;
    HostLog log { *processor.unit };
    ManualClock clock;
    FeelSlider slider { clock.function() };
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<ShownComponent> shown;
    int interactionStarts = 0;
};
} // namespace

TEST_F (FeelSliderTest, FiveWheelNotchesAreOneGestureThatEndsAfterTheQuietTime)
{
    setUnit (0.5f);

    // Five notches 100 ms apart on the manual clock, each stepping 0.05: 0.5 + 5 × 0.05 = 0.75,
    // all in one gesture because no gap reaches the 400 ms quiet time.
    for (int i = 0; i < 5; ++i)
    {
        shown->wheel (at(), 0.1f);
        clock.nowMs += 100;
    }

    // Puts the clock back to the time of the last notch, so the quiet time below is counted from
    // it.
    clock.nowMs -= 100;
    EXPECT_NEAR (unit(), 0.75f, 1.0e-6f);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.count (HostLog::value), 5);
    EXPECT_EQ (interactionStarts, 1);

    // Still open just before 400 ms of quiet, closed at the first tick from 400 ms on.
    clock.nowMs += 399;
    // Runs real ticks for 150 ms with the clock held at 399 ms of quiet; a tick that ended the
    // burst too early would show up here.
    testing_support::runMessageLoopFor (150);
    EXPECT_EQ (log.count (HostLog::end), 0);

    clock.nowMs += 1;
    // One more millisecond makes 400 ms of quiet, and the next tick ends the burst; the single
    // begin shows the notches were never split.
    EXPECT_TRUE (waitForEnd (1));
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
}

TEST_F (FeelSliderTest, WheelEdgeCases)
{
    setUnit (0.5f);

    // A smooth event worth less than a step opens nothing.
    shown->wheel (at(), 0.04f, true);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (slider.isWheelGestureOpen());

    // Within an open burst it keeps the burst alive.
    shown->wheel (at(), 0.1f);
    ASSERT_TRUE (slider.isWheelGestureOpen());
    // At 300 ms the smooth 0.01 event moves nothing but counts as activity, so 300 ms later the
    // burst has been quiet for only 300 ms, under 400 ms, and stays open.
    clock.nowMs += 300;
    shown->wheel (at(), 0.01f, true);
    clock.nowMs += 300;
    testing_support::runMessageLoopFor (150);
    EXPECT_TRUE (slider.isWheelGestureOpen());

    // The same wheel event delivered twice steps once.
    const auto before = unit();
    // A hand-built event with a fixed time stamp, passed straight to mouseWheelMove twice, so both
    // calls carry the same event.
    const auto event = juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), at() - slider.getPosition().toFloat(), {}, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, &slider, &slider, juce::Time (123456789), {}, juce::Time (123456789), 1, false);
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.1f;
    slider.mouseWheelMove (event, notch);
    slider.mouseWheelMove (event, notch);
    // Only one 0.05 step lands, although the event arrived twice.
    EXPECT_NEAR (unit(), before + 0.05f, 1.0e-6f);

    clock.nowMs += 1000;
    EXPECT_TRUE (waitForEnd (1));
    // One begin: the notch, the keep-alive event and the repeated event all fell in the burst
    // opened at the start of this test.
    EXPECT_EQ (log.count (HostLog::begin), 1);
}

TEST_F (FeelSliderTest, APressDuringABurstEndsTheBurstBeforeTheDragBegins)
{
    setUnit (0.5f);
    shown->wheel (at(), 0.1f);
    ASSERT_TRUE (slider.isWheelGestureOpen());

    // The press closes the burst before the drag opens a gesture of its own, so the host sees two
    // gestures one after the other, never nested.
    shown->press (at());
    EXPECT_FALSE (slider.isWheelGestureOpen());
    shown->drag (at (0, -25));
    shown->release (at (0, -25));

    EXPECT_EQ (log.count (HostLog::begin), 2);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    // 0.5 + 0.05 for the notch + 0.1 for 25 px of drag = 0.65.
    EXPECT_NEAR (unit(), 0.65f, 1.0e-4f);
}

TEST_F (FeelSliderTest, ArrowKeysStepOnTheGridAndLeaveModifiedArrowsAlone)
{
    setUnit (0.5f);

    // Each key goes straight to keyPressed; consumed is whether the slider handled it, expected
    // the value right after it.
    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        float expected;
    };

    // From 0.5, up adds the 0.05 step (0.55), left steps back (0.5), shift takes the 0.01 fine
    // step (0.51), and down from 0.51, off the 0.05 grid, lands on the line below (0.5). A control
    // arrow and a letter go unhandled and change nothing.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), true, 0.55f },
        { juce::KeyPress (juce::KeyPress::leftKey), true, 0.5f },
        { juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys (shift), 0), true, 0.51f },
        { juce::KeyPress (juce::KeyPress::downKey), true, 0.5f },
        { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys (ctrl), 0), false, 0.5f },
        { juce::KeyPress ('x'), false, 0.5f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (slider.keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_NEAR (unit(), c.expected, 1.0e-6f) << c.key.getTextDescription();
    }

    // All four steps were one burst.
    clock.nowMs += 1000;
    EXPECT_TRUE (waitForEnd (1));
    EXPECT_EQ (log.count (HostLog::begin), 1);
    // Four values, one per handled key; the two unhandled keys sent none.
    EXPECT_EQ (log.count (HostLog::value), 4);
}

TEST_F (FeelSliderTest, KeysAndTheWheelDuringADragLeaveTheDragAsTheOnlyGesture)
{
    // A component that does not want keyboard focus cannot take it, and the focus check below
    // needs it to.
    slider.setWantsKeyboardFocus (true);

    struct Case
    {
        const char* name;
        std::function<void()> interrupt;
    };

    // Each interruption arrives while the button is still held after 25 px of drag: two kinds of
    // arrow key and one wheel notch.
    const Case cases[] = {
        { "up arrow", [this] { shown->key (juce::KeyPress (juce::KeyPress::upKey)); } },
        { "shift + left arrow",
          [this] { shown->key (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys (shift), 0)); } },
        { "wheel notch", [this] { shown->wheel (at (0, -25), 0.1f); } },
    };

    for (const auto& c : cases)
    {
        // Each case restarts from 0.5 with a cleared log, so the counts below belong to that case
        // alone.
        setUnit (0.5f);
        shown->press (at());
        shown->drag (at (0, -25));
        ASSERT_TRUE (testing_support::takeKeyboardFocus (slider)) << c.name;

        c.interrupt();

        // Had the interruption opened a burst, its quiet time would end it here.
        clock.nowMs += 1000;
        // Runs the loop until no burst is open, for at most 1000 ms.
        testing_support::runMessageLoopUntil ([this] { return ! slider.isWheelGestureOpen(); }, 1000);

        shown->drag (at (0, -50));
        shown->release (at (0, -50));

        // 50 px above the press gives 0.5 + 0.2 = 0.7, and the single begin shows the interruption
        // opened no gesture beside the drag.
        EXPECT_NEAR (unit(), 0.7f, 1.0e-4f) << c.name << ": the held mouse moves the value to the end";
        EXPECT_EQ (log.count (HostLog::begin), 1) << c.name;
        EXPECT_TRUE (log.gesturesBalanced()) << c.name;
        EXPECT_EQ (log.valuesOutsideGestures(), 0) << c.name;

        // Once the mouse is up, the arrows step again.
        log.clear();
        // With the button up the same arrow opens a burst: 0.7 + 0.05 = 0.75.
        shown->key (juce::KeyPress (juce::KeyPress::upKey));
        EXPECT_NEAR (unit(), 0.75f, 1.0e-4f) << c.name;
        // Closes that burst at once rather than waiting out the quiet time, so its end is already
        // in the log for the balance check.
        slider.endWheelGesture();
        EXPECT_EQ (log.count (HostLog::begin), 1) << c.name;
        EXPECT_TRUE (log.gesturesBalanced()) << c.name;
    }
}

TEST_F (FeelSliderTest, ResetClickIsOneGestureAndOnlyWithTheResetModifierAlone)
{
    struct Case
    {
        int keys;
        bool resets;
    };

    // Only ctrl alone resets; ctrl with shift, and shift alone, leave the value at 0.8 and send no
    // value.
    const Case cases[] = { { ctrl, true }, { ctrl | shift, false }, { shift, false } };

    for (const auto& c : cases)
    {
        setUnit (0.8f);
        shown->holdKeys (juce::ModifierKeys (c.keys));
        shown->click (at());
        shown->holdKeys ({});

        // A reset is exactly begin, one value, end, the value jumping from 0.8 to the feel's 0.5.
        if (c.resets)
        {
            EXPECT_FLOAT_EQ (unit(), 0.5f);
            ASSERT_EQ (log.events.size(), 3u);
            EXPECT_EQ (log.events[0].kind, HostLog::begin);
            EXPECT_EQ (log.events[1].kind, HostLog::value);
            EXPECT_EQ (log.events[2].kind, HostLog::end);
        }
        else
        {
            EXPECT_NEAR (unit(), 0.8f, 1.0e-6f) << c.keys;
            EXPECT_EQ (log.count (HostLog::value), 0) << c.keys;
        }

        // Balanced in both branches: a click that does not reset sends no value, whatever gesture
        // it may open and close.
        EXPECT_TRUE (log.gesturesBalanced()) << c.keys;
    }
}

TEST_F (FeelSliderTest, DragAfterAResetClickChangesNothingOutsideAGesture)
{
    // An ordinary drag first leaves the framework slider with a drag anchor of its own.
    setUnit (0.5f);
    shown->press (at());
    shown->drag (at (0, -50));
    shown->release (at (0, -50));
    ASSERT_NEAR (unit(), 0.7f, 1.0e-4f);

    log.clear();
    // The ctrl press resets and the key is let go before the 1 px drags, which must then neither
    // move the value off 0.5 nor open a gesture; the one begin is the reset's.
    shown->holdKeys (juce::ModifierKeys (ctrl));
    shown->press (at (10, 10));
    shown->holdKeys ({});
    shown->drag (at (10, 11));
    shown->drag (at (10, 9));
    shown->release (at (10, 9));

    EXPECT_FLOAT_EQ (unit(), 0.5f);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_TRUE (log.gesturesBalanced());
}

TEST_F (FeelSliderTest, OtherButtonDragsStartFromTheirOwnPress)
{
    // A fine drag leaves the shown position 90 px behind the real one.
    for (const auto button : { right, middle })
    {
        setUnit (0.5f);
        shown->holdKeys (juce::ModifierKeys (shift));
        shown->press (at());
        shown->drag (at (0, -100));
        shown->release (at (0, -100));
        shown->holdKeys ({});
        // A shift drag moves by the fine factor 0.1: 100 px acts as 10 px, which is 10/250 = 0.04,
        // so 0.54.
        ASSERT_NEAR (unit(), 0.54f, 1.0e-4f);

        // The parameter moves in steps of 0.01, so 5 px (0.02) is the smallest clear movement.
        shown->press (at (0, 30), button);
        shown->drag (at (0, 25), button);
        shown->release (at (0, 25));

        EXPECT_NEAR (unit(), 0.56f, 1.0e-4f) << button;
        EXPECT_EQ (log.valuesOutsideGestures(), 0) << button;
        EXPECT_TRUE (log.gesturesBalanced()) << button;
    }
}

TEST_F (FeelSliderTest, FineDragMovesByTheFeelsFactorAndNeverSnaps)
{
    auto feel = KnobFeel (0.5);
    feel.snapInterval = 0.25;
    feel.snapTolerance = 0.1;
    slider.setFeel (feel);

    struct Case
    {
        int keys;
        float dragPx;
        float expected;
    };

    const Case cases[] = {
        { shift, 100.0f, 0.54f }, // 10 px of the 250 px range; 0.54 lies within the snap tolerance of 0.5
        { 0, 20.0f, 0.5f },       // 0.58 is pulled onto 0.5 by the snap
        { 0, 50.0f, 0.75f },      // 0.7 is pulled onto 0.75
    };

    for (const auto& c : cases)
    {
        setUnit (0.5f);
        shown->holdKeys (juce::ModifierKeys (c.keys));
        // Press 40 px below the centre and drag up in two halves; only the unmodified drags are
        // pulled by the 0.25 snap interval with its 0.1 tolerance.
        shown->press (at (0, 40));
        shown->drag (at (0, 40 - c.dragPx / 2));
        shown->drag (at (0, 40 - c.dragPx));
        shown->release (at (0, 40 - c.dragPx));
        shown->holdKeys ({});

        EXPECT_NEAR (unit(), c.expected, 1.0e-4f) << c.keys << " " << c.dragPx;
        // Each drag, snapped or not, is one gesture.
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_TRUE (log.gesturesBalanced());
    }
}

TEST_F (FeelSliderTest, DoubleClickResetsAsAGestureOfItsOwn)
{
    setUnit (0.8f);
    // Two press and release pairs at one place make a double click; the reset sends its one value,
    // 0.8 to 0.5, in a gesture of its own, and the first click sends none.
    shown->press (at());
    shown->release (at());
    shown->press (at());
    shown->release (at());

    EXPECT_FLOAT_EQ (unit(), 0.5f);
    EXPECT_EQ (log.count (HostLog::value), 1);
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_TRUE (log.gesturesBalanced());
}
