// An editor left alone after its intro, with no audio and nothing changing: it repaints only its display, once every
// 120 frames, even with the pointer resting over it, and its frames ask nothing of the window system.

#include "EditorTestSupport.h"
#include "SpectrumTestSupport.h"

using namespace editor_testing;

namespace
{
/** Lies over the whole window and notes the area of every paint the window makes. */
struct PaintRecorder : juce::Component
{
    PaintRecorder() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override { areas.push_back (g.getClipBounds()); }

    std::vector<juce::Rectangle<int>> areas;
};

/** Shows the editor and waits until its intro and accent have ended and the display has gone idle. */
void showUntilIdle (EditorUnderTest& editor)
{
    // The window fixture starts with the pointer away from the window, so that nothing is hovered.
    editor.show();
    auto& pacer = SpectrumDisplayTestAccess::pacer (Access::display (*editor));

    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
        return Access::intro (*editor).state == ostryn4::glass::IntroAnimation::done &&
               pacer.framesSinceChange > RepaintPacer::activeRepaintFrames;
    }));
}
} // namespace

TEST (EditorIdle, RepaintsOnlyTheDisplayOnceEveryHundredTwentyFramesWhileThePointerRestsOverIt)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    showUntilIdle (editor);
    auto& display = Access::display (*editor);
    auto& window = editor.window();

    // No tip may open over the display while the pointer rests there.
    Access::uiOptions (*editor).setTooltipsEnabled (false);

    PaintRecorder recorder;
    window.getWindow().addAndMakeVisible (recorder);
    recorder.setBounds (window.getWindow().getLocalBounds());
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! recorder.areas.empty(); }));

    // The pointer comes to rest over band 3's part of the plot: the display shows the hover once.
    const auto overBand = editor.centreOf (display).translated (0.0f, -60.0f);
    juce::Desktop::setMousePosition (window.getWindow().localPointToGlobal (overBand).roundToInt());
    testing_support::runMessageLoopFor (40);
    window.mouse (overBand, {});
    ASSERT_TRUE (display.getTooltip().startsWith ("BAND")) << display.getTooltip();

    // A slow machine may still hold the window's own move or resize from its showing, which repaints all of it.
    testing_support::waitForWindowSystem();
    recorder.areas.clear();

    // The editor takes at most one frame from each vertical blank.
    int verticalBlanks = 0;
    juce::VBlankAttachment counter (&window.getWindow(), [&] { ++verticalBlanks; });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return verticalBlanks >= 240; }, 15000));

    const auto displayArea = window.getWindow().getLocalArea (&display, display.getLocalBounds());
    for (const auto& area : recorder.areas)
        EXPECT_TRUE (displayArea.contains (area)) << "painted " << area.toString();

    // The hover's own repaint, one every 120 frames, and one more for where the count began in that cycle.
    const auto allowed = 1 + verticalBlanks / RepaintPacer::idleRepaintInterval + 1;
    EXPECT_LE ((int) recorder.areas.size(), allowed) << verticalBlanks << " vertical blanks";

    window.getWindow().removeChildComponent (&recorder);
}

TEST (EditorIdle, FramesAskNothingOfTheWindowSystem)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    showUntilIdle (editor);
    auto& e = *editor;

    // Two seconds of frames from both clocks, with the time stamps of a 60 Hz display, run without a pause.
    const auto requestsBefore = testing_support::windowSystemRequestsSent();
    const auto start = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    for (int frame = 1; frame <= 120; ++frame)
    {
        Access::onVBlank (e, start + frame / 60.0);
        Access::frameWatchdog (e).timerCallback();
    }

    // Whether the window is minimised may be asked once, when the last answer has grown old.
    EXPECT_LE (testing_support::windowSystemRequestsSent() - requestsBefore, 1u);
    EXPECT_TRUE (e.isShowing());
}
