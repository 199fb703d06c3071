// Opening and closing the editor in a real window, also while something is in progress: no change gesture stays
// open on the processor, no dialog outlives the editor, nothing crashes or leaks (the sanitizer build runs these).

#include "EditorTestSupport.h"

#include "support/ProcessorAudioRunner.h"

using namespace editor_testing;
using testing_support::ProcessorAudioRunner;

// Three open, run and close rounds on one processor while the audio runner keeps processing
// blocks; no one touches band1_thresh, so its host log must stay empty.
TEST (EditorLifecycle, OpenRunFramesAndCloseThreeTimes)
{
    QuillfenAudioProcessor processor;
    ProcessorAudioRunner audio (processor);
    HostLog log (*processor.apvts.getParameter ("band1_thresh"));

    for (int round = 0; round < 3; ++round)
    {
        EditorUnderTest editor (processor);
        editor.show();
        // 400 ms of message loop lets the editor paint and run timer-driven frames before the
        // visibility check; the round number goes into any failure message.
        testing_support::runMessageLoopFor (400);
        EXPECT_TRUE (editor->isShowing()) << round;
        editor.close();
        // A short loop after closing lets work the deleted editor queued run before the next round
        // builds a new one.
        testing_support::runMessageLoopFor (50);
    }

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (log.events.empty());
}

TEST (EditorLifecycle, LeavingInTheMiddleOfAKnobDragEndsItsGesture)
{
    // Three ways to leave the editor while the mouse button is still down on band 1's threshold
    // knob.
    enum class Leave
    {
        deleteEditor,
        hideEditor,
        showAnotherBand
    };

    for (const auto leave : { Leave::deleteEditor, Leave::hideEditor, Leave::showAnotherBand })
    {
        // Cast to int so a failure names the way being tested: 0 delete, 1 hide, 2 another band.
        SCOPED_TRACE ((int) leave);
        QuillfenAudioProcessor processor;
        auto& parameter = *processor.apvts.getParameter ("band1_thresh");
        HostLog log (parameter);

        EditorUnderTest editor (processor);
        editor.show();
        auto& slider = Access::band (*editor, 0).thresholdKnob->slider;
        const auto start = editor.centreOf (slider);

        // A press and drags 20 and 40 pixels up start one gesture with value changes but no end;
        // the asserts confirm that state before leaving.
        editor.window().press (start);
        editor.window().drag (start.translated (0.0f, -20.0f));
        editor.window().drag (start.translated (0.0f, -40.0f));
        ASSERT_EQ (log.count (HostLog::begin), 1);
        ASSERT_EQ (log.count (HostLog::end), 0);
        ASSERT_GT (log.count (HostLog::value), 0);

        switch (leave)
        {
            case Leave::deleteEditor:
                editor.close();
                break;
            case Leave::hideEditor:
                editor->setVisible (false);
                break;
            case Leave::showAnotherBand:
                Access::selectBand (*editor, 2);
                break;
        }

        // Leaving must have ended the gesture itself, with every value change inside a begin/end
        // pair.
        EXPECT_TRUE (log.gesturesBalanced());
        EXPECT_EQ (log.valuesOutsideGestures(), 0);

        // The real mouse-up that follows changes nothing more.
        const auto valueAfter = parameter.getValue();
        // The release lands 60 pixels up, past the drag, so a drag still running would move the
        // value.
        editor.window().release (start.translated (0.0f, -60.0f));

        testing_support::runMessageLoopFor (20);
        // Still one begin: the late release must not start a second gesture.
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_FLOAT_EQ (parameter.getValue(), valueAfter);
    }
}

TEST (EditorLifecycle, DeletingTheEditorClosesAnOpenPresetDialog)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();

    bool saved = false;
    auto& manager = Access::presetManager (*editor);
    manager.showNameDialog ("Save preset", "Name of the new preset:", "Mine", "Save",
                            [&saved] (const juce::String&) { saved = true; });
    ASSERT_EQ (manager.openDialogs.size(), 1u);
    // The SafePointer becomes null once the dialog is deleted, which the wait after close polls
    // for.
    const juce::Component::SafePointer<juce::Component> dialog (manager.openDialogs.front());
    ASSERT_NE (dialog, nullptr);
    testing_support::runMessageLoopFor (50);
    EXPECT_TRUE (dialog->isShowing());

    editor.close();
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&dialog] { return dialog == nullptr; }, 2000));
    // Dismissing the dialog by deleting the editor must not run the save callback.
    EXPECT_FALSE (saved);
}

TEST (EditorLifecycle, DeletingTheEditorClosesItsOptionsMenu)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    // Index 6 of the header buttons is used as the options button.
    auto* optionsButton = Access::headerButtons (*editor)[6];

    editor.window().click (editor.centreOf (*optionsButton));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000));
    const juce::Component::SafePointer<juce::Component> menu (juce::Component::getCurrentlyModalComponent());

    editor.close();
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&menu] { return menu == nullptr; }, 2000));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // Deleting the editor must not choose a menu item, so lowLatency stays at 0.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("lowLatency")->load(), 0.0f);
}
