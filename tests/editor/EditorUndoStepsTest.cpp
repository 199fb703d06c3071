// Each of the editor's own edits is one step of the undo history, whenever the parameter tree happens to write its
// values into the history: the message loop runs between the actions, as it does for a user, for a short while
// (the tree's timer has usually not flushed yet) and for a long one (it has).

#include "EditorTestSupport.h"

#include "plugin/Parameters.h"

#include <functional>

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
