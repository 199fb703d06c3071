#include <benchmark/benchmark.h>

#include "editor/SpectrumTestSupport.h"
#include "support/EditorTestAccess.h"

#include <memory>

namespace
{
using Access = QuillfenEditorTestAccess;

// One frame of an editor left alone after its intro: no audio, nothing changing, the display idle. At 60 frames a
// second, each microsecond a frame takes is 0.006 % of one core.
void idleEditorFrame (benchmark::State& state)
{
    QuillfenAudioProcessor processor;
    std::unique_ptr<QuillfenAudioProcessorEditor> editor (
        dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()));

    // Frames only run in an editor on screen.
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    if (! editor->isShowing())
    {
        state.SkipWithError ("the editor could not be put on screen");
        return;
    }

    auto seconds = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    const auto frame = [&] { Access::onVBlank (*editor, seconds += 1.0 / 60.0); };

    // The intro and the accent run out, and the display's first picture is painted (without the message loop).
    for (int i = 0; i < 60; ++i)
        frame();

    auto& display = Access::display (*editor);
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    display.paint (g);

    for (int i = 0; i < 60; ++i)
        frame();

    if (Access::intro (*editor).state != ostryn4::glass::IntroAnimation::done ||
        SpectrumDisplayTestAccess::pacer (display).framesSinceChange <= RepaintPacer::activeRepaintFrames)
    {
        state.SkipWithError ("the editor did not come to rest");
        return;
    }

    for (auto _ : state)
        frame();
}

// One step of a drag on the corner grip, as a host's interface thread meets it: the editor takes the next size of a
// +200, +160 px drag in 20 steps and back, then paints itself whole at that size. No frame runs in between, so the
// glass waits for the size to settle, as during a drag. Steps come every few to 50 ms; each must cost well under a
// frame.
void gripResizeStep (benchmark::State& state)
{
    QuillfenAudioProcessor processor;
    std::unique_ptr<QuillfenAudioProcessorEditor> editor (
        dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()));
    Access::finishIntro (*editor);

    // In a host the editor is on screen while the grip drags it.
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    if (! editor->isShowing())
    {
        state.SkipWithError ("the editor could not be put on screen");
        return;
    }

    constexpr int steps = 20;
    int step = 0, direction = 1;
    juce::Image canvas (juce::Image::RGB, 1120 + 10 * steps, 800 + 8 * steps, true);

    for (auto _ : state)
    {
        if (step + direction < 0 || step + direction > steps)
            direction = -direction;

        step += direction;
        editor->setSize (1120 + 10 * step, 800 + 8 * step);

        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    }
}
} // namespace

BENCHMARK (idleEditorFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (gripResizeStep)->Unit (benchmark::kMillisecond);
