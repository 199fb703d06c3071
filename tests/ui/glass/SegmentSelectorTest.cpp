/*
 * Tests SegmentSelector, a control that shows a choice parameter's items as segments under a
 * highlight pill that glides to the selection. Some tests build the selector bare and call its
 * methods directly. Others place it in a ShownSelector window on the desktop and drive mouse,
 * wheel and key events through the window's peer, so dispatch and focus take their real path.
 * ChoiceParameterHost supplies the parameter, and GestureRecorder counts gesture starts, gesture
 * ends and values sent. UndoRig adds a value tree state with an undo manager and a hand-driven
 * burst clock, so tests can check which actions merge into one undo step and one host gesture.
 */
#include "ui/glass/GlassTestFixtures.h"

#include "support/RepaintProbe.h"
#include "support/TestHelpers.h"
#include "ui/ControlsTestSupport.h"
#include "ui/glass/SegmentSelector.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace glass = ostryn4::glass;
using glass_testing::ChoiceParameterHost;
using glass_testing::GestureRecorder;
using testing_support::RepaintProbe;

namespace
{
// The selector may be given fewer items than the parameter has choices; test 360 relies on this.
const juce::StringArray twoItems { "DET ONLY", "AUDIBLE" };
const juce::StringArray threeItems { "OFF", "2X", "4X" };

// Reads the parameter's own index, so tests can check the parameter and the selector's
// getSelectedIndex separately.
int indexOf (juce::AudioParameterChoice& choice) { return choice.getIndex(); }

/** A window on the (virtual) desktop holding one selector, so that focus, keys and the wheel take the real path. */
struct ShownSelector
{
    // The selector is always horizontal here. Its bounds are fixed at (20, 20, 180, 40) inside a
    // 240 × 80 window, and every event position below is in window coordinates.
    ShownSelector (juce::RangedAudioParameter& param, const juce::StringArray& items, juce::String title,
                   juce::UndoManager* undoManager = nullptr, ostryn4::ui::GestureCoalescer::MillisecondClock clock = {})
        : selector (param, items, false, title, undoManager, std::move (clock))
    {
        window.setBounds (100, 100, 240, 80);
        window.addAndMakeVisible (selector);
        selector.setBounds (20, 20, 180, 40);
        window.addToDesktop (0);
        window.setVisible (true);
        // peer() dereferences the peer without a check, so every event helper relies on this wait
        // having seen the peer appear.
        testing_support::runMessageLoopUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; });
    }

    ~ShownSelector() { window.removeFromDesktop(); }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    // Returns a point halfway across segment index, 30 px down the selector, which is below a 17
    // px caption. For example, segment 2 of 3 gives x = 20 + 180 × 2.5 / 3 = 170 and y = 50.
    juce::Point<float> segmentCentre (int index, int count) const
    {
        const auto b = selector.getBounds().toFloat();
        return { b.getX() + b.getWidth() * ((float) index + 0.5f) / (float) count, b.getY() + 30.0f };
    }

    // Positive deltaY selects the previous item (test 479); notch below negates its direction to
    // match.
    void wheel (juce::Point<float> at, float deltaY, bool smooth, juce::int64 timeMs)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, timeMs, details);
    }

    // Sends a left-button press and, 20 ms later, a release at the same point.
    void click (juce::Point<float> at, juce::int64 timeMs)
    {
        const auto pressure = juce::MouseInputSource::defaultPressure;
        const auto orientation = juce::MouseInputSource::defaultOrientation;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                 juce::ModifierKeys::leftButtonModifier, pressure, orientation, timeMs);
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), pressure,
                                 orientation, timeMs + 20);
    }

    // A buttonless move, used to put the hover on or off an item.
    void move (juce::Point<float> at, juce::int64 timeMs)
    {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 timeMs);
    }

    juce::Component window;
    glass::SegmentSelector selector;
};
} // namespace

// Hit testing divides the body by the count of c.items, not the host's choices. With two items 120
// px wide, each segment is 60 px: x 59 is item 0, x 60 is item 1, and x 120 is outside.
// Vertically, 83 px split in two puts the boundary at 17 + 41.5 = 58.5. Without a caption, 90 / 3
// = 30 px per item.
TEST (SegmentSelector, FindsTheSegmentUnderAPoint)
{
    const struct
    {
        bool vertical;
        const char* title;
        int width, height;
        const juce::StringArray& items;
        juce::Point<int> point;
        int expected;
    } cases[] = {
        // 120 x 40 with a caption: caption 17 px (15 of text, 2 of gap), body below.
        { false, "MODE", 120, 40, twoItems, { 90, 30 }, 1 },
        { false, "MODE", 120, 40, twoItems, { 90, 10 }, -1 },
        { false, "MODE", 120, 40, twoItems, { 90, 16 }, -1 },
        { false, "MODE", 120, 40, twoItems, { 90, 17 }, 1 },
        { false, "MODE", 120, 40, twoItems, { 59, 30 }, 0 },
        { false, "MODE", 120, 40, twoItems, { 60, 30 }, 1 },
        { false, "MODE", 120, 40, twoItems, { 120, 30 }, -1 },
        { false, "MODE", 120, 40, twoItems, { -1, 30 }, -1 },
        { false, "MODE", 120, 40, twoItems, { 10, 40 }, -1 },
        // Without a caption the whole height is body.
        { false, "", 120, 40, twoItems, { 90, 0 }, 1 },
        { false, "", 120, 40, twoItems, { 0, 39 }, 0 },
        // Vertical: segments share the height below the caption (83 px).
        { true, "DETECT", 60, 100, twoItems, { 30, 17 }, 0 },
        { true, "DETECT", 60, 100, twoItems, { 30, 58 }, 0 },
        { true, "DETECT", 60, 100, twoItems, { 30, 59 }, 1 },
        { true, "DETECT", 60, 100, twoItems, { 30, 99 }, 1 },
        { true, "DETECT", 60, 100, twoItems, { 60, 50 }, -1 },
        { true, "", 40, 90, threeItems, { 20, 29 }, 0 },
        { true, "", 40, 90, threeItems, { 20, 30 }, 1 },
        { true, "", 40, 90, threeItems, { 20, 89 }, 2 },
    };

    ChoiceParameterHost host (threeItems);

    for (const auto& c : cases)
    {
        glass::SegmentSelector selector (host.getChoice(), c.items, c.vertical, c.title);
        selector.setSize (c.width, c.height);
        EXPECT_EQ (selector.getSegmentAt (c.point), c.expected)
            << (c.vertical ? "vertical " : "horizontal ") << c.title << " at " << c.point.toString();
    }
}

TEST (SegmentSelector, StartsOnTheParameterWithThePillInPlace)
{
    // The pill must start at the selection with no animation, and the description joins the items
    // with ", ".
    ChoiceParameterHost host (threeItems, 2);
    glass::SegmentSelector titled (host.getChoice(), threeItems, false, "OS");
    EXPECT_EQ (titled.getSelectedIndex(), 2);
    EXPECT_EQ (titled.getHighlightPosition(), 2.0f);
    EXPECT_EQ (titled.getTitle(), "OS");
    EXPECT_EQ (titled.getDescription(), "OFF, 2X, 4X");
    EXPECT_TRUE (titled.getWantsKeyboardFocus());

    // An empty title falls back to "Selector".
    glass::SegmentSelector untitled (host.getChoice(), threeItems, false, {});
    EXPECT_EQ (untitled.getTitle(), "Selector");
}

TEST (SegmentSelector, FollowsTheParameterRoundedAndClampedToItsItems)
{
    ChoiceParameterHost host (threeItems);
    glass::SegmentSelector selector (host.getChoice(), twoItems, false, "MODE");

    host.getChoice() = 1;
    EXPECT_EQ (selector.getSelectedIndex(), 1);

    // Index 2 has no matching item among two, so the selection clamps to the last item.
    host.getChoice() = 2; // more choices than items: the last item stays selected
    EXPECT_EQ (selector.getSelectedIndex(), 1);

    host.getChoice() = 0;
    EXPECT_EQ (selector.getSelectedIndex(), 0);
}

TEST (SegmentSelector, PillGlidesToTheSelectionAndComesToRest)
{
    ChoiceParameterHost host (threeItems);
    glass::SegmentSelector selector (host.getChoice(), threeItems, false, {});

    host.getChoice() = 1;
    EXPECT_EQ (selector.getHighlightPosition(), 0.0f) << "the parameter moves the selection, frames move the pill";

    // Each frame covers 32 % of the remaining distance, so after 12 frames 0.68^12 ≈ 0.0098 is
    // left. Once the pill is within 0.002 of the target it must stop changing.
    selector.advanceAnimation();
    EXPECT_NEAR (selector.getHighlightPosition(), 0.32f, 1.0e-6f);

    for (int i = 1; i < 12; ++i)
        selector.advanceAnimation();

    EXPECT_NEAR (selector.getHighlightPosition(), 1.0f, 0.01f) << "99 % of the way after 12 frames";

    for (int i = 0; i < 100; ++i)
        selector.advanceAnimation();

    const auto rest = selector.getHighlightPosition();
    EXPECT_NEAR (rest, 1.0f, 0.002f);
    selector.advanceAnimation();
    EXPECT_EQ (selector.getHighlightPosition(), rest);
}

TEST (SegmentSelector, ArrowKeysStepOneItemAsOneGesture)
{
    const auto right = juce::KeyPress::rightKey, left = juce::KeyPress::leftKey;
    const auto up = juce::KeyPress::upKey, down = juce::KeyPress::downKey;

    const struct
    {
        int key;
        juce::ModifierKeys modifiers;
        int from;
        bool used;
        int to;
        // The default lets the enabled cases leave this member out.
        bool enabled = true;
    } cases[] = {
        { right, {}, 0, true, 1 },
        { down, {}, 1, true, 2 },
        { left, {}, 2, true, 1 },
        { up, {}, 1, true, 0 },
        { right, {}, 2, true, 2 }, // at the end: used, nothing changes
        { left, {}, 0, true, 0 },
        { right, juce::ModifierKeys::shiftModifier, 0, false, 0 },
        { left, juce::ModifierKeys::ctrlModifier, 1, false, 1 },
        { down, juce::ModifierKeys::altModifier, 1, false, 1 },
        { 'a', {}, 1, false, 1 },
        { juce::KeyPress::returnKey, {}, 1, false, 1 },
        { right, {}, 0, false, 0, false }, // disabled: left to the parent
        { left, {}, 2, false, 2, false },
    };

    for (const auto& c : cases)
    {
        ChoiceParameterHost host (threeItems, c.from);
        glass::SegmentSelector selector (host.getChoice(), threeItems, false, {});
        selector.setEnabled (c.enabled);
        GestureRecorder recorder (host.getChoice());

        // Keys are sent straight to keyPressed here, so focus plays no part in this test.
        EXPECT_EQ (selector.keyPressed (juce::KeyPress (c.key, c.modifiers, 0)), c.used)
            << "key " << c.key << " from " << c.from;
        EXPECT_EQ (indexOf (host.getChoice()), c.to) << "key " << c.key << " from " << c.from;

        // The step opens a burst, whose gesture ends after the quiet time or when the burst is ended.
        const auto gestures = c.to != c.from ? 1 : 0;
        EXPECT_EQ (recorder.gestureStarts, gestures);
        // Ending the burst by hand closes the gesture without waiting for the quiet time.
        selector.endBurst();
        EXPECT_EQ (recorder.gestureEnds, gestures);
    }
}

TEST (SegmentSelector, FocusedSelectorTakesKeysAndShowsItsRingInsideItsBounds)
{
    ChoiceParameterHost host (threeItems);
    ShownSelector shown (host.getChoice(), threeItems, "OS");
    auto& selector = shown.selector;
    ASSERT_TRUE (selector.isShowing());

    const auto rightEdge = [&]
    {
        const auto image = glass_testing::paintComponent (selector);
        // The right edge of the body, halfway down, far from the pill on the first segment.
        return glass_testing::hasAccentPixel (image, { selector.getWidth() - 2, 26, 2, 6 });
    };

    EXPECT_FALSE (rightEdge());

    // Other test programs may hold the display's focus for a moment; ask again until it arrives, then act at once.
    ASSERT_TRUE (testing_support::takeKeyboardFocus (selector));
    EXPECT_TRUE (rightEdge()) << "the focus ring is drawn where it can be seen";

    GestureRecorder recorder (host.getChoice());
    // Through the peer, only the focused component receives the key.
    EXPECT_TRUE (shown.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (indexOf (host.getChoice()), 1);
    EXPECT_EQ (selector.getSelectedIndex(), 1);
    EXPECT_EQ (recorder.gestureStarts, 1);

    // Keys that go to another control are another edit.
    selector.giveAwayKeyboardFocus();
    EXPECT_EQ (recorder.gestureEnds, 1);
}

TEST (SegmentSelector, ClicksAndTheWheelSelectUnderTheMouse)
{
    ChoiceParameterHost host (threeItems);
    controls_testing::ManualClock clock;
    // The manual clock drives the selector's burst timing independently of the event timestamps.
    ShownSelector shown (host.getChoice(), threeItems, "OS", nullptr, clock.function());
    GestureRecorder recorder (host.getChoice());
    const auto now = juce::Time::currentTimeMillis();

    // Wheel events a second apart are bursts of their own.
    const auto wheel = [&] (juce::Point<float> at, float deltaY, bool smooth, juce::int64 timeMs)
    {
        // Keeps the clock in step with the event times: an event at now + 1000 sets the clock to
        // 101000.
        clock.nowMs = (juce::uint32) (100000 + timeMs - now);
        shown.wheel (at, deltaY, smooth, timeMs);
    };

    shown.click (shown.segmentCentre (2, 3), now);
    EXPECT_EQ (indexOf (host.getChoice()), 2);
    EXPECT_EQ (recorder.gestureStarts, 1);

    // (110, 22) in window coordinates is 2 px down the selector, inside its caption.
    shown.click ({ 110.0f, 22.0f }, now + 100); // on the caption: nothing
    EXPECT_EQ (indexOf (host.getChoice()), 2);
    EXPECT_EQ (recorder.gestureStarts, 1);

    const auto over = shown.segmentCentre (1, 3);

    // Wheel up selects the previous item; one notch is at least one step.
    wheel (over, 0.1f, false, now + 1000);
    EXPECT_EQ (indexOf (host.getChoice()), 1);

    // A strong notch makes two steps, clamped at the first item.
    wheel (over, 1.0f, false, now + 2000);
    EXPECT_EQ (indexOf (host.getChoice()), 0);
    EXPECT_EQ (recorder.gestureStarts, 3);

    // Smooth scrolling collects small movements: 0.04 makes no step, a second 0.04 soon after makes one.
    wheel (over, -0.04f, true, now + 3000);
    EXPECT_EQ (indexOf (host.getChoice()), 0);
    // The two smooth movements are 100 ms apart, so they form one burst: the fourth gesture.
    wheel (over, -0.04f, true, now + 3100);
    EXPECT_EQ (indexOf (host.getChoice()), 1);

    // At the end nothing changes and no gesture is sent; the burst before has had its quiet time.
    wheel (over, 1.0f, false, now + 4000);
    // The event at now + 4000 moves from 1 to 0 as the fifth gesture. The one at now + 5000 meets
    // the end and sends nothing, and by then every burst has ended.
    wheel (over, 1.0f, false, now + 5000);
    EXPECT_EQ (indexOf (host.getChoice()), 0);
    EXPECT_EQ (recorder.gestureStarts, 5);
    EXPECT_EQ (recorder.gestureEnds, 5);
}

TEST (SegmentSelector, DisabledSelectorPaintsAsOneLayerAtTheDisabledOpacity)
{
    ChoiceParameterHost host (threeItems, 1);
    juce::Component parent;
    glass::SegmentSelector selector (host.getChoice(), threeItems, false, "OS");
    parent.addAndMakeVisible (selector);
    selector.setBounds (0, 0, 180, 40);

    const auto enabledImage = glass_testing::paintComponent (selector);
    // At least one fully opaque pixel makes the alpha comparison meaningful.
    ASSERT_EQ (glass_testing::maxAlpha (enabledImage, enabledImage.getBounds()), 255);

    const struct
    {
        const char* name;
        bool parentEnabled, selfEnabled;
    } cases[] = {
        { "disabled itself", true, false },
        { "inside a disabled parent", false, true },
    };

    for (const auto& c : cases)
    {
        parent.setEnabled (c.parentEnabled);
        selector.setEnabled (c.selfEnabled);
        const auto image = glass_testing::paintComponent (selector);

        // Every pixel, caption, body, pill and labels alike, at the disabled opacity of its enabled self.
        int worst = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                worst = juce::jmax (worst, std::abs ((int) image.getPixelAt (x, y).getAlpha() -
                                                     juce::roundToInt (enabledImage.getPixelAt (x, y).getAlpha() *
                                                                       glass::disabledOpacity)));

        // Fading each part separately would change the alpha where parts overlap. A tolerance of 2
        // only allows for rounding, so the selector must fade as one layer.
        EXPECT_LE (worst, 2) << c.name;
    }
}

TEST (SegmentSelector, OnlyAnEnabledSelectorLightsTheItemUnderTheMouse)
{
    ChoiceParameterHost host (threeItems, 1);
    ShownSelector shown (host.getChoice(), threeItems, "OS");
    const auto now = juce::Time::currentTimeMillis();
    const auto overFirst = shown.segmentCentre (0, 3);
    const auto away = juce::Point<float> (5.0f, 5.0f);

    const auto paintAfterMoving = [&] (juce::Point<float> to, juce::int64 at)
    {
        shown.move (to, at);
        return glass_testing::paintComponent (shown.selector);
    };

    const auto plain = paintAfterMoving (away, now);
    // This precondition shows that hovering over the first item changes the paint.
    ASSERT_FALSE (glass_testing::imagesEqual (paintAfterMoving (overFirst, now + 100), plain));

    // Disabled while the mouse rests on an item: the light goes with it.
    shown.selector.setEnabled (false);
    const auto disabledPlain = glass_testing::paintComponent (shown.selector);
    paintAfterMoving (away, now + 200);
    EXPECT_TRUE (glass_testing::imagesEqual (glass_testing::paintComponent (shown.selector), disabledPlain));

    // Moving onto an item of a disabled selector lights nothing.
    EXPECT_TRUE (glass_testing::imagesEqual (paintAfterMoving (overFirst, now + 300), disabledPlain));
    // A disabled selector must keep no hover index, even after the mouse moves onto an item.
    EXPECT_EQ (shown.selector.getHoverIndex(), -1);
}

TEST (SegmentSelector, RepaintsWhenItsEnabledStateChanges)
{
    ChoiceParameterHost host (threeItems);
    juce::Component parent;
    glass::SegmentSelector selector (host.getChoice(), threeItems, false, "OS");
    parent.addAndMakeVisible (selector);
    parent.setVisible (true);
    selector.setBounds (0, 0, 180, 40);

    // The component owns its cached image, so setting nullptr at the end deletes the probe while
    // the selector still exists.
    auto* probe = new RepaintProbe();
    selector.setCachedComponentImage (probe);

    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "disabled", [&] { selector.setEnabled (false); } },
        { "enabled again", [&] { selector.setEnabled (true); } },
        { "parent disabled", [&] { parent.setEnabled (false); } },
    };

    for (const auto& c : cases)
    {
        probe->repaints = 0;
        c.change();
        // Disabling the parent must also reach the selector as a repaint.
        EXPECT_GT (probe->repaints, 0) << c.name;
    }

    selector.setCachedComponentImage (nullptr);
}

namespace
{
/** A choice and another parameter in a tree with an undo manager: the tree writes changes into the history on a
    timer, or at once when its state is copied. */
class HistoryHost : public testing_support::ParameterOnlyProcessor
{
public:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (
            std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "Choice", threeItems, 0));
        // Range 0..10 in steps of 1: otherEdit's +0.1 of the normalised value moves it by one
        // unit.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "other", 1 }, "Other", juce::NormalisableRange<float> (0.0f, 10.0f, 1.0f), 0.0f));
        return layout;
    }

    // Declared before state, so the undo manager exists when the state is built with its address.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state { *this, &undoManager, "PARAMETERS", makeLayout() };
    // References into parameters owned by state, so they live as long as this host.
    juce::RangedAudioParameter& choice = *state.getParameter ("choice");
    juce::RangedAudioParameter& other = *state.getParameter ("other");
};

/** A shown selector with an undo manager, a hand-driven burst clock and the tree's history behind it. */
struct UndoRig
{
    UndoRig()
    {
        // Copying the state makes the tree write its pending changes into the history, at the
        // moments the selector calls this hook.
        shown.selector.recordPendingChanges = [this] { host.state.copyState(); };
    }

    // The parameter is held as a RangedAudioParameter, so the index comes from the normalised
    // value: 0.5 gives 1 with three items.
    int index() const { return (int) host.choice.convertFrom0to1 (host.choice.getValue()); }

    juce::Point<float> overSelector() const { return shown.segmentCentre (1, 3); }

    /** The history from the newest step back: each step's name and the item selected once it is undone. */
    std::vector<std::pair<juce::String, int>> undoAll()
    {
        // Flushes pending tree writes first, otherwise the newest edits would be missing from the
        // walk back.
        host.state.copyState();
        std::vector<std::pair<juce::String, int>> steps;

        while (host.undoManager.canUndo())
        {
            const auto name = host.undoManager.getUndoDescription();
            host.undoManager.undo();
            steps.emplace_back (name, index());
        }

        return steps;
    }

    HistoryHost host;
    controls_testing::ManualClock clock;
    // Declared after host and clock, because its initialiser uses both.
    ShownSelector shown { host.choice, threeItems, "OS", &host.undoManager, clock.function() };
};

using RigAction = std::function<void (UndoRig&)>;

RigAction click (int index)
{
    // Uses the manual clock's time as the event time, so events and bursts share one timeline.
    return [index] (UndoRig& r) { r.shown.click (r.shown.segmentCentre (index, 3), r.clock.nowMs); };
}

/** One wheel notch: +1 selects the next item. */
RigAction notch (int direction)
{
    // Direction +1 gives deltaY -0.2, which selects the next item.
    return [direction] (UndoRig& r)
    { r.shown.wheel (r.overSelector(), -0.2f * (float) direction, false, r.clock.nowMs); };
}

/** A smooth-scrolling movement too small for a step. */
RigAction nudge()
{
    // This movement sends no value, but test 801 shows it still counts as activity for the quiet
    // time.
    return [] (UndoRig& r) { r.shown.wheel (r.overSelector(), -0.01f, true, r.clock.nowMs); };
}

RigAction arrow (int direction)
{
    return [direction] (UndoRig& r)
    {
        r.shown.peer().handleKeyPress (
            juce::KeyPress (direction > 0 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey));
        };
}

// Advances only the burst clock. No message loop runs, so a burst's end can only be noticed at the
// next event.
RigAction wait (juce::uint32 ms)
{
    return [ms] (UndoRig& r) { r.clock.nowMs += ms; };
}

RigAction mouseOut()
{
    // (5, 5) lies outside the selector's bounds, which start at (20, 20).
    return [] (UndoRig& r) { r.shown.move ({ 5.0f, 5.0f }, r.clock.nowMs); };
}

RigAction focusElsewhere()
{
    return [] (UndoRig& r)
    {
        // Focus leaves and comes back, so later arrows still reach the selector while the open
        // burst ends.
        r.shown.selector.giveAwayKeyboardFocus();
        r.shown.selector.grabKeyboardFocus();
        };
}

RigAction host (int index)
{
    // A change as from the host, sent without any gesture.
    return [index] (UndoRig& r) { r.host.choice.setValueNotifyingHost (r.host.choice.convertTo0to1 ((float) index)); };
}

/** Another control's edit in an undo step of its own, still waiting for the tree to write it. */
RigAction otherEdit (const char* name)
{
    return [name] (UndoRig& r)
    {
        // The change is left in its own named transaction, waiting for the tree to write it.
        r.host.undoManager.beginNewTransaction (name);
        r.host.other.setValueNotifyingHost (r.host.other.getValue() + 0.1f);
        };
}
} // namespace

TEST (SegmentSelector, EachClickAndEachWheelOrArrowBurstIsOneUndoStep)
{
    // The name every wheel or arrow burst's step carries, while a click's step carries an empty
    // name.
    const juce::String burst ("Adjust value");

    const struct
    {
        const char* name;
        std::vector<RigAction> actions;
        std::vector<std::pair<juce::String, int>> history; // newest first
    } cases[] = {
        { "two clicks", { click (2), click (1) }, { { "", 2 }, { "", 0 } } },
        { "a click on the selected item", { click (2), click (2) }, { { "", 0 } } },
        { "a wheel burst", { notch (1), wait (300), notch (1), wait (300), notch (-1) }, { { burst, 0 } } },
        { "400 ms of quiet ends it", { notch (1), wait (400), notch (1) }, { { burst, 1 }, { burst, 0 } } },
        { "arrows and the wheel share a burst",
          { arrow (1), wait (100), arrow (1), wait (100), notch (-1) },
          { { burst, 0 } } },
        { "steps against the end and small movements keep it going",
          { notch (1), wait (300), notch (1), wait (300), notch (1), wait (300), nudge(), wait (300), notch (-1) },
          { { burst, 0 } } },
        { "leaving with the mouse ends it", { notch (1), mouseOut(), notch (1) }, { { burst, 1 }, { burst, 0 } } },
        { "the focus going elsewhere ends it",
          { arrow (1), focusElsewhere(), arrow (1) },
          { { burst, 1 }, { burst, 0 } } },
        { "a click ends it",
          { notch (1), click (2), wait (100), notch (-1) },
          { { burst, 2 }, { "", 1 }, { burst, 0 } } },
        { "a change by the host opens none", { click (1), host (2) }, { { "", 0 } } },
        { "other edits keep out of the step, and it out of theirs",
          { otherEdit ("before"), click (1), otherEdit ("after") },
          { { "after", 1 }, { "", 0 }, { "before", 0 } } },
        { "and out of a burst's",
          { otherEdit ("before"), notch (1), otherEdit ("after") },
          { { "after", 1 }, { burst, 0 }, { "before", 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndoRig rig;

        // Keys take the window's path: only the focused selector gets them.
        ASSERT_TRUE (testing_support::takeKeyboardFocus (rig.shown.selector));

        // What the tree wrote while the window came up is not part of the case.
        rig.host.state.copyState();
        rig.host.undoManager.clearUndoHistory();

        for (const auto& action : c.actions)
            action (rig);

        EXPECT_EQ (rig.undoAll(), c.history);
    }
}

TEST (SegmentSelector, AWheelOrArrowBurstIsOneHostGesture)
{
    UndoRig rig;
    ASSERT_TRUE (testing_support::takeKeyboardFocus (rig.shown.selector));
    GestureRecorder recorder (rig.host.choice);

    // The steps go 0 → 1 → 2 → 1, three values in all. The nudge sends none but restarts the quiet
    // time.
    for (const auto& action : { notch (1), wait (100), arrow (1), wait (100), notch (-1), wait (100), nudge() })
        action (rig);

    EXPECT_EQ (rig.index(), 1);
    EXPECT_EQ (recorder.values.size(), 3u);
    EXPECT_EQ (recorder.gestureStarts, 1);
    EXPECT_EQ (recorder.gestureEnds, 0);

    // 399 ms after the nudge the burst must still be open, even with the message loop running.
    rig.clock.nowMs += 399;
    testing_support::runMessageLoopFor (150);
    EXPECT_EQ (recorder.gestureEnds, 0);

    rig.clock.nowMs += 1;
    // At 400 ms of quiet the gesture ends, but only once the message loop runs.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&recorder] { return recorder.gestureEnds == 1; }, 2000));
    EXPECT_EQ (recorder.gestureStarts, 1);
}
