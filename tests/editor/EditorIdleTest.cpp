// An editor left alone after its intro, with no audio and nothing changing: its frames ask nothing of the window
// system.

#include "EditorTestSupport.h"
#include "SpectrumTestSupport.h"

using namespace editor_testing;

namespace
{
/** Shows the editor and waits until its intro and accent have ended and the display has gone idle. */
void showUntilIdle (EditorUnderTest& editor)
{
    // The pointer starts away from the window, so that nothing is hovered.
    juce::Desktop::setMousePosition ({ 0, 0 });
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
