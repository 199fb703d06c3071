/*
 * Drives a ParameterValueEntry value box on a real window through mouse, key, wheel and focus
 * events. Each test then checks the parameter value, the host gesture log and the undo history the
 * action leaves. The ValueEntryTest fixture builds the box on the processor's gain parameter with
 * a manual clock and shows it beside a second focusable component. Its helpers set the gain, open
 * the editor, type and press keys, each followed by a spin of the message loop so posted
 * notifications land before the checks. Separate tests cover setParameterAsGesture on its own and
 * the frame a box paints with and without a panel.
 */
#include "ControlsTestSupport.h"

#include "ui/NumberText.h"
#include "ui/ParameterValueEntry.h"

#include <gtest/gtest.h>

using namespace controls_testing;
using ostryn4::ui::KnobFeel;
using ostryn4::ui::ParameterValueEntry;

namespace
{
/** A value box on the -60..0 dB parameter (default -20, steps of 0.1) with the processor's undo manager, in a
    window beside a second focusable component. */
class ValueEntryTest : public ::testing::Test
{
protected:
    // The step sizes are what the arrow test relies on: a plain arrow moves 1 dB and a Shift arrow
    // 0.1 dB, so Up from -20 gives -19 and Shift+Left then gives -19.1.
    ValueEntryTest()
    {
        auto feel = KnobFeel (-20.0);
        feel.gridKind = 1;
        feel.step = 1.0;
        feel.fineStep = 0.1;
        box.setFeel (feel);

        other.setWantsKeyboardFocus (true);
        // The box sits at 20,20 and is 140 by 48. The other component is placed below it at y 150,
        // so clicks and wheel events at the box's centre never reach it.
        shown = std::make_unique<ShownComponent> (box, juce::Rectangle<int> (20, 20, 140, 48));
        shown->getWindow().addAndMakeVisible (other);
        other.setBounds (20, 150, 80, 30);
        settle();
    }

    ~ValueEntryTest() override { shown.reset(); }

    /** Lets the framework deliver what it posts (text editor notifications, parameter tree flushes). */
    void settle() { testing_support::runMessageLoopFor (40); }

    /** Sets the parameter outside any test action and starts with an empty host log and undo history, once the
        parameter tree (which records undo steps on its own timer) holds the value. */
    void setGain (float dB)
    {
        // setValueNotifyingHost takes the normalised 0..1 value, so the dB value is converted
        // first.
        processor.gain->setValueNotifyingHost (processor.gain->convertTo0to1 (dB));
        const auto tree = processor.state.state.getChildWithProperty ("id", "gain");
        testing_support::runMessageLoopUntil ([&]
                                              { return std::abs ((float) tree.getProperty ("value") - dB) < 1.0e-4f; });
        processor.undoManager.clearUndoHistory();
        // Cleared last, so the events from this setup never count against the test.
        log.clear();
    }

    float gain() const { return processor.gain->get(); }

    void openEditor()
    {
        // A single click at the box's centre is what opens the text field; the ASSERTs make sure
        // typing goes to the field and not to the box.
        shown->click (centreOf (box));
        settle();
        ASSERT_TRUE (box.isEditing());
        ASSERT_TRUE (box.getTextEditor().hasKeyboardFocus (false));
    }

    void type (const juce::String& text)
    {
        // Each character becomes a KeyPress whose key code and text character are both that
        // character.
        for (auto c : text)
            shown->key (juce::KeyPress ((int) c, {}, c));

        settle();
    }

    void pressKey (int keyCode)
    {
        shown->key (juce::KeyPress (keyCode));
        settle();
    }

    /** Waits until the parameter tree has recorded the host-side change in the undo history. */
    bool waitForUndoStep()
    {
        // Allows up to 2000 ms because the tree records the undo step on its own timer, not during
        // the commit.
        return testing_support::runMessageLoopUntil ([this] { return processor.undoManager.canUndo(); }, 2000);
    }

    TestProcessor processor;
    // Members are built in declaration order, so processor exists before the log and the box take
    // its gain parameter. clock exists before the box takes clock.function().
    HostLog log { *processor.gain };
    ManualClock clock;
    ParameterValueEntry box { *processor.gain, "Gain", "GAIN - the level", &processor.undoManager, clock.function() };
    juce::Component other;
    std::unique_ptr<ShownComponent> shown;
};
} // namespace

// The field opens showing the value with one decimal. Return on that unchanged text only closes,
// with no gesture and no undo step.
TEST_F (ValueEntryTest, ReturnWithoutTypingClosesWithoutAGesture)
{
    setGain (-20.0f);
    openEditor();
    EXPECT_EQ (box.getTextEditor().getText(), "-20.0");

    pressKey (juce::KeyPress::returnKey);

    EXPECT_FALSE (box.isEditing());
    EXPECT_FALSE (box.getTextEditor().isVisible());
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (ValueEntryTest, ARefusedTextStaysOpenWithItsMessageUntilTheTextChanges)
{
    setGain (-20.0f);
    openEditor();
    type ("abc");
    pressKey (juce::KeyPress::returnKey);

    // The message names the parameter's range with one decimal, and it replaces both the
    // accessibility description and the field's tooltip.
    const juce::String message ("Invalid value. Enter -60.0 to 0.0");
    EXPECT_TRUE (box.isEditing());
    EXPECT_TRUE (box.isErrorShown());
    EXPECT_EQ (box.getTextEditor().getText(), "abc");
    EXPECT_EQ (box.getDescription(), message);
    EXPECT_EQ (box.getTextEditor().getTooltip(), message);

    // Any edit clears the error. The description empties and the tooltip goes back to the text
    // given to the constructor.
    type ("d");
    EXPECT_FALSE (box.isErrorShown());
    EXPECT_EQ (box.getDescription(), "");
    EXPECT_EQ (box.getTextEditor().getTooltip(), "GAIN - the level");

    // Back to the refused text: no message until the next Return.
    pressKey (juce::KeyPress::backspaceKey);
    EXPECT_EQ (box.getTextEditor().getText(), "abc");
    EXPECT_FALSE (box.isErrorShown());

    pressKey (juce::KeyPress::returnKey);
    EXPECT_TRUE (box.isErrorShown());
    EXPECT_TRUE (log.events.empty());
}

TEST_F (ValueEntryTest, ReturnCommitsTypedTextsInRangeAsOneGesture)
{
    struct Case
    {
        const char* typed;
        bool accepted;
        float expected;
    };

    // -7.26 lands on the nearest 0.1 step, -7.3. -20.04 snaps to -20.0, the current value, so
    // nothing is sent. Refused rows leave the gain at -20 and the field open.
    const Case cases[] = {
        { "-12", true, -12.0f },     //
        { " -7.26 ", true, -7.3f },  // trimmed, then the nearest legal value
        { "-20.04", true, -20.0f },  // snaps to the shown value: closes without a gesture
        { "0", true, 0.0f },         // range ends are allowed
        { "-60", true, -60.0f },     //
        { "5", false, -20.0f },      // above the range
        { "-60.01", false, -20.0f }, // below it
        { "1e39", false, -20.0f },   // beyond the float range
        { "nan", false, -20.0f },    //
        { "-3 dB", false, -20.0f },  // the default reader takes no unit
    };

    for (const auto& c : cases)
    {
        setGain (-20.0f);
        openEditor();
        type (c.typed);
        pressKey (juce::KeyPress::returnKey);

        EXPECT_EQ (box.isEditing(), ! c.accepted) << c.typed;
        EXPECT_NEAR (gain(), c.expected, 1.0e-4f) << c.typed;

        // A gesture is expected only when the accepted value differs from -20 by more than 0.05.
        // The -20.04 row expects -20, so it expects no begin and no value event.
        const auto changes = c.accepted && std::abs (c.expected - -20.0f) > 0.05f;
        EXPECT_EQ (log.count (HostLog::begin), changes ? 1 : 0) << c.typed;
        EXPECT_EQ (log.count (HostLog::value), changes ? 1 : 0) << c.typed;
        EXPECT_TRUE (log.gesturesBalanced()) << c.typed;

        if (changes)
        {
            EXPECT_TRUE (waitForUndoStep()) << c.typed;
            // A typed commit leaves an undo step with an empty name, unlike the "Adjust value"
            // name a wheel burst gets.
            EXPECT_EQ (processor.undoManager.getUndoDescription(), "") << c.typed;
        }

        // Closes the field the refused rows leave open, so the next row's openEditor starts from a
        // closed box.
        box.cancelEdit();
    }
}

TEST_F (ValueEntryTest, ADoubleClickOpensTheFieldWithTheWholeValueSelected)
{
    // With these converters the box shows "-18.0 dB", and the field accepts text ending in dB, so
    // the whole shown text includes the unit.
    box.setTextConverters ([] (float v) { return juce::String (v, 1) + " dB"; },
                           [] (const juce::String& text) { return ostryn4::ui::parseEnteredNumber (text, "dB"); });

    // The double-click's second press lands in the field its first press opened, on the unit or on a digit.
    const auto field = box.getBounds().toFloat();

    // Presses at the centre, 12 px in from the left edge and 12 px in from the right edge of the
    // box.
    for (const auto at : { field.getCentre(), field.getCentre().withX (field.getX() + 12.0f),
                           field.getCentre().withX (field.getRight() - 12.0f) })
    {
        setGain (-18.0f);
        shown->press (at);
        shown->release (at);
        shown->press (at);
        shown->release (at);
        settle();

        ASSERT_TRUE (box.isEditing()) << at.toString();
        EXPECT_EQ (box.getTextEditor().getHighlightedText(), "-18.0 dB") << at.toString();

        type ("-24");
        pressKey (juce::KeyPress::returnKey);
        EXPECT_FALSE (box.isEditing()) << at.toString();
        EXPECT_NEAR (gain(), -24.0f, 1.0e-4f) << at.toString();
        box.cancelEdit();
    }

    // Later double-clicks in an open field select a word, as in any text field.
    setGain (-18.0f);
    openEditor();
    const auto unit = field.getCentre().withX (field.getRight() - 12.0f);
    // Moves the mouse clock on by 1000 ms before this double-click, apart from the click that
    // openEditor made.
    mouseClockMs += 1000;
    shown->press (unit);
    shown->release (unit);
    shown->press (unit);
    shown->release (unit);
    settle();
    EXPECT_EQ (box.getTextEditor().getHighlightedText(), "dB");
    box.cancelEdit();
}

TEST_F (ValueEntryTest, LeavingTheFieldCommitsAValidTextAndDropsARefusedOne)
{
    struct Case
    {
        const char* typed;
        float expected;
    };

    // "-30" is committed. "5" is out of range and "x" cannot be read; both are dropped silently,
    // leaving -20, no error and a closed box.
    for (const auto& c : { Case { "-30", -30.0f }, Case { "5", -20.0f }, Case { "x", -20.0f } })
    {
        setGain (-20.0f);
        openEditor();
        type (c.typed);
        other.grabKeyboardFocus();
        settle();

        EXPECT_FALSE (box.isEditing()) << c.typed;
        EXPECT_FALSE (box.isErrorShown()) << c.typed;
        EXPECT_NEAR (gain(), c.expected, 1.0e-4f) << c.typed;
        // A commit made on focus loss still sends its value inside a begin/end pair.
        EXPECT_EQ (log.valuesOutsideGestures(), 0) << c.typed;
        EXPECT_TRUE (log.gesturesBalanced()) << c.typed;
    }
}

TEST_F (ValueEntryTest, ClosedWhileHoldingTheFocusItHandsItToItsOwnControl)
{
    struct Case
    {
        const char* name;
        const char* typed;
        int key;
        bool controlShowing;
        bool open;
        float expected;
    };

    // Escape drops the typed text. A refused Return keeps the field open with its focus. With the
    // control hidden the box still closes and gives up the focus, but nothing takes it.
    const Case cases[] {
        { "Return", "-30", juce::KeyPress::returnKey, true, false, -30.0f },
        { "Return without a change", "", juce::KeyPress::returnKey, true, false, -20.0f },
        { "Escape", "-30", juce::KeyPress::escapeKey, true, false, -20.0f },
        { "Return on a refused text", "5", juce::KeyPress::returnKey, true, true, -20.0f },
        { "Return, the control hidden", "-30", juce::KeyPress::returnKey, false, false, -30.0f },
    };

    // The handler only moves the focus to other when other is showing. This lets the
    // hidden-control row check that the box still lets go of the focus.
    box.onCloseWithFocus = [this]
    {
        if (other.isShowing())
            other.grabKeyboardFocus();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        other.setVisible (c.controlShowing);
        setGain (-20.0f);
        openEditor();
        type (c.typed);
        pressKey (c.key);

        EXPECT_EQ (box.isEditing(), c.open);
        EXPECT_NEAR (gain(), c.expected, 1.0e-4f);

        if (c.open)
        {
            EXPECT_TRUE (box.getTextEditor().hasKeyboardFocus (false));
            box.cancelEdit();
            continue;
        }

        EXPECT_FALSE (box.hasKeyboardFocus (true)) << "the closed box keeps the focus, and its outline";
        EXPECT_EQ (other.hasKeyboardFocus (false), c.controlShowing);
    }

    other.setVisible (true);
}

TEST_F (ValueEntryTest, FocusLossWhileTheOwnerRefusesKeepsTheTypedText)
{
    setGain (-20.0f);
    openEditor();
    type ("-30");

    // With canInteract returning false, a focus loss neither commits nor closes, and the typed
    // text stays.
    box.canInteract = [] { return false; };
    other.grabKeyboardFocus();
    settle();

    EXPECT_TRUE (box.isEditing());
    EXPECT_EQ (box.getTextEditor().getText(), "-30");
    EXPECT_NEAR (gain(), -20.0f, 1.0e-4f);
}

TEST_F (ValueEntryTest, ResetClickReturnsToTheParameterDefaultAsOneUnnamedUndoStep)
{
    // The box's feel says -50, but a value box resets to its parameter's default.
    auto feel = KnobFeel (-50.0);
    // The feel's default of -50 differs from the parameter's -20, so the reset must land on -20 to
    // show the feel is ignored.
    box.setFeel (feel);

    setGain (-20.0f);
    // A Ctrl-click is the reset click. At the default already it sends nothing, leaves no undo
    // step and does not open the field.
    shown->holdKeys (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    shown->click (centreOf (box));
    settle();
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (box.isEditing());

    setGain (-35.0f);
    shown->holdKeys (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    shown->click (centreOf (box));
    // Releases the modifier so later mouse events in the test are plain.
    shown->holdKeys ({});

    // One reset is exactly begin, value, end, and one unnamed undo step that takes the gain back
    // to -35.
    EXPECT_FLOAT_EQ (gain(), -20.0f);
    ASSERT_EQ (log.events.size(), 3u);
    EXPECT_EQ (log.events[0].kind, HostLog::begin);
    EXPECT_EQ (log.events[1].kind, HostLog::value);
    EXPECT_EQ (log.events[2].kind, HostLog::end);

    ASSERT_TRUE (waitForUndoStep());
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "");
    processor.undoManager.undo();
    EXPECT_NEAR (gain(), -35.0f, 1.0e-4f);
}

TEST_F (ValueEntryTest, FiveWheelNotchesAreOneAdjustValueUndoStep)
{
    setGain (-20.0f);

    // Each 0.1 notch moves one 1 dB step, so five notches take -20 to -15. All five fall in one
    // burst with one begin and five values.
    for (int i = 0; i < 5; ++i)
    {
        shown->wheel (centreOf (box), 0.1f);
        clock.nowMs += 100;
    }

    // The loop left the clock 500 ms after the first notch; going back 100 ms puts it at the last
    // notch, t0+400.
    clock.nowMs -= 100;
    EXPECT_NEAR (gain(), -15.0f, 1.0e-4f);
    EXPECT_EQ (log.count (HostLog::begin), 1);
    EXPECT_EQ (log.count (HostLog::value), 5);

    // The clock now stands 399 ms after the last notch, and the 150 ms loop gives the box's timer
    // time to run; no end may come yet.
    clock.nowMs += 399;
    testing_support::runMessageLoopFor (150);
    EXPECT_EQ (log.count (HostLog::end), 0);

    // At 400 ms after the last notch the quiet time is over and the burst's end must arrive.
    clock.nowMs += 1;
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return log.count (HostLog::end) == 1; }, 2000));
    EXPECT_TRUE (log.gesturesBalanced());

    ASSERT_TRUE (waitForUndoStep());
    settle();
    // The burst is one undo step named "Adjust value", and one undo returns to -20 with nothing
    // left to undo.
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Adjust value");
    processor.undoManager.undo();
    EXPECT_NEAR (gain(), -20.0f, 1.0e-4f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (ValueEntryTest, ArrowsStepWhileTheBoxHasFocusAndGoToTheFieldWhileEditing)
{
    setGain (-20.0f);
    box.grabKeyboardFocus();
    settle();

    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        float expected;
    };

    // Ctrl+Down is not taken and leaves the value, so only plain and Shift arrows step.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), true, -19.0f },
        { juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), 0), true,
          -19.1f },
        { juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0), false,
          -19.1f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (box.keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_NEAR (gain(), c.expected, 1.0e-4f) << c.key.getTextDescription();
    }

    // Both consumed arrow presses share one begin, since the burst is still open.
    EXPECT_EQ (log.count (HostLog::begin), 1);

    // Leaving the box ends the burst at once, without the quiet time.
    other.grabKeyboardFocus();
    // Checked with no message loop run: the end is sent during the focus change itself.
    EXPECT_EQ (log.count (HostLog::end), 1);

    // While the field is open the wheel does nothing and arrows move its caret.
    setGain (-20.0f);
    openEditor();
    // The wheel and the arrow here must change nothing: no value and no host events.
    shown->wheel (centreOf (box), 0.1f);
    pressKey (juce::KeyPress::upKey);
    EXPECT_TRUE (box.isEditing());
    EXPECT_NEAR (gain(), -20.0f, 1.0e-4f);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (ValueEntryTest, MovingTheMouseOutEndsAWheelBurstAtOnce)
{
    setGain (-20.0f);
    shown->wheel (centreOf (box), 0.1f);
    ASSERT_EQ (log.count (HostLog::begin), 1);

    // The mouse moves onto other with no clock change, so the end comes from leaving the box and
    // not from the quiet time.
    shown->mouse (centreOf (other), {});
    EXPECT_EQ (log.count (HostLog::end), 1);
    EXPECT_TRUE (log.gesturesBalanced());
}

TEST_F (ValueEntryTest, DisablingWhileEditingClosesWithoutACommit)
{
    setGain (-20.0f);
    openEditor();
    type ("-40");
    // Disabling the box closes the field and drops "-40" with no host events.
    box.setEnabled (false);
    settle();

    EXPECT_FALSE (box.isEditing());
    EXPECT_FALSE (box.getTextEditor().isVisible());
    EXPECT_NEAR (gain(), -20.0f, 1.0e-4f);
    EXPECT_TRUE (log.events.empty());
}

// The five cases cover these outcomes. A new value gives a full begin/value/end. The current
// value, or one that snaps to it, sends nothing. A box that is already gone sends nothing. A box
// deleted by a listener at the begin still gets its end but no value.
TEST (SetParameterAsGesture, SendsOneCompleteGestureAndEndsOnlyWhatItBegan)
{
    struct Case
    {
        const char* name;
        float plainValue;
        bool boxExists;
        bool deleteBoxWhenTheGestureBegins;
        std::vector<HostLog::Kind> expected;
    };

    const Case cases[] = {
        { "a new value", -10.0f, true, false, { HostLog::begin, HostLog::value, HostLog::end } },
        { "the current value", -20.0f, true, false, {} },
        { "a value that snaps to the current one", -20.04f, true, false, {} },
        { "no box any more", -10.0f, false, false, {} },
        { "a box deleted by a gesture listener", -10.0f, true, true, { HostLog::begin, HostLog::end } },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case, so the gain starts at its default of -20 and the log starts
        // empty.
        TestProcessor processor;
        HostLog log (*processor.gain);
        auto box = std::make_unique<juce::Component>();
        // Taken before the box may be reset, so the "no box any more" case passes a pointer that
        // is already null.
        const juce::Component::SafePointer<juce::Component> safe (box.get());

        if (! c.boxExists)
            box.reset();

        struct Deleter : juce::AudioProcessorParameter::Listener
        {
            void parameterValueChanged (int, float) override {}
            // Deletes the box through target as soon as a gesture starts, in the middle of
            // setParameterAsGesture.
            void parameterGestureChanged (int, bool starting) override
            {
                if (starting && target != nullptr)
                    target->reset();
            }

            std::unique_ptr<juce::Component>* target = nullptr;
        } deleter;

        if (c.deleteBoxWhenTheGestureBegins)
            deleter.target = &box;

        processor.gain->addListener (&deleter);
        ostryn4::ui::setParameterAsGesture (*processor.gain, &processor.undoManager, c.plainValue, safe);
        // Removed before deleter goes out of scope at the end of this iteration.
        processor.gain->removeListener (&deleter);

        std::vector<HostLog::Kind> kinds;
        for (const auto& e : log.events)
            kinds.push_back (e.kind);

        EXPECT_EQ (kinds, c.expected) << c.name;
    }
}

TEST (ValueEntryPainting, FramesOnlyWhatItsStateAsksFor)
{
    TestProcessor processor;

    enum Frame
    {
        none,
        neutral,
        error
    };

    struct Case
    {
        const char* name;
        bool panel;
        bool refused;
        Frame frame;
    };

    const Case cases[] = {
        { "no panel, idle", false, false, none },
        { "no panel, refused text", false, true, error },
        { "panel, idle", true, false, neutral },
        { "panel, refused text", true, true, error },
    };

    for (const auto& c : cases)
    {
        // Built with no undo manager and no clock, and never shown in a window.
        ParameterValueEntry box (*processor.gain, "Gain", {}, nullptr);
        box.drawPanel = c.panel;
        box.setBounds (0, 0, 140, 48);

        if (c.refused)
        {
            box.showEditor();
            box.getTextEditor().setText ("abc", false);
            // commitText returns false for text it cannot read, which puts the box into its error
            // state.
            ASSERT_FALSE (box.commitText()) << c.name;
        }

        // Cleared to transparent, so any alpha at the sampled pixel means the box drew a frame
        // there.
        juce::Image image (juce::Image::ARGB, 140, 48, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // paintEntireComponent draws the box into the image without a window.
            box.paintEntireComponent (g, true);
        }

        // The frame's left edge: x 2 without a panel, x 0.5 with one.
        const auto pixel = image.getPixelAt (c.panel ? 0 : 2, 24);
        // Red has to exceed blue by more than 40 to count as the error frame. A neutral frame is
        // not reddish.
        const auto reddish = (int) pixel.getRed() - (int) pixel.getBlue() > 40;

        EXPECT_EQ (pixel.getAlpha() > 0, c.frame != none) << c.name;
        EXPECT_EQ (reddish, c.frame == error) << c.name;

        // Text (the value, or the open field's) sits inside the margins.
        bool anyInk = false;

        // The scan looks for a bright pixel in rows 18 to 41 and columns 9 to 69, and stops at the
        // first one found.
        for (int y = 18; y < 42 && ! anyInk; ++y)
            for (int x = 9; x < 70 && ! anyInk; ++x)
                anyInk = image.getPixelAt (x, y).getBrightness() > 0.6f;

        EXPECT_TRUE (anyInk) << c.name;
    }
}
