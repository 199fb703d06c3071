// The editor's selectors under the user's mouse and keys, through the window's peer: those the editor disables (OS
// in Detector Only mode and under Low Latency, a switched-off band's DETECT and MODE) change nothing and send no
// gesture, while enabled ones still act.

#include "EditorTestSupport.h"

#include <functional>
#include <map>

using namespace editor_testing;

namespace
{
using Selector = ostryn4::glass::SegmentSelector;

Selector* osSelector (QuillfenAudioProcessorEditor& e) { return Access::harmOsSelector (e); }

Selector* detectSelector (QuillfenAudioProcessorEditor& e) { return Access::band (e, 0).detectSelector.get(); }

Selector* modeSelector (QuillfenAudioProcessorEditor& e) { return Access::band (e, 0).modeSelector.get(); }
} // namespace

TEST (EditorSelectors, DisabledSelectorsIgnoreClicksTheWheelAndKeys)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, float> values; // plain values on top of the defaults
        std::function<Selector*(QuillfenAudioProcessorEditor&)> selector;
        const char* parameterId;
        bool enabled;
    };

    const Case cases[] {
        { "OS in Detector Only mode", {}, osSelector, "harmOs", false },
        { "OS under Low Latency", { { "harmInMode", 1.0f }, { "lowLatency", 1.0f } }, osSelector, "harmOs", false },
        { "OS while audible", { { "harmInMode", 1.0f } }, osSelector, "harmOs", true },
        { "DETECT of a band switched off", { { "band1_on", 0.0f } }, detectSelector, "band1_detector", false },
        { "MODE of a band switched off", { { "band1_on", 0.0f } }, modeSelector, "band1_mode", false },
        { "MODE of a band that is on", {}, modeSelector, "band1_mode", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuillfenAudioProcessor processor;

        for (const auto& [id, value] : c.values)
        {
            auto* p = processor.apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        auto& parameter = *processor.apvts.getParameter (c.parameterId);
        const auto plain = [&] { return (int) parameter.convertFrom0to1 (parameter.getValue()); };
        const auto start = plain();

        EditorUnderTest editor (processor);
        editor.show();
        Access::finishIntro (*editor);
        auto* selector = c.selector (*editor);
        ASSERT_NE (selector, nullptr);
        ASSERT_EQ (selector->isEnabled(), c.enabled);

        HostLog log (parameter);
        auto& window = editor.window();
        const auto last = selector->getSegmentAt ({ selector->getWidth() - 1, selector->getHeight() - 1 });
        const auto far = start == 0 ? last : 0;
        const auto overFar = editor->getLocalPoint (selector, segmentCentre (*selector, far)).toFloat();

        // Each action aims at another item than the current one; only an enabled selector follows.
        const auto stepAway = [&] { return plain() == 0 ? 1 : -1; };

        window.click (overFar);
        auto expected = c.enabled ? far : start;
        EXPECT_EQ (plain(), expected);

        const auto wheelStep = stepAway();
        window.wheel (overFar, -0.2f * (float) wheelStep); // wheel down selects the next item
        expected += c.enabled ? wheelStep : 0;
        EXPECT_EQ (plain(), expected);

        const auto keyStep = stepAway();
        window.key (juce::KeyPress (keyStep > 0 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey));
        expected += c.enabled ? keyStep : 0;
        EXPECT_EQ (plain(), expected);

        // The click is a gesture of its own, the wheel and key steps one burst that an editor action ends.
        EXPECT_EQ (log.count (HostLog::begin), c.enabled ? 2 : 0);
        ASSERT_TRUE (Access::finishPendingEdits (*editor));
        EXPECT_TRUE (log.gesturesBalanced());
        EXPECT_EQ (selector->getSelectedIndex(), plain());
    }
}
