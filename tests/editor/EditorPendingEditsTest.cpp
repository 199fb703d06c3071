// A burst of crossover steps on the display is still an open host gesture; whatever the editor does next that
// could clash with it ends that gesture first.

#include "EditorTestSupport.h"

#include <vector>

using namespace editor_testing;

namespace
{
/** The host's view of several parameters in one sequence. */
class SequenceLog : public juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        int parameterIndex;
        bool gesture;
        bool starting;
    };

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
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].gesture && events[i].parameterIndex == p.getParameterIndex() && events[i].starting == starting
                && n-- == 0)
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
    enum class Next { thresholdKnob, resize, deleteEditor, hideEditor };

    for (const auto next : { Next::thresholdKnob, Next::resize, Next::deleteEditor, Next::hideEditor })
    {
        SCOPED_TRACE ((int) next);
        QuillfenAudioProcessor processor;
        auto& crossover = *processor.apvts.getParameter ("xover1");
        auto& threshold = *processor.apvts.getParameter ("band1_thresh");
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

        EXPECT_GE (log.find (crossover, false), 0);
        EXPECT_EQ (log.find (crossover, true, 1), -1);
    }
}
