// The editor's keys, pressed through the window's peer as a user presses them: band selection, the band flags,
// the slot toggle, undo and redo, the shortcut sheet, and keys that are not ours (a value box being typed in, the
// sheet in front).

#include "EditorTestSupport.h"

#include <functional>
#include <map>
#include <vector>

using namespace editor_testing;

namespace
{
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;

juce::KeyPress letter (char c, int mods = 0)
{
    // The text character a keyboard gives without modifiers; with Ctrl it may be a control code or none.
    return juce::KeyPress (c, juce::ModifierKeys (mods), (mods & ctrl) != 0 ? 0 : (juce::juce_wchar) c);
}

/** A processor with its editor shown and holding the keyboard focus, and the host's view of some parameters. */
struct KeysSession
{
    explicit KeysSession (std::vector<juce::String> watchedIds = {})
    {
        editor.show();
        editor->grabKeyboardFocus();

        for (const auto& id : watchedIds)
            logs.emplace (id, std::make_unique<HostLog> (*processor.apvts.getParameter (id)));
    }

    bool key (const juce::KeyPress& k) { return editor.window().key (k); }
    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
    HostLog& log (const juce::String& id) { return *logs.at (id); }

    QuillfenAudioProcessor processor;
    EditorUnderTest editor { processor };
    std::map<juce::String, std::unique_ptr<HostLog>> logs;
};
} // namespace

TEST (EditorKeys, DigitsShowTheirBand)
{
    KeysSession s;

    struct Case
    {
        juce::KeyPress key;
        bool used;
        int bandAfter;
    };
    const Case cases[] {
        { letter ('3'), true, 2 },
        { letter ('6'), true, 5 },
        { letter ('1'), true, 0 },
        { letter ('7'), false, 0 },
        { letter ('0'), false, 0 },
        { juce::KeyPress ('4', juce::ModifierKeys (ctrl), '4'), false, 0 },
        { juce::KeyPress ('4', juce::ModifierKeys (shift), '4'), false, 0 },
        { juce::KeyPress ('4', juce::ModifierKeys (juce::ModifierKeys::altModifier), '4'), false, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (s.key (c.key), c.used) << c.key.getTextDescription();
        EXPECT_EQ (Access::selectedBand (*s.editor), c.bandAfter) << c.key.getTextDescription();
    }

    // A held mouse button is no modifier here (the peer strips it, so ask the editor directly).
    EXPECT_TRUE (
        s.editor->keyPressed (juce::KeyPress ('5', juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), '5')));
    EXPECT_EQ (Access::selectedBand (*s.editor), 4);

    for (int b = 0; b < 6; ++b)
        for (auto* c : Access::band (*s.editor, b).getComponents())
            EXPECT_EQ (c->isVisible(), b == 4) << "band " << b + 1;
}

TEST (EditorKeys, BandFlagsToggleOnTheShownBandAsOneGestureEach)
{
    KeysSession s ({ "band3_solo", "band3_mute", "band3_on", "band1_solo" });
    ASSERT_TRUE (s.key (letter ('3')));

    struct Case
    {
        juce::KeyPress key;
        const char* id;
        float before, after;
    };
    const Case cases[] {
        { letter ('s'), "band3_solo", 0.0f, 1.0f },
        { letter ('S'), "band3_solo", 1.0f, 0.0f }, // the key code may arrive in either case
        { letter ('m'), "band3_mute", 0.0f, 1.0f },
        { letter ('b'), "band3_on", 1.0f, 0.0f },
        { letter ('b'), "band3_on", 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + " " + c.id);
        auto& log = s.log (c.id);
        log.clear();
        ASSERT_FLOAT_EQ (s.plain (c.id), c.before);

        EXPECT_TRUE (s.key (c.key));
        EXPECT_FLOAT_EQ (s.plain (c.id), c.after);
        EXPECT_EQ (log.count (HostLog::begin), 1);
        EXPECT_EQ (log.count (HostLog::value), 1);
        EXPECT_EQ (log.count (HostLog::end), 1);
        EXPECT_TRUE (log.gesturesBalanced());
        testing_support::runMessageLoopFor (10);
    }

    // Exact modifiers: Shift+S, Ctrl+M and Alt+B are not the band keys; band 1 was never touched.
    for (const auto& k : { letter ('s', shift), letter ('m', ctrl), letter ('b', juce::ModifierKeys::altModifier) })
        EXPECT_FALSE (s.key (k)) << k.getTextDescription();

    EXPECT_FLOAT_EQ (s.plain ("band3_solo"), 0.0f);
    EXPECT_FLOAT_EQ (s.plain ("band3_mute"), 1.0f);
    EXPECT_TRUE (s.log ("band1_solo").events.empty());
}

TEST (EditorKeys, ATogglesTheSlotAndUndoRedoKeysStepTheHistory)
{
    KeysSession s ({ "band1_mute" });

    EXPECT_TRUE (s.key (letter ('a')));
    EXPECT_TRUE (s.processor.isUsingB());
    EXPECT_TRUE (s.key (letter ('A')));
    EXPECT_FALSE (s.processor.isUsingB());

    ASSERT_TRUE (s.key (letter ('m')));
    testing_support::runMessageLoopFor (20);
    s.log ("band1_mute").clear();

    struct Case
    {
        juce::KeyPress key;
        float muteAfter;
    };
    const Case cases[] {
        { letter ('z', ctrl), 0.0f },         // undo
        { letter ('z', ctrl | shift), 1.0f }, // redo
        { letter ('Z', ctrl), 0.0f },         // undo, the key code upper-case
        { letter ('y', ctrl), 1.0f },         // redo
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (s.key (c.key)) << c.key.getTextDescription();
        EXPECT_FLOAT_EQ (s.plain ("band1_mute"), c.muteAfter) << c.key.getTextDescription();
        testing_support::runMessageLoopFor (20);
    }

    // Undo and redo set the value back without a gesture of their own.
    EXPECT_EQ (s.log ("band1_mute").count (HostLog::begin), 0);
    EXPECT_EQ (s.log ("band1_mute").count (HostLog::value), 4);
}

TEST (EditorKeys, QuestionMarkOpensTheSheetWhichTakesTheKeysUntilEscape)
{
    KeysSession s ({ "band1_solo" });
    EXPECT_EQ (Access::shortcutSheet (*s.editor), nullptr);

    ASSERT_TRUE (s.key (juce::KeyPress ('/', juce::ModifierKeys (shift), '?')));
    auto* sheet = Access::shortcutSheet (*s.editor);
    ASSERT_NE (sheet, nullptr);
    EXPECT_TRUE (sheet->isVisible());
    EXPECT_TRUE (sheet->hasKeyboardFocus (true));

    // With the sheet in front nothing else answers: digits, band keys, A, undo, '?' again.
    for (const auto& k : { letter ('3'), letter ('s'), letter ('a'), letter ('z', ctrl),
                           juce::KeyPress ('/', juce::ModifierKeys (shift), '?') })
    {
        EXPECT_FALSE (s.key (k)) << k.getTextDescription();
        EXPECT_TRUE (sheet->isVisible());
    }

    EXPECT_EQ (Access::selectedBand (*s.editor), 0);
    EXPECT_FALSE (s.processor.isUsingB());
    EXPECT_TRUE (s.log ("band1_solo").events.empty());

    // Escape with Shift is not the sheet's; the editor closes it on any Escape that reaches it.
    EXPECT_TRUE (s.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (shift), 0)));
    EXPECT_FALSE (sheet->isVisible());

    ASSERT_TRUE (s.key (juce::KeyPress ('/', juce::ModifierKeys (shift), '?')));
    EXPECT_TRUE (sheet->isVisible());
    EXPECT_TRUE (s.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet->isVisible());

    // Closed, the keys work again.
    s.editor->grabKeyboardFocus();
    EXPECT_TRUE (s.key (letter ('s')));
    EXPECT_FLOAT_EQ (s.plain ("band1_solo"), 1.0f);
}

TEST (EditorKeys, AValueBoxBeingTypedInKeepsItsKeys)
{
    KeysSession s ({ "band1_solo" });
    auto& readout = Access::band (*s.editor, 0).thresholdKnob->readout;
    readout.showEditor();
    ASSERT_TRUE (readout.isEditing());
    ASSERT_TRUE (readout.getTextEditor().hasKeyboardFocus (false));

    for (const auto& k : { letter ('a'), letter ('s'), letter ('3') })
        s.key (k);

    EXPECT_EQ (readout.getTextEditor().getText(), "as3");
    EXPECT_FALSE (s.processor.isUsingB());
    EXPECT_EQ (Access::selectedBand (*s.editor), 0);
    EXPECT_TRUE (s.log ("band1_solo").events.empty());

    // A key the text field passes on still finds the editor refusing it.
    for (const auto& k : { letter ('y', ctrl), letter ('a'), juce::KeyPress ('/', juce::ModifierKeys (shift), '?') })
        EXPECT_FALSE (s.editor->keyPressed (k)) << k.getTextDescription();

    EXPECT_EQ (Access::shortcutSheet (*s.editor), nullptr);
    readout.cancelEdit();
}

TEST (EditorKeys, ABoxOpenForTypingWithoutTheFocusTakesEveryKey)
{
    // Inside a host's window: a control holds the focus when the user goes to the host's window. Back in ours, a
    // click opens a value box whose field takes the focus; then the window hears that it has the system's focus
    // again, and the framework hands the focus back to the control it remembers. The box stays open without it.
    const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);
    const auto escapeKey = juce::KeyPress (juce::KeyPress::escapeKey);
    const auto left = juce::KeyPress (juce::KeyPress::leftKey);
    const auto right = juce::KeyPress (juce::KeyPress::rightKey);
    const auto down = juce::KeyPress (juce::KeyPress::downKey);
    const auto backspace = juce::KeyPress (juce::KeyPress::backspaceKey);
    const auto minus = juce::KeyPress ('-', {}, '-');

    using Entry = ostryn4::ui::ParameterValueEntry;

    struct Case
    {
        const char* name;
        std::function<juce::Component&(KeysSession&)> holder;
        std::function<Entry&(KeysSession&)> box;
        bool openByClick;
        std::vector<juce::KeyPress> keys;
        const char* id;
        float after;
    };

    const auto threshold = [] (KeysSession& s) -> Entry& { return Access::band (*s.editor, 0).thresholdKnob->readout; };
    const auto globalReadout = [] (int i)
    {
        return [i] (KeysSession& s) -> Entry& { return Access::globalKnobs (*s.editor)[(size_t) i]->readout; };
    };

    // Each first key is one the control holding the focus would act on; digits would choose bands.
    const Case cases[] {
        { "THRESHOLD, MIX's box holding the focus (Right would step MIX)",
          [] (KeysSession& s) -> juce::Component& { return Access::globalKnobs (*s.editor)[3]->readout; },
          threshold,
          true,
          { right, letter ('a', ctrl), minus, letter ('4'), left, letter ('2'), letter ('4'), backspace, returnKey },
          "band1_thresh",
          -24.0f },
        { "MIX, THRESHOLD's dial holding the focus (Down would step THRESHOLD)",
          [] (KeysSession& s) -> juce::Component& { return Access::band (*s.editor, 0).thresholdKnob->slider; },
          globalReadout (3),
          true,
          { down, letter ('a', ctrl), letter ('5'), letter ('0'), returnKey },
          "mix",
          0.5f },
        { "OUTPUT closed unchanged, SOLO holding the focus (Return would press it)",
          [] (KeysSession& s) -> juce::Component& { return *Access::band (*s.editor, 0).soloButton; },
          globalReadout (4),
          true,
          { returnKey },
          "outputTrim",
          0.0f },
        { "crossover 2, the display holding the focus (Right would step the crossover)",
          [] (KeysSession& s) -> juce::Component& { return Access::display (*s.editor); },
          [] (KeysSession& s) -> Entry& { return Access::display (*s.editor).getCrossoverEntry (1); },
          false,
          { right, letter ('a', ctrl), letter ('5'), letter ('0'), letter ('0'), returnKey },
          "xover2",
          500.0f },
        { "THRESHOLD cancelled, the editor holding the focus",
          [] (KeysSession& s) -> juce::Component& { return *s.editor; },
          threshold,
          true,
          { minus, letter ('3'), escapeKey },
          "band1_thresh",
          -18.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeysSession s;
        auto& holder = c.holder (s);
        auto& box = c.box (s);
        auto& peer = s.editor.window().peer();

        ASSERT_TRUE (testing_support::takeKeyboardFocus (holder));
        peer.handleFocusLoss();

        if (c.openByClick)
            s.editor.window().click (s.editor.centreOf (box));
        else
            Access::display (*s.editor).showCrossoverEntry (1);

        peer.handleFocusGain();
        ASSERT_TRUE (box.isEditing());
        ASSERT_TRUE (holder.hasKeyboardFocus (false));
        ASSERT_FALSE (box.getTextEditor().hasKeyboardFocus (false));

        std::map<juce::String, float> before;

        for (auto* p : s.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                before[ranged->getParameterID()] = s.plain (ranged->getParameterID());

        for (const auto& k : c.keys)
            EXPECT_TRUE (s.key (k)) << k.getTextDescription();

        // The field tells of Return and Escape by message.
        testing_support::runMessageLoopUntil ([&] { return ! box.isEditing(); }, 1000);
        EXPECT_FALSE (box.isEditing());
        EXPECT_FLOAT_EQ (s.plain (c.id), c.after);

        // No shortcut and no control that held the focus acted: every other parameter, the band and the slot stay.
        for (const auto& [id, value] : before)
        {
            if (id != c.id)
            {
                EXPECT_EQ (s.plain (id), value) << id;
            }
        }

        EXPECT_EQ (Access::selectedBand (*s.editor), 0);
        EXPECT_FALSE (s.processor.isUsingB());
        EXPECT_EQ (Access::shortcutSheet (*s.editor), nullptr);
        Access::display (*s.editor).cancelInteraction();
    }
}

TEST (EditorKeys, SoloWhileDraggingAKnobIsItsOwnStepAndTheDragGoesOn)
{
    KeysSession s ({ "band1_thresh", "band1_solo" });
    auto& slider = Access::band (*s.editor, 0).thresholdKnob->slider;
    const auto start = s.editor.centreOf (slider);

    s.editor.window().press (start);
    s.editor.window().drag (start.translated (0.0f, -20.0f));
    testing_support::runMessageLoopFor (20);

    // Straight to the editor: the dragged knob holds the focus and would end its own drag on any key it sees.
    EXPECT_TRUE (s.editor->keyPressed (letter ('s')));
    EXPECT_FLOAT_EQ (s.plain ("band1_solo"), 1.0f);
    EXPECT_EQ (s.log ("band1_thresh").count (HostLog::end), 0) << "the drag was ended";

    s.editor.window().drag (start.translated (0.0f, -40.0f));
    s.editor.window().release (start.translated (0.0f, -40.0f));
    EXPECT_EQ (s.log ("band1_thresh").count (HostLog::begin), 1);
    EXPECT_TRUE (s.log ("band1_thresh").gesturesBalanced());
    testing_support::runMessageLoopFor (50);

    // Walking back through the history, exactly one step changes the solo, and that step changes nothing else.
    auto& undo = s.processor.undoManager;
    int soloSteps = 0;

    while (undo.canUndo())
    {
        const auto solo = s.plain ("band1_solo"), threshold = s.plain ("band1_thresh");
        ASSERT_TRUE (undo.undo());

        if (! juce::approximatelyEqual (s.plain ("band1_solo"), solo))
        {
            ++soloSteps;
            EXPECT_FLOAT_EQ (s.plain ("band1_thresh"), threshold);
        }
    }

    EXPECT_EQ (soloSteps, 1);
    EXPECT_FLOAT_EQ (s.plain ("band1_thresh"), -18.0f);
}
