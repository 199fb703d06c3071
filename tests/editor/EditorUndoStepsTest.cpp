// Each of the editor's own edits is one step of the undo history, whenever the parameter tree happens to write its
// values into the history: the message loop runs between the actions, as it does for a user, for a short while
// (the tree's timer has usually not flushed yet) and for a long one (it has).

#include "EditorTestSupport.h"

#include "plugin/Parameters.h"

#include <functional>
#include <map>

using namespace editor_testing;

namespace
{
struct Action
{
    const char* name;
    const char* changedId; // null for an action that changes no parameter
    std::function<void (EditorUnderTest&)> run;
};

void pressKey (EditorUnderTest& editor, juce::KeyPress key)
{
    editor->grabKeyboardFocus();
    editor.window().key (key);
}

const Action soloKey { "S", "band1_solo", [] (EditorUnderTest& e) { pressKey (e, juce::KeyPress ('s', 0, 's')); } };
const Action muteKey { "M", "band1_mute", [] (EditorUnderTest& e) { pressKey (e, juce::KeyPress ('m', 0, 'm')); } };
const Action bypassKey { "B", "band1_on", [] (EditorUnderTest& e) { pressKey (e, juce::KeyPress ('b', 0, 'b')); } };
const Action copyButton { "COPY", nullptr,
                          [] (EditorUnderTest& e) { e.window().click (e.centreOf (*Access::headerButtons (*e)[2])); } };
const Action lowLatencyItem { "low latency", "lowLatency",
                              [] (EditorUnderTest& e)
                              {
    // The menu's first item, chosen as the menu would choose it.
    const auto menu = Access::buildOptionsMenu (*e);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    it.getItem().action();
                             } };

float plain (QuillfenAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
} // namespace

TEST (EditorUndoSteps, EveryNamedEditIsOneStepWhateverTheFlushTiming)
{
    // The tree flushes at least every 500 ms; pauses longer than that are slow, so only some cases take them.
    struct Case
    {
        std::vector<const Action*> actions;
        bool withLongPauses;
    };
    const Case cases[] {
        { { &soloKey, &muteKey, &bypassKey }, true },
        { { &soloKey, &soloKey, &soloKey }, false },
        { { &lowLatencyItem, &soloKey, &lowLatencyItem }, true },
        { { &muteKey, &copyButton, &soloKey, &copyButton }, false },
    };

    for (const auto pauseMs : { 0, 15, 520 })
    {
        for (const auto& c : cases)
        {
            if (pauseMs > 500 && ! c.withLongPauses)
                continue;

            juce::String trace ("pause " + juce::String (pauseMs) + " ms:");

            for (const auto* a : c.actions)
                trace << " " << a->name;

            SCOPED_TRACE (trace);
            QuillfenAudioProcessor processor;
            EditorUnderTest editor (processor);
            editor.show();

            // The values after each action that changed one, to walk back through.
            std::vector<std::pair<const char*, float>> changes;

            for (const auto* a : c.actions)
            {
                const auto before = a->changedId != nullptr ? plain (processor, a->changedId) : 0.0f;
                a->run (editor);

                if (a->changedId != nullptr)
                {
                    EXPECT_NE (plain (processor, a->changedId), before) << a->name;
                    changes.emplace_back (a->changedId, before);
                }

                testing_support::runMessageLoopFor (pauseMs);
            }

            testing_support::runMessageLoopFor (pauseMs);

            // Each undo takes back exactly the last change that remains, and nothing else.
            for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            {
                ASSERT_TRUE (processor.undoManager.canUndo());
                const auto others = processor.apvts.copyState();
                ASSERT_TRUE (processor.undoManager.undo());
                EXPECT_FLOAT_EQ (plain (processor, it->first), it->second) << it->first;

                for (const auto* id : { "band1_solo", "band1_mute", "band1_on", "lowLatency" })
                {
                    if (juce::String (id) != it->first)
                    {
                        EXPECT_FLOAT_EQ (plain (processor, id),
                                         (float) others.getChildWithProperty ("id", id).getProperty ("value"))
                            << id << " moved with " << it->first;
                    }
                }

                testing_support::runMessageLoopFor (pauseMs);
            }

            EXPECT_FALSE (processor.undoManager.canUndo());
        }
    }
}

TEST (EditorUndoSteps, LowLatencyStepIsNamedAndTheBandKeysAreNot)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();

    lowLatencyItem.run (editor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Low latency");
    soloKey.run (editor);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "");

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Low latency");
}

TEST (EditorUndoSteps, SlotSwitchesLeaveNoHistoryBehind)
{
    // An edit still waiting for the tree's flush, then A or B: the history is cleared and stays clear.
    for (const auto pauseMs : { 0, 700 })
    {
        SCOPED_TRACE (pauseMs);
        QuillfenAudioProcessor processor;
        EditorUnderTest editor (processor);
        editor.show();

        soloKey.run (editor);
        testing_support::runMessageLoopFor (pauseMs);
        pressKey (editor, juce::KeyPress ('a', 0, 'a'));
        ASSERT_TRUE (processor.isUsingB());
        EXPECT_FLOAT_EQ (plain (processor, "band1_solo"), 0.0f);

        testing_support::runMessageLoopFor (700);
        EXPECT_FALSE (processor.undoManager.canUndo());
        EXPECT_FALSE (Access::headerButtons (*editor)[3]->isEnabled()) << "UNDO";

        // Back in A, the solo made there is still set.
        editor.window().click (editor.centreOf (*Access::headerButtons (*editor)[0]));
        EXPECT_FALSE (processor.isUsingB());
        EXPECT_FLOAT_EQ (plain (processor, "band1_solo"), 1.0f);
        testing_support::runMessageLoopFor (100);
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

namespace
{
using Selector = ostryn4::glass::SegmentSelector;

Selector* bandMode (QuillfenAudioProcessorEditor& e) { return Access::band (e, 0).modeSelector.get(); }

Selector* bandDetect (QuillfenAudioProcessorEditor& e) { return Access::band (e, 0).detectSelector.get(); }

/** The processor with the given plain values set and an empty history, as a freshly loaded session has. */
QuillfenAudioProcessor& withValues (QuillfenAudioProcessor& processor, const std::map<juce::String, float>& values)
{
    for (const auto& [id, value] : values)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();
    return processor;
}

/** The editor shown on such a processor, with the user's actions on it. */
struct SelectorSession
{
    explicit SelectorSession (const std::map<juce::String, float>& values)
        : editor (withValues (processor, values))
    {
        editor.show();
        Access::finishIntro (*editor);
    }

    float value (const char* id) { return plain (processor, id); }

    void click (Selector& selector, int index)
    {
        editor.window().click (editor->getLocalPoint (&selector, segmentCentre (selector, index)).toFloat());
    }

    /** RATIO of band 1 typed into its readout and committed, as a user types it. */
    void typeRatio (const juce::String& text)
    {
        editor.window().click (editor.centreOf (Access::band (*editor, 0).ratioKnob->readout));

        for (auto c : text)
            editor.window().key (juce::KeyPress (c, 0, c));

        // The text field hands its Return on through the message loop.
        auto& readout = Access::band (*editor, 0).ratioKnob->readout;
        editor.window().key (juce::KeyPress (juce::KeyPress::returnKey));
        testing_support::runMessageLoopUntil ([&readout] { return ! readout.isEditing(); });
    }

    /** UNDO (3) or REDO (4) in the header, once a frame has shown whether it can be pressed. */
    void pressHeaderButton (int index)
    {
        Access::onFrame (*editor, 16.0f);
        editor.window().click (editor.centreOf (*Access::headerButtons (*editor)[(size_t) index]));
    }

    QuillfenAudioProcessor processor;
    EditorUnderTest editor;
};
} // namespace

TEST (EditorUndoSteps, EverySelectorClickIsAStepOfItsOwn)
{
    struct Case
    {
        const char* name;
        std::function<Selector*(QuillfenAudioProcessorEditor&)> selector;
        const char* id;
        int to;                               // the item clicked, away from the current one
        std::map<juce::String, float> values; // plain values on top of the defaults
        bool withLongPauses;
    };

    const Case cases[] {
        { "MODE UP", bandMode, "band1_mode", 1, {}, true },
        { "DETECT RMS", bandDetect, "band1_detector", 0, {}, false },
        { "harmonics MODE AUDIBLE", Access::harmInModeSelector, "harmInMode", 1, {}, false },
        { "OS 4X", Access::harmOsSelector, "harmOs", 2, { { "harmInMode", 1.0f } }, false },
    };

    for (const auto pauseMs : { 0, 15, 520 })
    {
        for (const auto& c : cases)
        {
            if (pauseMs > 500 && ! c.withLongPauses)
                continue;

            SCOPED_TRACE ("pause " + juce::String (pauseMs) + " ms: RATIO 8, " + c.name);
            SelectorSession s (c.values);
            auto* selector = c.selector (*s.editor);
            ASSERT_NE (selector, nullptr);
            ASSERT_TRUE (selector->isEnabled());
            const auto ratio = s.value ("band1_ratio");
            const auto from = s.value (c.id), to = (float) c.to;
            ASSERT_NE (ratio, 8.0f);
            ASSERT_NE (from, to);

            // Each step: what the user does, then the ratio and the selector's value that must follow.
            const struct
            {
                const char* action;
                std::function<void()> run;
                float ratio, choice;
            } steps[] {
                { "RATIO 8", [&] { s.typeRatio ("8"); }, 8.0f, from },
                { "selector", [&] { s.click (*selector, c.to); }, 8.0f, to },
                { "UNDO", [&] { s.pressHeaderButton (3); }, 8.0f, from },
                { "UNDO", [&] { s.pressHeaderButton (3); }, ratio, from },
                { "REDO", [&] { s.pressHeaderButton (4); }, 8.0f, from },
                { "REDO", [&] { s.pressHeaderButton (4); }, 8.0f, to },
            };

            for (const auto& step : steps)
            {
                step.run();
                EXPECT_FLOAT_EQ (s.value ("band1_ratio"), step.ratio) << "after " << step.action;
                EXPECT_FLOAT_EQ (s.value (c.id), step.choice) << "after " << step.action;
                testing_support::runMessageLoopFor (pauseMs);
            }
        }
    }
}

TEST (EditorUndoSteps, AWheelBurstOnASelectorIsOneAdjustValueStep)
{
    for (const auto pauseMs : { 0, 520 })
    {
        SCOPED_TRACE ("pause " + juce::String (pauseMs) + " ms");
        SelectorSession s ({ { "harmInMode", 1.0f } });
        auto* os = Access::harmOsSelector (*s.editor);
        ASSERT_NE (os, nullptr);
        ASSERT_TRUE (os->isEnabled());

        s.click (*os, 2);
        EXPECT_EQ (s.processor.undoManager.getUndoDescription(), "");
        testing_support::runMessageLoopFor (pauseMs);

        // Three notches, up, up and down: 4X, 2X, OFF, 2X; the host hears the burst as one gesture.
        HostLog log (*s.processor.apvts.getParameter ("harmOs"));
        const auto over = s.editor->getLocalPoint (os, segmentCentre (*os, 1)).toFloat();

        for (const auto delta : { 0.2f, 0.2f, -0.2f })
            s.editor.window().wheel (over, delta);

        EXPECT_FLOAT_EQ (s.value ("harmOs"), 1.0f);
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_EQ (log.count (HostLog::value), 3);
        testing_support::runMessageLoopFor (pauseMs);

        s.processor.apvts.copyState();
        EXPECT_EQ (s.processor.undoManager.getUndoDescription(), "Adjust value");

        const struct
        {
            int button;
            float os;
        } steps[] { { 3, 2.0f }, { 3, 0.0f }, { 4, 2.0f }, { 4, 1.0f } };

        for (const auto& step : steps)
        {
            s.pressHeaderButton (step.button);
            EXPECT_FLOAT_EQ (s.value ("harmOs"), step.os) << (step.button == 3 ? "UNDO" : "REDO");
            testing_support::runMessageLoopFor (pauseMs);
        }

        EXPECT_FALSE (s.processor.undoManager.canRedo());

        // UNDO ended the burst first, if its quiet time had not.
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_TRUE (log.gesturesBalanced());
    }
}
