// The display in a real window: drags, clicks, double-clicks, the wheel and the keys reach the host as balanced
// change gestures in named undo transactions, within the limits and on the grids the display promises.

#include "SpectrumTestSupport.h"
#include "support/DisplayPointer.h"
#include "ui/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace spectrum_testing;
using controls_testing::HostLog;
using Display = SpectrumCrossoverDisplay;

namespace
{
/** The display's parent: counts the wheel events the display hands on. */
struct WheelCatcher : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

class SpectrumInteractionTest : public ::testing::Test
{
protected:
    SpectrumInteractionTest()
    {
        display.setPlotInsets (insetLeft, insetRight, insetBottom);
        display.onBandSelected = [this] (int b) { selectedBands.push_back (b); };
        display.onThresholdDragStart = [this] (int b) { thresholdDragStarts.push_back (b); };
        parent.addAndMakeVisible (display);
        display.setBounds (0, 0, designWidth, designHeight);
        shown = std::make_unique<controls_testing::ShownComponent> (
            parent, juce::Rectangle<int> (offset, offset, designWidth, designHeight), designWidth + 2 * offset,
            designHeight + 2 * offset);
        settle();
    }

    ~SpectrumInteractionTest() override
    {
        display.cancelInteraction();
        shown.reset();
    }

    void settle() { testing_support::runMessageLoopFor (30); }

    /** Sets parameters outside any test action, then starts with an empty undo history once the tree holds them. */
    void setUp (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            setPlain (processor, id, value);

        for (const auto& [id, value] : values)
            ASSERT_TRUE (waitForTree (processor, id, value)) << id;

        processor.undoManager.clearUndoHistory();
    }

    float value (const char* id) { return getPlain (processor, id); }
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    juce::String undoName()
    {
        testing_support::runMessageLoopUntil ([this] { return processor.undoManager.canUndo(); }, 3000);
        return processor.undoManager.getUndoDescription();
    }

    /** A point of the display in window coordinates. */
    juce::Point<float> at (juce::Point<float> p) const
    {
        return p + juce::Point<float> ((float) offset, (float) offset);
    }

    juce::Point<float> crossoverAt (float hz, float y = 200.0f) const
    {
        return at ({ display.getPlot().xForHz (hz), y });
    }

    juce::Point<float> bandCentre (float lowHz, float highHz, float y) const
    {
        const auto plot = display.getPlot();
        return at ({ (plot.xForHz (lowHz) + plot.xForHz (highHz)) / 2.0f, y });
    }

    float yOf (float dB) const { return display.getPlot().yForDb (dB); }

    static constexpr int offset = 10;

    QuillfenAudioProcessor processor;
    controls_testing::ManualClock clock;
    WheelCatcher parent;
    Display display { processor, clock.function() };
    std::unique_ptr<controls_testing::ShownComponent> shown;
    std::vector<int> selectedBands, thresholdDragStarts;
};
} // namespace

TEST_F (SpectrumInteractionTest, ACrossoverDragIsOneGestureThatStopsAtTheNeighboursMargins)
{
    setUp ({ { "xover3", 3500.0f }, { "xover2", 2000.0f }, { "xover1", 1000.0f } });
    HostLog log (parameter ("xover2"));

    const auto start = crossoverAt (2000.0f);
    shown->press (start);
    EXPECT_EQ (display.getDragTarget(), (Display::HitTarget { Display::crossover, 1 }));
    EXPECT_TRUE (display.hasKeyboardFocus (false));

    shown->drag (start - juce::Point<float> (400.0f, 0.0f));
    EXPECT_EQ (value ("xover2"), 1050.0f);

    shown->drag (start + juce::Point<float> (500.0f, 30.0f));
    EXPECT_EQ (value ("xover2"), 3325.0f);

    shown->release (start + juce::Point<float> (500.0f, 30.0f));
    settle();

    EXPECT_EQ (display.getDragTarget().kind, Display::none);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.count (HostLog::end), 1);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_EQ (undoName(), "Crossover");
}

TEST_F (SpectrumInteractionTest, ShiftSlowsADragToAQuarterFromWhereTheHandleIs)
{
    setUp ({ { "xover3", 1000.0f } });
    const auto plot = display.getPlot();
    const auto x0 = plot.xForHz (1000.0f);

    shown->press (at ({ x0, 200.0f }));
    shown->drag (at ({ x0 + 40.0f, 200.0f }));
    EXPECT_NEAR (value ("xover3"), plot.hzForX (x0 + 40.0f), 0.51f);
    const auto beforeShift = value ("xover3");

    shown->holdKeys (juce::ModifierKeys::shiftModifier);
    shown->drag (at ({ x0 + 40.0f, 200.0f }));
    EXPECT_EQ (value ("xover3"), beforeShift);

    shown->drag (at ({ x0 + 80.0f, 200.0f }));
    EXPECT_NEAR (value ("xover3"), plot.hzForX (x0 + 50.0f), 0.51f);

    shown->holdKeys ({});
    shown->drag (at ({ x0 + 90.0f, 200.0f }));
    EXPECT_NEAR (value ("xover3"), plot.hzForX (x0 + 60.0f), 0.51f);
    shown->release (at ({ x0 + 90.0f, 200.0f }));
}

TEST_F (SpectrumInteractionTest, ThresholdDragsSnapToWholeDecibelsAndStayWithinTheirRange)
{
    struct Case
    {
        float toY;
        bool fine;
        float expected;
    };

    const auto H = display.getPlot().height;
    const Case cases[] {
        { yOf (-0.3f), false, 0.0f },   { yOf (-12.1f), false, -12.0f },  { yOf (-12.3f), false, -12.3f },
        { yOf (-12.1f), true, -12.1f }, { yOf (-35.85f), false, -36.0f }, { yOf (4.0f), false, 0.0f },
        { H + 40.0f, false, -60.0f },   { -30.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "to y " << c.toY << (c.fine ? " with Shift" : ""));
        setUp ({ { "band2_thresh", -18.0f } });
        HostLog log (parameter ("band2_thresh"));
        thresholdDragStarts.clear();

        const auto x = bandCentre (120.0f, 350.0f, 0.0f).x;
        shown->press ({ x, at ({ 0.0f, yOf (-18.0f) }).y });
        EXPECT_EQ (thresholdDragStarts, std::vector<int> { 1 });
        EXPECT_EQ (display.getSelectedBand(), 1);

        // With Shift the virtual position moves at a quarter speed, so ask for four times the distance.
        shown->holdKeys (c.fine ? juce::ModifierKeys::shiftModifier : 0);
        const auto distance = (c.toY - yOf (-18.0f)) * (c.fine ? 4.0f : 1.0f);
        shown->drag ({ x, at ({ 0.0f, yOf (-18.0f) + distance }).y });
        shown->release ({ x, at ({ 0.0f, yOf (-18.0f) + distance }).y });
        shown->holdKeys ({});

        EXPECT_NEAR (value ("band2_thresh"), c.expected, 0.02f);
        EXPECT_TRUE (log.gesturesBalanced());
        EXPECT_EQ (log.valuesOutsideGestures(), 0);
        EXPECT_EQ (undoName(), "Threshold");
    }
}

TEST_F (SpectrumInteractionTest, AWheelNotchStepsTheCrossoverOnTheTemperedGrid)
{
    struct Case
    {
        const char* id;
        float startHz;
        float notch;
        bool fine;
        float expected;
    };

    // A semitone above 1000 Hz on the grid through 440 Hz, or the next 10-cent point with Shift. Where the nearest
    // 10-cent point rounds back to the whole hertz the crossover holds, the step goes on to the next point.
    const Case cases[] {
        { "xover3", 1000.0f, 0.42f, false, 1047.0f }, { "xover3", 1000.0f, 0.42f, true, 1005.0f },
        { "xover3", 1047.0f, -0.42f, true, 1040.0f }, { "xover1", 100.0f, 0.42f, true, 101.0f },
        { "xover1", 100.0f, -0.42f, true, 99.0f },    { "xover1", 21.0f, -0.42f, false, 20.0f },
        { "xover1", 20.0f, -0.42f, true, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " from " << c.startHz << (c.fine ? " with Shift" : ""));
        setUp ({ { c.id, c.startHz } });
        shown->holdKeys (c.fine ? juce::ModifierKeys::shiftModifier : 0);
        shown->wheel (crossoverAt (c.startHz), c.notch, false, 600);
        shown->holdKeys ({});
        EXPECT_EQ (value (c.id), c.expected);
        display.cancelInteraction();
    }
}

TEST_F (SpectrumInteractionTest, AWheelBurstIsOneWheelEditGesture)
{
    setUp ({ { "xover3", 1000.0f } });
    HostLog log (parameter ("xover3"));

    for (int notch = 0; notch < 3; ++notch)
        shown->wheel (crossoverAt (value ("xover3")), 0.42f, false, 100);

    // The same event delivered twice moves the value once.
    shown->wheel (crossoverAt (value ("xover3")), 0.42f, false, 0);

    EXPECT_EQ (value ("xover3"), 1175.0f);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.count (HostLog::value), 3);
    EXPECT_EQ (log.count (HostLog::end), 0);

    clock.nowMs += 450;
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return log.count (HostLog::end) == 1; }, 2000));
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (undoName(), "Wheel edit");

    processor.undoManager.undo();
    testing_support::runMessageLoopUntil ([this] { return value ("xover3") == 1000.0f; }, 2000);
    EXPECT_EQ (value ("xover3"), 1000.0f);
}

TEST_F (SpectrumInteractionTest, AWheelBurstKeepsTheHandleItStartedOnAsItMovesAway)
{
    struct Case
    {
        const char* id;
        float start;
        std::function<juce::Point<float>()> pointer;
        int notches;
        float afterUp, afterDown;
    };

    // Every notch moves the handle from under the pointer, which stays where it is. Crossover steps land on the
    // semitone grid through 440 Hz, so ten up from 350 Hz and ten back end on its neighbouring grid point.
    const Case cases[] {
        { "band4_thresh", -18.0f, [this] { return bandCentre (1000.0f, 3500.0f, yOf (-18.0f)); }, 5, -13.0f, -18.0f },
        { "xover2", 350.0f, [this] { return crossoverAt (350.0f); }, 10, 622.0f, 349.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setUp ({ { c.id, c.start } });
        HostLog log (parameter (c.id));
        const auto pointer = c.pointer();

        for (int notch = 0; notch < c.notches; ++notch)
            shown->wheel (pointer, 0.42f);

        EXPECT_EQ (value (c.id), c.afterUp);

        for (int notch = 0; notch < c.notches; ++notch)
            shown->wheel (pointer, -0.42f);

        EXPECT_EQ (value (c.id), c.afterDown);
        EXPECT_EQ (parent.wheels, 0);

        display.cancelInteraction();
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_EQ (log.count (HostLog::value), 2 * c.notches);
        EXPECT_TRUE (log.gesturesBalanced());

        // A burst that ends where it started leaves nothing to undo.
        if (c.afterDown != c.start)
        {
            EXPECT_EQ (undoName(), "Wheel edit");
        }
    }

    // A pointer that moves onto another handle takes the wheel there, even while a burst is open.
    setUp ({ { "band4_thresh", -18.0f }, { "xover3", 1000.0f } });
    shown->wheel (bandCentre (1000.0f, 3500.0f, yOf (-18.0f)), 0.42f);
    shown->wheel (crossoverAt (1000.0f), 0.42f);
    EXPECT_EQ (value ("band4_thresh"), -17.0f);
    EXPECT_EQ (value ("xover3"), 1047.0f);
}

TEST_F (SpectrumInteractionTest, ANotchHandedOnLateStaysInItsBurstByItsOwnTime)
{
    // A host's loop can hand a notch on only with the next window event: the quiet time has ended the burst on our
    // clock by then, though the notch was made 100 ms after the one before. Two notches moved the handle from under
    // the pointer, which then moves a little, onto no handle; three more notches follow there.
    struct Case
    {
        juce::int64 gapMs;
        float expected;
        int wheelsHandedOn;
    };

    const Case cases[] {
        { 100, 466.0f, 0 }, // the same burst: all five on the handle
        { 450, 392.0f, 3 }, // a new burst, with no handle under the moved pointer
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gapMs << " ms between the notches");
        setUp ({ { "xover2", 350.0f } });
        HostLog log (parameter ("xover2"));
        parent.wheels = 0;
        const auto pointer = crossoverAt (350.0f);

        shown->wheel (pointer, 0.42f, false, 600);
        shown->wheel (pointer, 0.42f);
        ASSERT_EQ (value ("xover2"), 392.0f);

        clock.nowMs += 450;
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return log.count (HostLog::end) == 1; }, 2000));

        const auto moved = pointer + juce::Point<float> (0.0f, 20.0f);
        shown->wheel (moved, 0.42f, false, c.gapMs);
        shown->wheel (moved, 0.42f);
        shown->wheel (moved, 0.42f);

        EXPECT_EQ (value ("xover2"), c.expected);
        EXPECT_EQ (parent.wheels, c.wheelsHandedOn);
        display.cancelInteraction();
        EXPECT_TRUE (log.gesturesBalanced());
    }
}

TEST_F (SpectrumInteractionTest, NotchesLongApartGoToTheHandleTheLastOneMovedWhileThePointerStaysPut)
{
    // Real notches of a wheel through the display server, each long after the burst before it has ended, so that
    // each is a gesture and an undo step of its own. From the third notch on a threshold line (the second on a
    // crossover) the handle is no longer under the pointer.
    struct Case
    {
        const char* id;
        float start;
        juce::Point<float> pointer;
        int notches;
        float top, end, afterUndo;
    };

    const auto plot = display.getPlot();
    const Case cases[] {
        { "band3_thresh",
          -18.0f,
          { (plot.xForHz (350.0f) + plot.xForHz (1000.0f)) / 2.0f, yOf (-18.0f) },
          3,
          -15.0f,
          -18.0f,
          -17.0f },
        { "xover2", 350.0f, { plot.xForHz (350.0f), 200.0f }, 2, 392.0f, 349.0f, 370.0f },
    };

    const auto notchLater = [this] (int direction)
    {
        // Long enough for the burst to end on the coalescer's clock and by the events' own times.
        clock.nowMs += 1000;
        testing_support::runMessageLoopFor (ostryn4::ui::GestureCoalescer::burstQuietMs + 100);
        return testing_support::turnWheelOnDisplay (direction);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setUp ({ { c.id, c.start } });
        HostLog log (parameter (c.id));
        parent.wheels = 0;
        ASSERT_TRUE (testing_support::movePointerOnDisplay (display.localPointToGlobal (c.pointer).roundToInt()));

        for (int notch = 0; notch < c.notches; ++notch)
            ASSERT_TRUE (notchLater (1));

        EXPECT_EQ (value (c.id), c.top);

        for (int notch = 0; notch < c.notches; ++notch)
            ASSERT_TRUE (notchLater (-1));

        EXPECT_EQ (value (c.id), c.end);
        EXPECT_EQ (parent.wheels, 0);

        clock.nowMs += 1000;
        display.cancelInteraction();
        EXPECT_EQ (log.count (HostLog::begin), 2 * c.notches);
        EXPECT_TRUE (log.gesturesBalanced());

        // Undo takes back the last notch alone.
        ASSERT_TRUE (waitForTree (processor, c.id, c.end));
        EXPECT_EQ (undoName(), "Wheel edit");
        processor.undoManager.undo();
        testing_support::runMessageLoopUntil ([&] { return value (c.id) == c.afterUndo; }, 2000);
        EXPECT_EQ (value (c.id), c.afterUndo);
    }
}

TEST_F (SpectrumInteractionTest, AMoveElsewhereAClickAKeyOrTheFocusGoingEndsTheWheelsHoldOnAHandle)
{
    using Point = juce::Point<float>;

    struct Case
    {
        const char* what;
        std::function<void (Point)> between;
        bool handleKeepsTheWheel;
    };

    const Case cases[] {
        { "nothing", [] (Point) {}, true },
        // The framework repeats the last position after a wheel event or a repaint, and so do some hosts.
        { "a move to where the pointer is",
          [this] (Point)
          {
        juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
        settle();
         },
          true },
        { "a move away and back",
          [this] (Point p)
          {
        shown->mouse (p + Point (0.0f, 30.0f), {});
        shown->mouse (p, {});
         },
          false },
        { "a click", [this] (Point p) { shown->click (p); }, false },
        { "a right-button click", [this] (Point p) { shown->click (p, juce::ModifierKeys::rightButtonModifier); },
          false },
        { "a key", [this] (Point) { shown->key (juce::KeyPress ('x', {}, 'x')); }, false },
        // As it does before the user works another control, or on a key of its own.
        { "the editor ending the display's interaction", [this] (Point) { display.cancelInteraction(); }, false },
        { "the focus going",
          [this] (Point)
          {
        parent.setWantsKeyboardFocus (true);
        parent.grabKeyboardFocus();
        parent.setWantsKeyboardFocus (false);
         },
          false },
        };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setUp ({ { "band3_thresh", -18.0f } });
        HostLog log (parameter ("band3_thresh"));
        parent.wheels = 0;
        display.grabKeyboardFocus();
        const auto pointer = bandCentre (350.0f, 1000.0f, yOf (-18.0f));

        // A notch a second after the one before, when the burst of that one has ended.
        const auto notchLater = [&]
        {
            clock.nowMs += 1000;
            ASSERT_TRUE (testing_support::runMessageLoopUntil (
                [&] { return log.count (HostLog::end) == log.count (HostLog::begin); }, 2000));
            shown->wheel (pointer, 0.42f, false, 1000);
        };

        // Two notches take the line from under the pointer.
        notchLater();
        notchLater();
        ASSERT_EQ (value ("band3_thresh"), -16.0f);

        c.between (pointer);
        notchLater();
        EXPECT_EQ (value ("band3_thresh"), c.handleKeepsTheWheel ? -15.0f : -16.0f);
        EXPECT_EQ (parent.wheels, c.handleKeepsTheWheel ? 0 : 1);
        display.cancelInteraction();
    }
}

TEST_F (SpectrumInteractionTest, TheWheelStepsThresholdsOfBandsThatAreOn)
{
    setUp ({ { "band2_thresh", -18.0f }, { "band3_on", 0.0f }, { "band3_thresh", -18.0f } });

    shown->wheel (bandCentre (120.0f, 350.0f, yOf (-18.0f)), -0.42f, false, 600);
    EXPECT_EQ (value ("band2_thresh"), -19.0f);
    EXPECT_EQ (thresholdDragStarts, std::vector<int> { 1 });

    shown->wheel (bandCentre (350.0f, 1000.0f, yOf (-18.0f)), -0.42f, false, 600);
    EXPECT_EQ (value ("band3_thresh"), -18.0f);
    EXPECT_EQ (parent.wheels, 0);
}

TEST_F (SpectrumInteractionTest, TheWheelElsewhereGoesToTheParent)
{
    setUp ({ { "xover3", 1000.0f } });

    // A band area, a badge, space outside the plot, and a crossover while a button is held.
    shown->wheel (bandCentre (350.0f, 1000.0f, 300.0f), 0.42f);
    shown->wheel (at (display.getBadgeBounds (2, false).getCentre()), 0.42f);
    shown->wheel (at ({ 20.0f, 200.0f }), 0.42f);
    EXPECT_EQ (parent.wheels, 3);

    shown->press (bandCentre (350.0f, 1000.0f, 300.0f));
    shown->wheel (crossoverAt (1000.0f), 0.42f);
    shown->release (bandCentre (350.0f, 1000.0f, 300.0f));
    EXPECT_EQ (parent.wheels, 4);
    EXPECT_EQ (value ("xover3"), 1000.0f);
}

TEST_F (SpectrumInteractionTest, BadgeClicksToggleSoloAndMuteInTheirOwnTransactions)
{
    struct Case
    {
        bool mute;
        const char* id;
        const char* transaction;
    };

    const Case cases[] { { false, "band4_solo", "Solo" }, { true, "band4_mute", "Mute" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setUp ({});
        HostLog log (parameter (c.id));
        const auto badge = at (display.getBadgeBounds (3, c.mute).getCentre());

        shown->click (badge);
        EXPECT_EQ (value (c.id), 1.0f);
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_TRUE (log.gesturesBalanced());
        EXPECT_EQ (log.valuesOutsideGestures(), 0);
        EXPECT_EQ (undoName(), c.transaction);

        shown->click (badge);
        EXPECT_EQ (value (c.id), 0.0f);
    }

    // A band that is off keeps its badges but ignores its threshold.
    setUp ({ { "band5_on", 0.0f } });
    shown->click (at (display.getBadgeBounds (4, false).getCentre()));
    EXPECT_EQ (value ("band5_solo"), 1.0f);

    HostLog log (parameter ("band5_thresh"));
    shown->press (bandCentre (3500.0f, 10000.0f, yOf (-18.0f)));
    shown->drag (bandCentre (3500.0f, 10000.0f, yOf (-30.0f)));
    shown->release (bandCentre (3500.0f, 10000.0f, yOf (-30.0f)));
    EXPECT_TRUE (log.events.empty());
}

TEST_F (SpectrumInteractionTest, CancellingInTheMiddleOfADragEndsItsGesture)
{
    setUp ({ { "xover3", 1000.0f } });
    HostLog log (parameter ("xover3"));

    const auto start = crossoverAt (1000.0f);
    shown->press (start);
    shown->drag (start + juce::Point<float> (60.0f, 0.0f));
    const auto moved = value ("xover3");
    EXPECT_GT (moved, 1000.0f);

    display.cancelInteraction();
    EXPECT_EQ (log.count (HostLog::end), 1);
    EXPECT_TRUE (log.gesturesBalanced());

    // The rest of the mouse's drag changes nothing and ends nothing more.
    shown->drag (start + juce::Point<float> (120.0f, 0.0f));
    shown->release (start + juce::Point<float> (120.0f, 0.0f));
    EXPECT_EQ (value ("xover3"), moved);
    EXPECT_EQ (log.count (HostLog::end), 1);

    // Escape does the same.
    shown->press (start + juce::Point<float> (120.0f, 0.0f) - juce::Point<float> (60.0f, 0.0f));
    EXPECT_TRUE (shown->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (log.gesturesBalanced());
    shown->release (start);
}

TEST_F (SpectrumInteractionTest, ADoubleClickOnAThresholdResetsItInTheFrameworksEventOrder)
{
    setUp ({ { "band3_thresh", -30.0f } });
    HostLog log (parameter ("band3_thresh"));
    const auto line = bandCentre (350.0f, 1000.0f, yOf (-30.0f));

    shown->press (line);
    shown->release (line);
    shown->press (line);
    shown->release (line);
    settle();

    EXPECT_EQ (value ("band3_thresh"), -18.0f);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_EQ (undoName(), "Reset threshold");
    EXPECT_FALSE (thresholdDragStarts.empty());
    EXPECT_EQ (thresholdDragStarts.back(), 2);

    // Right-button presses and double-clicks do nothing.
    setUp ({ { "band3_thresh", -30.0f } });
    log.clear();
    shown->press (line, juce::ModifierKeys::rightButtonModifier);
    shown->release (line);
    shown->press (line, juce::ModifierKeys::rightButtonModifier);
    shown->release (line);
    settle();
    EXPECT_EQ (value ("band3_thresh"), -30.0f);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (SpectrumInteractionTest, ClicksSelectBandsAndTakeTheFocus)
{
    setUp ({});
    shown->click (bandCentre (3500.0f, 10000.0f, 300.0f));
    EXPECT_EQ (display.getSelectedBand(), 4);
    EXPECT_EQ (selectedBands, std::vector<int> { 4 });

    // The same band again calls nobody; empty space takes the focus and selects nothing.
    shown->click (bandCentre (3500.0f, 10000.0f, 320.0f));
    EXPECT_EQ (selectedBands.size(), 1u);

    parent.setWantsKeyboardFocus (true);
    parent.grabKeyboardFocus();
    shown->click (at ({ 20.0f, 500.0f }));
    EXPECT_TRUE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getSelectedBand(), 4);
}

TEST_F (SpectrumInteractionTest, KeysStepTheSelectedCrossoverAndOpenItsBox)
{
    setUp ({ { "xover3", 1000.0f } });
    display.grabKeyboardFocus();
    settle();

    // Return before any crossover was touched opens crossover 1's box.
    EXPECT_TRUE (shown->key (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (SpectrumDisplayTestAccess::openEntry (display), 0);
    EXPECT_TRUE (display.getCrossoverEntry (0).isEditing());
    EXPECT_TRUE (display.getCrossoverEntry (0).isVisible());

    shown->key (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    display.updateFrame (16.0f);
    EXPECT_FALSE (display.getCrossoverEntry (0).isVisible());
    EXPECT_EQ (value ("xover1"), 120.0f);

    // A press on crossover 3 selects it for the arrows.
    shown->click (crossoverAt (1000.0f));
    HostLog log (parameter ("xover3"));
    EXPECT_TRUE (shown->key (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (value ("xover3"), 1047.0f);
    EXPECT_TRUE (shown->key (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (value ("xover3"), 1040.0f);

    // Arrows with Ctrl or Alt are the editor's.
    EXPECT_FALSE (shown->key (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (shown->key (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_EQ (value ("xover3"), 1040.0f);

    display.cancelInteraction();
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (undoName(), "Wheel edit");
}

TEST_F (SpectrumInteractionTest, ACrossoverBoxTakesATypedFrequencyAndClosesAtTheNextFrame)
{
    setUp ({ { "xover3", 3500.0f }, { "xover2", 350.0f } });
    HostLog log (parameter ("xover2"));
    const auto handle = crossoverAt (350.0f);

    shown->press (handle);
    shown->release (handle);
    shown->press (handle);
    shown->release (handle);
    settle();

    auto& entry = display.getCrossoverEntry (1);
    ASSERT_TRUE (entry.isEditing());
    EXPECT_EQ (entry.getTextEditor().getText(), "350 Hz");

    // The wheel over the open box changes nothing and goes nowhere.
    shown->wheel (at (entry.getBounds().getCentre().toFloat()), 0.42f, false, 600);
    EXPECT_EQ (value ("xover2"), 350.0f);
    EXPECT_EQ (parent.wheels, 0);

    for (auto c : juce::String ("1.2 kHz"))
        shown->key (juce::KeyPress ((int) c, {}, c));

    shown->key (juce::KeyPress (juce::KeyPress::returnKey));
    settle();

    EXPECT_EQ (value ("xover2"), 1200.0f);
    EXPECT_TRUE (log.gesturesBalanced());
    EXPECT_EQ (log.valuesOutsideGestures(), 0);
    EXPECT_TRUE (entry.isVisible());

    display.updateFrame (16.0f);
    EXPECT_FALSE (entry.isVisible());
    EXPECT_EQ (SpectrumDisplayTestAccess::openEntry (display), -1);
}

TEST_F (SpectrumInteractionTest, EveryWheelNotchAndArrowMovesAHandleUntilItsLimit)
{
    // Steps until the end; empty when each step moved the value strictly that way and one more left it there.
    const auto walk = [this] (const juce::String& id, float end, int direction,
                              const std::function<void()>& step) -> std::string
    {
        for (int i = 0; i < 2000 && getPlain (processor, id) != end; ++i)
        {
            const auto before = getPlain (processor, id);
            step();

            if ((float) direction * (getPlain (processor, id) - before) <= 0.0f)
                return "stuck at " + juce::String (before).toStdString();
        }

        if (getPlain (processor, id) != end)
            return "no end, at " + juce::String (getPlain (processor, id)).toStdString();

        step();
        return getPlain (processor, id) == end ? "" : "left the end";
    };

    const struct
    {
        const char* name;
        bool keys, fine;
    } inputs[] { { "wheel", false, false },
                 { "Shift+wheel", false, true },
                 { "arrows", true, false },
                 { "Shift+arrows", true, true } };

    // A threshold line follows the wheel through its whole range, in whole or tenth decibels; the pointer stays
    // clear of the band's badges.
    for (int b = 0; b < numBands; ++b)
    {
        const auto id = bandParameterId (b, "thresh");
        const auto lowHz = b == 0 ? audibleLowHz : crossoverDefaultsHz[(size_t) b - 1];
        const auto highHz = b == numBands - 1 ? audibleHighHz : crossoverDefaultsHz[(size_t) b];
        const auto x = display.getPlot().xForHz (lowHz) * 0.8f + display.getPlot().xForHz (highHz) * 0.2f;

        for (const auto fine : { false, true })
        {
            SCOPED_TRACE (testing::Message() << id << (fine ? ", Shift+wheel" : ", wheel"));
            setUp ({ { id.toRawUTF8(), -18.0f } });

            const auto step = [&] (int direction)
            {
                shown->holdKeys (juce::ModifierKeys (fine ? juce::ModifierKeys::shiftModifier : 0));
                shown->wheel (at ({ x, yOf (value (id.toRawUTF8())) }), 0.42f * (float) direction);
                shown->holdKeys ({});
            };

            EXPECT_EQ (walk (id, 0.0f, 1, [&] { step (1); }), "") << "upwards";
            EXPECT_EQ (walk (id, -60.0f, -1, [&] { step (-1); }), "") << "downwards";
            display.cancelInteraction();
        }
    }

    const auto crossoversAtTheirDefaults = [this]
    {
        const auto& hz = crossoverDefaultsHz;
        setUp ({ { "xover1", hz[0] },
                 { "xover2", hz[1] },
                 { "xover3", hz[2] },
                 { "xover4", hz[3] },
                 { "xover5", hz[4] } });
    };

    // Each crossover between its neighbours' margins, by the wheel and by the keys.
    for (int i = 0; i < numCrossovers; ++i)
    {
        const auto id = crossoverParameterId (i);

        for (const auto& input : inputs)
        {
            SCOPED_TRACE (testing::Message() << id << ", " << input.name);
            crossoversAtTheirDefaults();
            const auto shift = input.fine ? juce::ModifierKeys::shiftModifier : 0;

            // A press on the handle selects it for the arrows and gives the display the keys.
            if (input.keys)
                shown->click (crossoverAt (value (id.toRawUTF8())));

            const auto step = [&] (int direction)
            {
                if (input.keys)
                {
                    shown->key (
                        juce::KeyPress (direction > 0 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey, shift, 0));
                    return;
                }

                shown->holdKeys (juce::ModifierKeys (shift));
                shown->wheel (crossoverAt (value (id.toRawUTF8())), 0.42f * (float) direction);
                shown->holdKeys ({});
            };

            const auto limits = display.getCrossoverLimits (i);
            EXPECT_EQ (walk (id, (float) limits.hi, 1, [&] { step (1); }), "") << "upwards";
            EXPECT_EQ (walk (id, (float) limits.lo, -1, [&] { step (-1); }), "") << "downwards";
            display.cancelInteraction();
        }
    }
}
