// An open gesture (a burst of crossover steps on the display, a knob drag) ends before whatever the editor does next
// that could clash with it; actions that cannot clash leave it open.

#include "EditorTestSupport.h"

#include <functional>
#include <vector>

using namespace editor_testing;

namespace
{
/** The host's view of several parameters in one sequence. */
class SequenceLog : public juce::AudioProcessorParameter::Listener
{
public:
    // One entry for each listener callback; when gesture is false the entry is a value change and
    // starting is unused.
    struct Event
    {
        int parameterIndex;
        bool gesture;
        bool starting;
    };

    // Registers with each watched parameter; the destructor unregisters, so the log must be
    // destroyed before the parameters it watches.
    explicit SequenceLog (std::vector<juce::AudioProcessorParameter*> watched)
        : parameters (std::move (watched))
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    ~SequenceLog() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { events.push_back ({ index, false, false }); }
    void parameterGestureChanged (int index, bool starting) override { events.push_back ({ index, true, starting }); }

    /** Position of the n-th gesture start or end of a parameter in the sequence, or -1. */
    int find (const juce::AudioProcessorParameter& p, bool starting, int n = 0) const
    {
        // The n-- runs only when every other test passes, so n counts matching events only; with n
        // = 1 the second matching event's position is returned.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].gesture && events[i].parameterIndex == p.getParameterIndex() &&
                events[i].starting == starting && n-- == 0)
                return (int) i;

        return -1;
    }

    std::vector<Event> events;

private:
    std::vector<juce::AudioProcessorParameter*> parameters;
};
} // namespace

TEST (EditorPendingEdits, ACrossoverBurstEndsBeforeAnythingElse)
{
    enum class Next
    {
        thresholdKnob,
        resize,
        deleteEditor,
        hideEditor
    };

    // Each case builds a fresh processor and editor, so no gesture carries over from the previous
    // case.
    for (const auto next : { Next::thresholdKnob, Next::resize, Next::deleteEditor, Next::hideEditor })
    {
        SCOPED_TRACE ((int) next);
        QuillfenAudioProcessor processor;
        auto& crossover = *processor.apvts.getParameter ("xover1");
        auto& threshold = *processor.apvts.getParameter ("band1_thresh");
        // One log for both parameters keeps their events in one sequence, so their order can be
        // compared.
        SequenceLog log ({ &crossover, &threshold });

        EditorUnderTest editor (processor);
        editor.show();
        auto& display = Access::display (*editor);
        auto& knob = *Access::band (*editor, 0).thresholdKnob;
        const auto knobCentre = editor.centreOf (knob.slider);
        const auto crossoverBefore = crossover.getValue();

        // An arrow key on the display steps the selected crossover and leaves the burst's gesture open.
        display.grabKeyboardFocus();
        ASSERT_TRUE (display.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        ASSERT_GE (log.find (crossover, true), 0);
        ASSERT_EQ (log.find (crossover, false), -1);
        EXPECT_NE (crossover.getValue(), crossoverBefore);

        switch (next)
        {
            case Next::thresholdKnob:
                editor.window().press (knobCentre);
                editor.window().drag (knobCentre.translated (0.0f, -10.0f));
                editor.window().release (knobCentre.translated (0.0f, -10.0f));
                ASSERT_GE (log.find (threshold, true), 0);
                // The burst's end has to come before the knob drag's start.
                EXPECT_LT (log.find (crossover, false), log.find (threshold, true));
                break;

            case Next::resize:
                editor->setSize (1000, 700);
                break;

            case Next::deleteEditor:
                editor.close();
                break;

            case Next::hideEditor:
                editor->setVisible (false);
                break;
        }

        // Whatever came next, the burst has ended, and no second crossover gesture was opened.
        EXPECT_GE (log.find (crossover, false), 0);
        EXPECT_EQ (log.find (crossover, true, 1), -1);
    }
}

TEST (EditorPendingEdits, ActionsThatCouldClashEndAKnobDragFirstAndTheOthersLeaveItAlone)
{
    using Act = std::function<void (QuillfenAudioProcessorEditor&)>;
    // Clicks a header button, then runs the message loop for 30 ms so work the click posts gets
    // handled.
    const auto click = [] (int button) -> Act
    {
        return [button] (QuillfenAudioProcessorEditor& e)
        {
            Access::headerButtons (e)[(size_t) button]->triggerClick();
            testing_support::runMessageLoopFor (30);
            };
    };
    const auto key = [] (juce::KeyPress k) -> Act
    { return [k] (QuillfenAudioProcessorEditor& e) { e.keyPressed (k); }; };

    // UNDO and REDO are enabled only with a history to step through, and only once a frame has seen it.
    const auto untilEnabled = [] (QuillfenAudioProcessorEditor& e, int button)
    {
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return Access::headerButtons (e)[(size_t) button]->isEnabled(); }));
    };
    // The M key mutes the shown band, which leaves one step in the undo history; this then waits
    // for header button 3 to be enabled.
    const Act withHistory = [untilEnabled] (QuillfenAudioProcessorEditor& e)
    {
        e.keyPressed (juce::KeyPress ('m', 0, 'm'));
        untilEnabled (e, 3);
    };
    // Makes an undo step and then undoes it, so there is history to redo; this then waits for
    // header button 4 to be enabled.
    const Act withUndone = [withHistory, untilEnabled] (QuillfenAudioProcessorEditor& e)
    {
        withHistory (e);
        e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
        untilEnabled (e, 4);
    };

    struct Case
    {
        const char* name;
        Act act;
        bool endsTheDrag;
        // prepare runs before the drag starts, so its own edits come before the drag's gesture.
        Act prepare = {};
    };
    const Case cases[] {
        { "A, the slot already shown", click (0), true },
        { "B", click (1), true },
        { "COPY", click (2), true },
        { "UNDO", click (3), true, withHistory },
        // The drag's own edit clears the redo history, and the next frame disables REDO, so a click could find it
        // disabled; its action is what must end the drag first.
        { "REDO", [] (QuillfenAudioProcessorEditor& e) { Access::headerButtons (e)[4]->onClick(); }, true, withUndone },
        { "LINK ALL", click (5), true },
        { "factory program",
          [] (QuillfenAudioProcessorEditor& e) { Access::presetBox (e).setSelectedId (3, juce::sendNotificationSync); },
          true },
        { "user preset command",
          [] (QuillfenAudioProcessorEditor& e) { EXPECT_TRUE (Access::presetBox (e).beforePresetAction()); }, true },
        { "low latency",
          [] (QuillfenAudioProcessorEditor& e)
          {
        // The options menu's first item is the low latency switch; its action is invoked directly.
        const auto menu = Access::buildOptionsMenu (e);
        juce::PopupMenu::MenuItemIterator it (menu);
        ASSERT_TRUE (it.next());
        it.getItem().action();
         },
          true },
        { "A key", key (juce::KeyPress ('a', 0, 'a')), true },
        { "undo key", key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)), true },
        { "S key", key (juce::KeyPress ('s', 0, 's')), false },
        { "M key", key (juce::KeyPress ('m', 0, 'm')), false },
        { "digit of the band shown", key (juce::KeyPress ('1', 0, '1')), false },
        { "display selects the band shown",
          [] (QuillfenAudioProcessorEditor& e) { Access::display (e).onBandSelected (0); }, false },
        { "display drags another band's threshold",
          [] (QuillfenAudioProcessorEditor& e) { Access::display (e).onThresholdDragStart (1); }, false },
        { "display drags this band's threshold",
          [] (QuillfenAudioProcessorEditor& e) { Access::display (e).onThresholdDragStart (0); }, true },
        };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuillfenAudioProcessor processor;
        auto& threshold = *processor.apvts.getParameter ("band1_thresh");
        HostLog log (threshold);

        EditorUnderTest editor (processor);
        editor.show();

        if (c.prepare)
            c.prepare (*editor);

        auto& slider = Access::band (*editor, 0).thresholdKnob->slider;
        const auto start = editor.centreOf (slider);
        // Pressing and dragging 20 px up on band 0's threshold knob opens exactly one gesture.
        editor.window().press (start);
        editor.window().drag (start.translated (0.0f, -20.0f));
        ASSERT_EQ (log.count (HostLog::begin), 1);
        // The number of events so far, so the first event after the action can be found at this
        // index.
        const auto dragEvents = log.events.size();

        c.act (*editor);

        if (c.endsTheDrag)
        {
            // The gesture ended before the action changed anything the host could see.
            ASSERT_GT (log.events.size(), dragEvents);
            // The first event after the action is the gesture's end, so no value change came
            // before it.
            EXPECT_EQ (log.events[dragEvents].kind, HostLog::end);
        }
        else
        {
            // Actions that cannot clash must leave the drag's gesture open.
            EXPECT_EQ (log.count (HostLog::end), 0);
        }

        // Releasing closes whatever is still open; every begin must then have a matching end.
        editor.window().release (start.translated (0.0f, -20.0f));
        EXPECT_TRUE (log.gesturesBalanced());
    }
}
