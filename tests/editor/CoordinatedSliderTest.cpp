// The knob's slider under a real mouse: its own proportional drag, reset clicks, and that every change it makes
// reaches the host inside exactly one gesture.

#include "KnobTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace knob_testing;

namespace
{
// Modifier shorthands used by the cases and tests below.
constexpr auto right = juce::ModifierKeys::rightButtonModifier;
constexpr auto middle = juce::ModifierKeys::middleButtonModifier;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;

class CoordinatedSliderTest : public ::testing::Test
{
protected:
    /** IN DRIVE: 0..1 without snap points, so 240 px span the whole range. */
    std::unique_ptr<KnobInWindow> showDrive()
    {
        // The value after the label is the default passed to the knob, 0.0 here, which the reset
        // tests return to.
        return std::make_unique<KnobInWindow> (processor, "harmIn", "IN DRIVE", 0.0, percentFeel (0.0));
    }

    /** Press on the slider's centre, drag through the offsets from there, release where the path ends. */
    static void dragAlong (KnobInWindow& k, const std::vector<juce::Point<float>>& path, int keys = 0)
    {
        // Path points are offsets from the press point, so every drag goes to start + step.
        const auto start = k.onSlider();
        k.shown->holdKeys (juce::ModifierKeys (keys));
        k.shown->press (start);

        for (const auto& step : path)
            k.shown->drag (start + step);

        // The release happens at the last path point, or at the press point when the path is
        // empty.
        k.shown->release (start + (path.empty() ? juce::Point<float>() : path.back()));
        // The keys are cleared so that later events in the same test carry no modifiers.
        k.shown->holdKeys ({});
    }

    // A clean gesture has exactly one begin, no value sent outside a gesture, and every begin
    // matched by an end.
    static void expectOneCleanGesture (const HostLog& log, const std::string& what)
    {
        EXPECT_EQ (log.count (HostLog::begin), 1) << what;
        EXPECT_EQ (log.valuesOutsideGestures(), 0) << what;
        EXPECT_TRUE (log.gesturesBalanced()) << what;
    }

    QuillfenAudioProcessor processor;
};
} // namespace

TEST_F (CoordinatedSliderTest, DragMovesTheProportionByTheVerticalDistance)
{
    struct Case
    {
        const char* name;
        bool threshold;
        float start;
        std::vector<juce::Point<float>> path;
        int keys;
        float expected;
    };

    // On the drive knob, 120 px of the 240 px range gives 0.5, and with shift the same 120 px
    // counts as 12 px, giving 0.05. Starting from 0.9, 120 px up would reach 1.4 but stops at 1.0,
    // and 24 px back down gives 0.9, so the overshoot is not stored. On the threshold, a plain 14
    // px drag from -2 dB lands within the tolerance of 0 dB and holds there, while with shift it
    // moves only to -1.8 dB.
    const Case cases[] = {
        { "half the track up from the bottom reaches the middle", false, 0.0f, { { 0, -60 }, { 0, -120 } }, 0, 0.5f },
        { "the fine modifier moves 12 px worth", false, 0.0f, { { 0, -60 }, { 0, -120 } }, shift, 0.05f },
        { "sideways movement does nothing", false, 0.3f, { { 60, 0 }, { 120, 0 } }, 0, 0.3f },
        { "past the top and back turns round at once", false, 0.9f, { { 0, -120 }, { 0, -96 } }, 0, 0.9f },
        { "the preferred 0 dB holds a value within its tolerance", true, -2.0f, { { 0, -14 } }, 0, 0.0f },
        { "a fine drag never snaps", true, -2.0f, { { 0, -14 } }, shift, -1.8f },
        { "a whole-dB point holds a drag passing close by", true, -10.0f, { { 0, -1 } }, 0, -10.0f },
    };

    for (const auto& c : cases)
    {
        // Threshold cases use the band1_thresh knob with a -18 dB default and the decibel feel;
        // all other cases use the drive knob.
        auto k = c.threshold ? std::make_unique<KnobInWindow> (processor, "band1_thresh", "THRESHOLD", -18.0,
                                                               decibelFeel (-18.0))
                             : showDrive();
        k->setPlainValue (c.start);
        dragAlong (*k, c.path, c.keys);

        EXPECT_NEAR (k->plainValue(), c.expected, 1.0e-3f) << c.name;
        // No drag may still be active after the release.
        EXPECT_FALSE (k->knob->slider.isDragActive()) << c.name;
        expectOneCleanGesture (k->log, c.name);
    }
}

// A ctrl press resets the value to the default 0.0 at once, and the drag and release that follow
// send nothing. The log therefore holds exactly one begin, one value and one end.
TEST_F (CoordinatedSliderTest, ResetClickResetsAndStartsNoDrag)
{
    auto k = showDrive();
    k->setPlainValue (0.7f);

    k->shown->holdKeys (juce::ModifierKeys (ctrl));
    k->shown->press (k->onSlider());
    k->shown->holdKeys ({});
    EXPECT_FALSE (k->knob->slider.isDragActive());

    k->shown->drag (k->onSlider (0, -60));
    k->shown->release (k->onSlider (0, -60));

    EXPECT_FLOAT_EQ (k->plainValue(), 0.0f);
    ASSERT_EQ (k->log.events.size(), 3u);
    EXPECT_EQ (k->log.events[0].kind, HostLog::begin);
    EXPECT_EQ (k->log.events[1].kind, HostLog::value);
    EXPECT_EQ (k->log.events[2].kind, HostLog::end);
}

TEST_F (CoordinatedSliderTest, AltPressesStayInsideOneGesture)
{
    // Alt is the framework's own single-click reset; a drag that follows it must not move the value outside it.
    const std::vector<juce::Point<float>> paths[] = { {}, { { 0, -40 }, { 0, -90 } } };

    for (const auto& path : paths)
    {
        auto k = showDrive();
        k->setPlainValue (0.3f);
        dragAlong (*k, path, alt);

        // Either way the value ends at the default 0.0, inside a single gesture.
        EXPECT_FLOAT_EQ (k->plainValue(), 0.0f) << path.size();
        expectOneCleanGesture (k->log, "alt with " + std::to_string (path.size()) + " drag events");
    }
}

TEST_F (CoordinatedSliderTest, FlushingEndsAnOpenDragExactlyOnce)
{
    auto k = showDrive();
    k->setPlainValue (0.0f);
    auto& slider = k->knob->slider;

    k->shown->press (k->onSlider());
    k->shown->drag (k->onSlider (0, -24));
    ASSERT_EQ (k->log.count (HostLog::begin), 1);
    ASSERT_EQ (k->log.count (HostLog::end), 0);

    // The second call must not send another end.
    slider.flushPendingMouseUp();
    slider.flushPendingMouseUp();
    EXPECT_EQ (k->log.count (HostLog::end), 1);

    // The rest of the real drag and its release belong to nothing.
    const auto valueAtFlush = k->plainValue();
    const auto valuesAtFlush = k->log.count (HostLog::value);
    k->shown->drag (k->onSlider (0, -80));
    k->shown->release (k->onSlider (0, -80));
    EXPECT_FLOAT_EQ (k->plainValue(), valueAtFlush);
    EXPECT_EQ (k->log.count (HostLog::value), valuesAtFlush);
    EXPECT_EQ (k->log.count (HostLog::end), 1);

    // After a completed drag there is nothing to flush.
    dragAlong (*k, { { 0, -30 } });
    slider.flushPendingMouseUp();
    EXPECT_EQ (k->log.count (HostLog::begin), 2);
    EXPECT_EQ (k->log.count (HostLog::end), 2);
    EXPECT_TRUE (k->log.gesturesBalanced());
    EXPECT_EQ (k->log.valuesOutsideGestures(), 0);
}

TEST_F (CoordinatedSliderTest, OtherButtonsDoNothingAtAll)
{
    for (const auto button : { right, middle })
    {
        auto k = showDrive();
        k->setPlainValue (0.4f);
        int starts = 0;
        // Counts interaction starts, so a right or middle press that started one would show up.
        k->knob->onInteractionStart = [&] { ++starts; };

        k->shown->press (k->onSlider(), button);
        k->shown->drag (k->onSlider (0, -50), button);
        k->shown->release (k->onSlider (0, -50));
        // The message loop runs briefly so that anything shown asynchronously, such as a popup
        // menu, would appear. dismissAllActiveMenus then returns false only if no menu is open.
        testing_support::runMessageLoopFor (30);

        EXPECT_FLOAT_EQ (k->plainValue(), 0.4f) << button;
        EXPECT_TRUE (k->log.events.empty()) << button;
        EXPECT_EQ (starts, 0) << button;
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << button;
    }
}

TEST_F (CoordinatedSliderTest, WheelIsIgnoredWhileAButtonIsHeld)
{
    auto k = showDrive();
    k->setPlainValue (0.5f);

    k->shown->press (k->onSlider());
    // A wheel event while the button is held is ignored and opens no wheel gesture.
    k->shown->wheel (k->onSlider(), 0.1f);
    k->shown->release (k->onSlider());
    EXPECT_FLOAT_EQ (k->plainValue(), 0.5f);
    EXPECT_FALSE (k->knob->slider.isWheelGestureOpen());

    k->shown->wheel (k->onSlider(), 0.1f);
    // The same wheel step with no button held moves the drive from 0.5 to 0.55.
    EXPECT_NEAR (k->plainValue(), 0.55f, 1.0e-4f);
    // The wheel gesture stays open until it is ended here, which closes the second gesture so the
    // log balances.
    k->knob->slider.endWheelGesture();

    EXPECT_EQ (k->log.count (HostLog::begin), 2); // the click, then the wheel burst
    EXPECT_EQ (k->log.valuesOutsideGestures(), 0);
    EXPECT_TRUE (k->log.gesturesBalanced());
}

TEST_F (CoordinatedSliderTest, DoubleClickReturnsToTheParameterDefaultAsAGestureOfItsOwn)
{
    // The knob is handed another default than the parameter's own 1.0: the parameter's wins.
    KnobInWindow k (processor, "mix", "MIX", 0.25, percentFeel (0.25), true, { 40, 200, 180, 38 });
    k.setPlainValue (1.6f);

    // Two press-and-release pairs in quick succession form a double click.
    k.shown->press (k.onSlider());
    k.shown->release (k.onSlider());
    k.shown->press (k.onSlider());
    k.shown->release (k.onSlider());

    EXPECT_FLOAT_EQ (k.plainValue(), 1.0f);
    EXPECT_EQ (k.log.valuesOutsideGestures(), 0);
    EXPECT_TRUE (k.log.gesturesBalanced());
}

TEST_F (CoordinatedSliderTest, TypingIntoTheReadoutDuringADragEndsTheDragFirst)
{
    auto k = showDrive();
    k->setPlainValue (0.0f);

    k->shown->press (k->onSlider());
    k->shown->drag (k->onSlider (0, -60));
    // 60 px of the 240 px range is 0.25.
    ASSERT_NEAR (k->plainValue(), 0.25f, 1.0e-3f);

    // Typing while the drag is still open must end the drag's gesture before the typed value is
    // sent.
    k->typeIntoReadout ("0.4");
    EXPECT_EQ (k->log.count (HostLog::end), 1);
    ASSERT_TRUE (k->knob->readout.isEditing());
    EXPECT_TRUE (k->knob->readout.commitText());

    // The remaining mouse drag and release must not override the committed value.
    k->shown->drag (k->onSlider (0, -100));
    k->shown->release (k->onSlider (0, -100));

    EXPECT_NEAR (k->plainValue(), 0.4f, 1.0e-4f);
    // Two begins: one for the drag and one for the typed value.
    EXPECT_EQ (k->log.count (HostLog::begin), 2);
    // Balanced without nesting: the drag's gesture ended before the typed value's began.
    EXPECT_TRUE (k->log.gesturesBalanced());
    EXPECT_EQ (k->log.valuesOutsideGestures(), 0);
}
