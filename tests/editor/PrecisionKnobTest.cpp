// The knob as a whole: its two layouts, which knobs are drawn in the precision style, its drag distance, and how
// the slider and the readout end each other's open edits so that the host sees whole gestures.

#include "KnobTestSupport.h"

#include "editor/QfLookAndFeel.h"
#include "ui/glass/GlassTestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace knob_testing;

namespace
{
// gtest builds a new fixture for each test, so every test's knobs attach to a freshly constructed
// processor whose parameters start at their defaults.
class PrecisionKnobTest : public ::testing::Test
{
protected:
    // Opens the IN DRIVE knob, bound to "harmIn" with the percentage feel and a default of 0. It
    // uses the helper's default bounds in its window.
    std::unique_ptr<KnobInWindow> showDrive()
    {
        return std::make_unique<KnobInWindow> (processor, "harmIn", "IN DRIVE", 0.0, percentFeel (0.0));
    }

    /** Moves the real pointer, and the framework's idea of it, to a point of the window (crossing events from
        wherever the real pointer was would otherwise move the hover again). */
    static void pointAt (KnobInWindow& k, juce::Point<float> inWindow)
    {
        juce::Desktop::setMousePosition (k.shown->getWindow().localPointToGlobal (inWindow).roundToInt());
        testing_support::runMessageLoopFor (40);
        k.shown->mouse (inWindow, {});
    }

    // The knobs attach to this processor's tree; each test's locals are destroyed before the
    // fixture's members, so the processor outlives every knob.
    QuillfenAudioProcessor processor;
};
} // namespace

TEST_F (PrecisionKnobTest, LaysOutBothFormsAtTheEditorsSizes)
{
    using R = juce::Rectangle<int>;

    // One expected layout: the caption, slider and readout bounds relative to the knob after
    // setBounds and setScale.
    struct Case
    {
        const char* label;
        bool utility;
        float scale;
        int width, height;
        R caption, slider, readout;
    };

    // Band knobs stack the caption, the slider and a readout centred on the bottom edge. At 112 x
    // 114 the caption is 18 high, the slider fills 18..81, and the 98 x 28 readout sits at x =
    // (112 - 98) / 2 = 7, y = 114 - 28 = 86. At scale 0.82 the caption shrinks to 15 and the
    // readout to 80 x 23. Utility knobs put the caption, a square slider (height minus 2, one
    // pixel down) and the readout side by side: 84 + 36 + a 5 px gap puts LOOKAHEAD's readout at
    // 125, and it takes the remaining 115 px.
    const Case cases[] = {
        // A band knob and a harmonics knob at the default size, a band knob in the smallest editor.
        { "THRESHOLD", false, 1.0f, 112, 114, { 0, 0, 112, 18 }, { 0, 18, 112, 63 }, { 7, 86, 98, 28 } },
        { "IN DRIVE", false, 1.0f, 146, 101, { 0, 0, 146, 18 }, { 0, 18, 146, 50 }, { 24, 73, 98, 28 } },
        { "RATIO", false, 0.82f, 93, 94, { 0, 0, 93, 15 }, { 0, 15, 93, 52 }, { 6, 71, 80, 23 } },
        // The output row: LOOKAHEAD has the wider caption; the largest editor; a row too narrow for its knob.
        { "LOOKAHEAD", true, 1.0f, 240, 38, { 0, 0, 84, 38 }, { 84, 1, 36, 36 }, { 125, 5, 115, 28 } },
        { "MIX", true, 1.0f, 180, 38, { 0, 0, 49, 38 }, { 49, 1, 36, 36 }, { 90, 5, 90, 28 } },
        { "OUTPUT", true, 1.35f, 243, 51, { 0, 0, 66, 51 }, { 66, 1, 49, 49 }, { 122, 6, 121, 38 } },
        { "LOOKAHEAD", true, 1.35f, 243, 51, { 0, 0, 113, 51 }, { 113, 1, 49, 49 }, { 169, 6, 74, 38 } },
        { "MIX", true, 1.0f, 60, 38, { 0, 0, 49, 38 }, { 37, 1, 36, 36 }, { 60, 5, 0, 28 } },
    };

    // Every case binds to "mix"; only the label, form, size and scale vary.
    for (const auto& c : cases)
    {
        PrecisionKnob knob (processor.apvts, "mix", c.label, 1.0, percentFeel (1.0), c.utility);
        knob.setBounds (0, 0, c.width, c.height);
        knob.setScale (c.scale);

        EXPECT_EQ (knob.getLabel().getBounds(), c.caption) << c.label << " at " << c.scale;
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.label << " at " << c.scale;
        EXPECT_EQ (knob.readout.getBounds(), c.readout) << c.label << " at " << c.scale;
        // Utility captions sit left-aligned beside their slider; band captions are centred above
        // it.
        EXPECT_EQ (knob.getLabel().getJustificationType(),
                   c.utility ? juce::Justification::centredLeft : juce::Justification::centred)
            << c.label;
    }
}

TEST_F (PrecisionKnobTest, ScaleGrowsTheReadoutButNeverTheCaption)
{
    PrecisionKnob knob (processor.apvts, "mix", "MIX", 1.0, percentFeel (1.0), true);
    // The caption's font height before any setScale is the reference each scale is compared with.
    const auto caption = knob.getLabel().getFont().getHeight();

    for (const auto scale : { 0.82f, 1.0f, 1.35f })
    {
        knob.setScale (scale);
        EXPECT_FLOAT_EQ (knob.getLabel().getFont().getHeight(), caption) << scale;
        // The readout grows with the scale but never drops below 1: 0.82 gives 1.0, 1.35 gives
        // 1.35. Both getScale() and the readoutScale field must agree.
        EXPECT_FLOAT_EQ (knob.readout.getScale(), std::max (1.0f, scale)) << scale;
        EXPECT_FLOAT_EQ (knob.readout.readoutScale, std::max (1.0f, scale)) << scale;
    }
}

TEST_F (PrecisionKnobTest, DragDistanceGivesSnapPointsRoomOnWideRanges)
{
    struct Case
    {
        const char* id;
        KnobFeel feel;
        int pixels;
    };

    const Case cases[] = {
        { "band1_thresh", decibelFeel (-18.0), 480 }, // 60 dB with whole-dB snap points: 8 px each
        { "outputTrim", decibelFeel (0.0), 384 },
        { "harmIn", decibelFeel (0.0), 120 }, // a narrow range still gets the minimum
        { "mix", percentFeel (1.0), 240 },    // no snap points
    };

    for (const auto& c : cases)
    {
        // The knob starts at the feel's reset value. Only the feel and the parameter bound to c.id
        // decide the slider's drag sensitivity.
        PrecisionKnob knob (processor.apvts, c.id, "KNOB", c.feel.resetValue, c.feel, false);
        EXPECT_EQ (knob.slider.getMouseDragSensitivity(), c.pixels) << c.id;
    }
}

TEST_F (PrecisionKnobTest, OnlyTheHarmonicsAmountsAreDrawnInThePrecisionStyle)
{
    // The thirteen knobs as the editor makes them: eight band knobs, the two harmonics amounts, and the three
    // utility knobs of the output row.
    struct Case
    {
        juce::String id;
        bool utility;
        bool precision;
    };

    std::vector<Case> cases;

    // Band 2 stands in for the bands here; its eight knobs are all expected to be unmarked band
    // knobs.
    for (const auto* name : { "thresh", "ratio", "knee", "attack", "release", "makeup", "range", "detHpfHz" })
        cases.push_back ({ bandParameterId (2, name), false, false });

    cases.push_back ({ "harmIn", false, true });
    cases.push_back ({ "harmOut", false, true });
    cases.push_back ({ "lookaheadMs", true, false });
    cases.push_back ({ "mix", true, false });
    cases.push_back ({ "outputTrim", true, false });

    for (const auto& c : cases)
    {
        // The style marks are slider properties that the look-and-feel reads. The feel and default
        // play no part, so a plain KnobFeel (0.0) serves all thirteen.
        PrecisionKnob knob (processor.apvts, c.id, "KNOB", 0.0, KnobFeel (0.0), c.utility);
        const auto& properties = knob.slider.getProperties();

        // A property that was never set converts to false, so a knob without a mark reads as false
        // for it.
        EXPECT_EQ ((bool) properties["quillfenPrecision"], c.precision) << c.id;
        EXPECT_EQ ((bool) properties["quillfenUtility"], c.utility) << c.id;
    }
}

TEST_F (PrecisionKnobTest, AKnobWithoutItsParameterLaysOutPaintsAndTakesNoInput)
{
    qfnui::QfLookAndFeel lookAndFeel;
    // No parameter with this ID exists in the tree, so the knob is built unattached.
    PrecisionKnob knob (processor.apvts, "noSuchParameter", "GHOST", 0.0, KnobFeel (0.0), false);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 112, 114);
    knob.setScale (1.0f);

    EXPECT_FALSE (knob.isAttached());
    // It still gets the band layout, the same slider bounds as THRESHOLD at 112 x 114, and paints
    // visible pixels inside them.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 18, 112, 63));
    EXPECT_GT (glass_testing::maxAlpha (glass_testing::paintComponent (knob), knob.slider.getBounds()), 0);

    // Input is refused on both paths: the slider won't interact, and asking the readout for its
    // editor opens nothing.
    EXPECT_FALSE (knob.slider.canInteract());
    knob.readout.showEditor();
    EXPECT_FALSE (knob.readout.isEditing());

    // Detaches the look-and-feel from the knob before the locals are destroyed.
    knob.setLookAndFeel (nullptr);
}

TEST_F (PrecisionKnobTest, HidingDisablingOrDeletingTheKnobMidDragEndsTheHostGesture)
{
    enum class Action
    {
        hide,
        disable,
        disableParent,
        destroy
    };

    // Each action starts from a fresh knob at 0, with a drag 48 px upward still held and no
    // gesture end reported yet.
    for (const auto action : { Action::hide, Action::disable, Action::disableParent, Action::destroy })
    {
        auto k = showDrive();
        k->setPlainValue (0.0f);
        // The later drag target is measured before the action, because after destroy there is no
        // knob left to measure from.
        const auto further = k->onSlider (0, -90);
        k->shown->press (k->onSlider());
        k->shown->drag (k->onSlider (0, -48));
        // If the drag itself had already ended the gesture, the action's effect couldn't be seen,
        // so this case stops.
        ASSERT_EQ (k->log.count (HostLog::end), 0);

        switch (action)
        {
            case Action::hide:
                k->knob->setVisible (false);
                break;
            case Action::disable:
                k->knob->setEnabled (false);
                break;
            case Action::disableParent:
                k->shown->getWindow().setEnabled (false);
                break;
            case Action::destroy:
                k->knob.reset();
                break;
        }

        // The action alone must end the open gesture, exactly once.
        EXPECT_EQ (k->log.count (HostLog::end), 1) << (int) action;

        // The rest of the drag and the release still arrive. They must neither move the value nor
        // send a second end.
        k->shown->drag (further);
        k->shown->release (further);

        // 0.2 is the value the first 48 px left, so the drag toward 90 px after the action changed
        // nothing.
        EXPECT_NEAR (k->plainValue(), 0.2f, 1.0e-3f) << (int) action;
        EXPECT_EQ (k->log.count (HostLog::end), 1) << (int) action;
        EXPECT_TRUE (k->log.gesturesBalanced()) << (int) action;
        // No value change may reach the host between an end and the next begin.
        EXPECT_EQ (k->log.valuesOutsideGestures(), 0) << (int) action;
    }
}

TEST_F (PrecisionKnobTest, EndingTheInteractionDropsATypedValue)
{
    auto k = showDrive();
    k->setPlainValue (0.2f);
    k->typeIntoReadout ("0.9");

    // Ending the interaction with the field open discards the typed 0.9 rather than committing it.
    // The value stays 0.2, and the log, cleared by setPlainValue, stays empty.
    k->knob->endInteraction();

    EXPECT_FALSE (k->knob->readout.isEditing());
    EXPECT_FLOAT_EQ (k->plainValue(), 0.2f);
    EXPECT_TRUE (k->log.events.empty());
}

TEST_F (PrecisionKnobTest, WheelOverTheSliderEndsTheReadoutsEdits)
{
    // An arrow-key burst on the readout ends before the slider's wheel burst begins. The pointer rests on the
    // slider throughout, so no mouse exit ends the readout's burst.
    auto k = showDrive();
    k->setPlainValue (0.5f);
    // The pointer moves onto the slider before the key burst, so the later wheel event causes no
    // crossing.
    k->shown->mouse (k->onSlider(), {});
    k->knob->readout.grabKeyboardFocus();
    // The up key moves the value by the feel's 0.05 step, from 0.5 to 0.55, and leaves its gesture
    // open.
    ASSERT_TRUE (k->shown->key (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_NEAR (k->plainValue(), 0.55f, 1.0e-4f);
    ASSERT_EQ (k->log.count (HostLog::end), 0);

    // The wheel must close the key gesture before opening its own, then step the value on to 0.6.
    k->shown->wheel (k->onSlider(), 0.1f);
    EXPECT_NEAR (k->plainValue(), 0.6f, 1.0e-4f);
    // A wheel burst stays open until it is ended; ending it here lets the log balance.
    k->knob->slider.endWheelGesture();

    // Two begins, one for the key burst and one for the wheel, each matched by an end.
    EXPECT_EQ (k->log.count (HostLog::begin), 2);
    EXPECT_TRUE (k->log.gesturesBalanced());

    // An open field closes without applying what was typed into it.
    k->setPlainValue (0.5f);
    // setPlainValue has cleared the log, so the counts below cover only this second part.
    k->typeIntoReadout ("0.9");
    k->shown->wheel (k->onSlider(), 0.1f);
    k->knob->slider.endWheelGesture();

    EXPECT_FALSE (k->knob->readout.isEditing());
    // The result is 0.5 plus one wheel step, not the typed 0.9.
    EXPECT_NEAR (k->plainValue(), 0.55f, 1.0e-4f);
    EXPECT_EQ (k->log.count (HostLog::begin), 1);
    EXPECT_TRUE (k->log.gesturesBalanced());
}

TEST_F (PrecisionKnobTest, AClickOnTheSliderSettlesTheTypedTextFirst)
{
    struct Case
    {
        const char* typed;
        float expected;
        int gestures; // the commit (if any) and the click
    };

    // "0.6" commits before the click and adds its own gesture. "abc" and "7" are not applied: the
    // value stays 0.2, no error shows, and only the click's gesture is logged.
    const Case cases[] = { { "0.6", 0.6f, 2 }, { "abc", 0.2f, 1 }, { "7", 0.2f, 1 } };

    for (const auto& c : cases)
    {
        auto k = showDrive();
        k->setPlainValue (0.2f);
        k->typeIntoReadout (c.typed);
        // The field must really hold the focus that the click is to take away.
        ASSERT_TRUE (k->knob->readout.getTextEditor().hasKeyboardFocus (false)) << c.typed;

        k->shown->click (k->onSlider());

        EXPECT_FALSE (k->knob->readout.isEditing()) << c.typed;
        EXPECT_FALSE (k->knob->readout.isErrorShown()) << c.typed;
        // The click lands on the slider's centre and does not itself move the value.
        EXPECT_NEAR (k->plainValue(), c.expected, 1.0e-4f) << c.typed;
        EXPECT_EQ (k->log.count (HostLog::begin), c.gestures) << c.typed;
        EXPECT_TRUE (k->log.gesturesBalanced()) << c.typed;

        // The field's own late focus-loss message finds nothing left to do.
        testing_support::runMessageLoopFor (30);
        EXPECT_EQ (k->log.count (HostLog::begin), c.gestures) << c.typed;
    }
}

TEST_F (PrecisionKnobTest, ClickingTheReadoutDuringASliderWheelBurstEndsTheBurstFirst)
{
    auto k = showDrive();
    k->setPlainValue (0.5f);
    // A single wheel event opens a burst that stays open.
    k->shown->wheel (k->onSlider(), 0.1f);
    ASSERT_TRUE (k->knob->slider.isWheelGestureOpen());

    // The click on the readout must end the wheel gesture before its editor opens.
    k->shown->click (k->onReadout());

    EXPECT_FALSE (k->knob->slider.isWheelGestureOpen());
    EXPECT_TRUE (k->knob->readout.isEditing());
    // Only the wheel's gesture appears; opening the field sends nothing to the host.
    EXPECT_EQ (k->log.count (HostLog::begin), 1);
    EXPECT_EQ (k->log.count (HostLog::end), 1);
}

TEST_F (PrecisionKnobTest, AnInteractionAskedForFromTheStartCallbackIsRefused)
{
    enum class Trigger
    {
        sliderPress,
        readoutClick
    };

    for (const auto trigger : { Trigger::sliderPress, Trigger::readoutClick })
    {
        auto k = showDrive();
        int starts = 0;
        bool sliderAllowed = true, readoutOpened = true;

        // From inside the start of one interaction, the callback tries to start both others and
        // records whether each was allowed.
        k->knob->onInteractionStart = [&]
        {
            ++starts;
            sliderAllowed = k->knob->slider.canInteract();
            k->knob->readout.showEditor();
            readoutOpened = k->knob->readout.isEditing();
        };

        if (trigger == Trigger::sliderPress)
            k->shown->click (k->onSlider());
        else
            k->shown->click (k->onReadout());

        // The callback runs once, and neither nested request succeeds while it runs.
        EXPECT_EQ (starts, 1) << (int) trigger;
        EXPECT_FALSE (sliderAllowed) << (int) trigger;
        EXPECT_FALSE (readoutOpened) << (int) trigger;
        // The interaction that asked goes ahead.
        EXPECT_EQ (k->knob->readout.isEditing(), trigger == Trigger::readoutClick) << (int) trigger;
    }
}

TEST_F (PrecisionKnobTest, ReadoutIsCompactUnlessHoveredFocusedOrEditing)
{
    enum class State
    {
        idle,
        hovered,
        focused,
        editing
    };

    for (const auto state : { State::idle, State::hovered, State::focused, State::editing })
    {
        auto k = showDrive();
        k->setPlainValue (0.5f);
        auto& readout = k->knob->readout;
        // Every state but hovered parks the pointer at (300, 20), to the right of the knob, which
        // spans x 40..152 in the window.
        pointAt (*k, state == State::hovered ? k->onReadout() : juce::Point<float> (300.0f, 20.0f));

        if (state == State::focused)
            readout.grabKeyboardFocus();
        else if (state == State::editing)
            readout.showEditor();

        // Only the idle readout, with no hover, focus or open editor, shows the compact view.
        EXPECT_EQ (readout.showsCompactView(), state == State::idle) << (int) state;

        // The full box fills its panel; the compact view leaves the corner area empty.
        const auto image = glass_testing::paintToImage (readout.getWidth(), readout.getHeight(),
                                                        [&] (juce::Graphics& g) { readout.paint (g); });
        // The small area at (2, 4) near the top-left corner receives pixels only from the full
        // box.
        EXPECT_EQ (glass_testing::maxAlpha (image, { 2, 4, 4, 4 }) > 0, state != State::idle) << (int) state;
    }
}

TEST_F (PrecisionKnobTest, CaptionsAreReadAsUtf8)
{
    const char* caption = "DRIVE \xe2\x80\x94 \xc2\xb1";
    // makePrecisionKnob builds a band knob here, not a utility one, as isUtility() confirms.
    const auto knob = qfnui::makePrecisionKnob (processor.apvts, "harmIn", caption, 0.0, percentFeel (0.0));

    // expected is the caption read by fromUTF8. A length of 9 shows that the escaped bytes were
    // combined into characters rather than counted one by one.
    const auto expected = juce::String::fromUTF8 (caption);
    EXPECT_EQ (expected.length(), 9);
    // The same text must reach the label, the slider's title and the readout's name.
    EXPECT_EQ (knob->getLabel().getText(), expected);
    EXPECT_EQ (knob->slider.getTitle(), expected);
    EXPECT_EQ (knob->readout.getName(), expected);
    EXPECT_FALSE (knob->isUtility());
}
