// The editor's keys, pressed through the window's peer as a user presses them: band selection, the band flags,
// the slot toggle, undo and redo, the shortcut sheet, and keys that are not ours (a value box being typed in, the
// sheet in front).

#include "EditorTestSupport.h"

#include <functional>
#include <map>
#include <string>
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
    // Inside a host's window: a control holds the focus when the user goes to the host's window. A value box opens
    // while the window is without the system's focus, its field taking the focus; then the window hears that it has
    // the focus again, and the framework hands it back to the control it remembers. The box stays open without it.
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
        bool onDisplay;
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
          false,
          { right, letter ('a', ctrl), minus, letter ('4'), left, letter ('2'), letter ('4'), backspace, returnKey },
          "band1_thresh",
          -24.0f },
        { "MIX, THRESHOLD's dial holding the focus (Down would step THRESHOLD)",
          [] (KeysSession& s) -> juce::Component& { return Access::band (*s.editor, 0).thresholdKnob->slider; },
          globalReadout (3),
          false,
          { down, letter ('a', ctrl), letter ('5'), letter ('0'), returnKey },
          "mix",
          0.5f },
        { "OUTPUT closed unchanged, SOLO holding the focus (Return would press it)",
          [] (KeysSession& s) -> juce::Component& { return *Access::band (*s.editor, 0).soloButton; },
          globalReadout (4),
          false,
          { returnKey },
          "outputTrim",
          0.0f },
        { "crossover 2, the display holding the focus (Right would step the crossover)",
          [] (KeysSession& s) -> juce::Component& { return Access::display (*s.editor); },
          [] (KeysSession& s) -> Entry& { return Access::display (*s.editor).getCrossoverEntry (1); },
          true,
          { right, letter ('a', ctrl), letter ('5'), letter ('0'), letter ('0'), returnKey },
          "xover2",
          500.0f },
        { "THRESHOLD cancelled, the editor holding the focus",
          [] (KeysSession& s) -> juce::Component& { return *s.editor; },
          threshold,
          false,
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

        if (c.onDisplay)
            Access::display (*s.editor).showCrossoverEntry (1);
        else
            box.showEditor();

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

namespace
{
/** A click as the window manager makes it inside a host's window: it takes the system's focus from the plug-in's
    window, the click takes it back, and only then does the window hear that it has the focus again. */
void clickInAHostWindow (KeysSession& s, juce::Point<float> at)
{
    auto& peer = s.editor.window().peer();
    peer.handleFocusLoss();
    s.editor.window().click (at);
    peer.handleFocusGain();
}

/** Types a value into a value box as a user does: a click opens it, the text replaces the value, Return closes it. */
void typeInto (KeysSession& s, ostryn4::ui::ParameterValueEntry& box, const std::string& text)
{
    clickInAHostWindow (s, s.editor.centreOf (box));

    for (auto c : text)
        s.key (letter (c));

    s.key (juce::KeyPress (juce::KeyPress::returnKey));

    // The field tells of Return by message.
    testing_support::runMessageLoopUntil ([&] { return ! box.isEditing(); }, 1000);
}

std::map<juce::String, float> allValues (KeysSession& s)
{
    std::map<juce::String, float> values;

    for (auto* p : s.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = s.plain (ranged->getParameterID());

    return values;
}
} // namespace

TEST (EditorKeys, KeysActOnTheControlClickedLastWhenTheHostTakesTheFocusAtEachClick)
{
    using Knob = qfnui::PrecisionKnob;
    const auto up = juce::KeyPress (juce::KeyPress::upKey);

    struct Case
    {
        const char* name;
        std::function<Knob&(KeysSession&)> typedInto;
        const char* typed;
        const char* typedId;
        float typedValue;
        std::function<juce::Component&(KeysSession&)> clicked;
        std::vector<juce::KeyPress> keys;
        const char* steppedId; // the one parameter the keys move up, or none
        int bandAfter;
    };

    const auto mix = [] (KeysSession& s) -> Knob& { return *Access::globalKnobs (*s.editor)[3]; };
    const auto ratio = [] (KeysSession& s) -> Knob& { return *Access::band (*s.editor, 0).getKnobs()[1]; };
    const auto background = [] (KeysSession& s) -> juce::Component& { return *s.editor; };

    const Case cases[] {
        { "MIX typed, THRESHOLD's dial clicked",
          mix,
          "80",
          "mix",
          0.8f,
          [] (KeysSession& s) -> juce::Component& { return Access::band (*s.editor, 0).thresholdKnob->slider; },
          { up, up },
          "band1_thresh",
          0 },
        { "RATIO typed, RELEASE's dial clicked",
          ratio,
          "8",
          "band1_ratio",
          8.0f,
          [] (KeysSession& s) -> juce::Component& { return Access::band (*s.editor, 0).getKnobs()[4]->slider; },
          { up },
          "band1_release",
          0 },
        { "MIX typed, OUTPUT's dial clicked",
          mix,
          "50",
          "mix",
          0.5f,
          [] (KeysSession& s) -> juce::Component& { return Access::globalKnobs (*s.editor)[4]->slider; },
          { up },
          "outputTrim",
          0 },
        { "RATIO typed, the background clicked: the keys are the editor's",
          ratio,
          "2",
          "band1_ratio",
          2.0f,
          background,
          { up, letter ('3') },
          nullptr,
          2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeysSession s;
        auto& box = c.typedInto (s).readout;

        // As the plug-in wrapper's window is: a click brings it to the front, and gives the focus to the editor
        // first when nothing in the window has it.
        s.editor.window().getWindow().setBroughtToFrontOnMouseClick (true);

        typeInto (s, box, c.typed);
        ASSERT_FALSE (box.isEditing());
        ASSERT_FLOAT_EQ (s.plain (c.typedId), c.typedValue);

        auto& clicked = c.clicked (s);
        const auto at = &clicked == &*s.editor ? Access::areas (*s.editor).outputStage.getCentre().toFloat()
                                               : s.editor.centreOf (clicked);
        ASSERT_EQ (s.editor->getComponentAt (at.roundToInt()), &clicked);

        const auto before = allValues (s);
        clickInAHostWindow (s, at);

        EXPECT_TRUE (clicked.hasKeyboardFocus (false));
        EXPECT_FALSE (box.hasKeyboardFocus (true)) << "the closed box keeps the focus, and its outline";

        for (const auto& k : c.keys)
            s.key (k);

        for (const auto& [id, value] : before)
        {
            if (c.steppedId != nullptr && id == c.steppedId)
            {
                EXPECT_GT (s.plain (id), value) << id;
            }
            else
            {
                EXPECT_EQ (s.plain (id), value) << id;
            }
        }

        EXPECT_EQ (Access::selectedBand (*s.editor), c.bandAfter);
    }
}

TEST (EditorKeys, AValueBoxClosedByReturnOrEscapeHandsTheKeysToItsOwnControl)
{
    // Typed into and closed, a box leaves the keys with the control it belongs to: the arrows nudge it and Tab goes
    // on from it. A click elsewhere sends them where the click went.
    enum class Box
    {
        attack,
        mix,
        crossover2
    };

    enum class Way
    {
        returnKey,
        returnUnchanged,
        escape,
        clickElsewhere
    };

    struct Case
    {
        Box box;
        Way way;
        bool inAHostWindow;
    };

    const Case cases[] {
        { Box::attack, Way::returnKey, false },
        { Box::attack, Way::returnUnchanged, false },
        { Box::attack, Way::escape, false },
        { Box::attack, Way::clickElsewhere, false },
        { Box::attack, Way::returnKey, true },
        { Box::attack, Way::escape, true },
        { Box::mix, Way::returnKey, false },
        { Box::crossover2, Way::returnKey, false },
        { Box::crossover2, Way::escape, false },
        { Box::crossover2, Way::returnKey, true },
        { Box::crossover2, Way::clickElsewhere, false },
    };

    const char* boxNames[] { "ATTACK", "MIX", "crossover 2" };
    const char* wayNames[] { "Return", "Return without a change", "Escape", "a click on RELEASE's dial" };
    const auto up = juce::KeyPress (juce::KeyPress::upKey);
    const auto tab = juce::KeyPress (juce::KeyPress::tabKey);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (boxNames[(int) c.box]) + " closed by " + wayNames[(int) c.way] +
                      (c.inAHostWindow ? ", in a host's window" : ", in the program's own window"));
        KeysSession s;
        auto& display = Access::display (*s.editor);
        auto& release = Access::band (*s.editor, 0).releaseKnob->slider;
        qfnui::PrecisionKnob* knob = c.box == Box::attack ? Access::band (*s.editor, 0).attackKnob.get()
                                     : c.box == Box::mix  ? Access::globalKnobs (*s.editor)[3]
                                                          : nullptr;
        ostryn4::ui::ParameterValueEntry& box = knob != nullptr
                                                    ? static_cast<ostryn4::ui::ParameterValueEntry&> (knob->readout)
                                                    : display.getCrossoverEntry (1);
        juce::Component& control = knob != nullptr ? static_cast<juce::Component&> (knob->slider) : display;
        const juce::String id = c.box == Box::attack ? "band1_attack" : c.box == Box::mix ? "mix" : "xover2";
        const auto typed = c.box == Box::attack ? "30" : c.box == Box::mix ? "50" : "500";
        const auto typedValue = c.box == Box::attack ? 30.0f : c.box == Box::mix ? 0.5f : 500.0f;
        const auto valueBefore = s.plain (id);

        auto& window = s.editor.window();
        auto& peer = window.peer();
        window.getWindow().setBroughtToFrontOnMouseClick (true);

        // Inside a host's window the window manager takes the system's focus from the plug-in's window at the
        // first press, and gives it back once that click is handled.
        const auto plot = display.getPlot();
        const auto at =
            knob != nullptr
                ? s.editor.centreOf (box)
                : s.editor->getLocalPoint (&display, juce::Point<float> (plot.xForHz (350.0f), plot.height - 6.0f));

        if (c.inAHostWindow)
            peer.handleFocusLoss();

        window.click (at);

        if (c.inAHostWindow)
            peer.handleFocusGain();

        // The crossover's box opens on a double-click on its handle.
        if (knob == nullptr)
        {
            window.press (at);
            window.release (at);
        }

        ASSERT_TRUE (box.isEditing());
        ASSERT_TRUE (box.getTextEditor().hasKeyboardFocus (false));

        if (c.way != Way::returnUnchanged)
            for (auto ch : std::string (typed))
                s.key (letter (ch));

        switch (c.way)
        {
            case Way::returnKey:
            case Way::returnUnchanged:
                s.key (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case Way::escape:
                s.key (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case Way::clickElsewhere:
                window.click (s.editor.centreOf (release));
                break;
        }

        // The field tells of Return, Escape and its focus loss by message.
        testing_support::runMessageLoopUntil ([&] { return ! box.isEditing(); }, 1000);
        ASSERT_FALSE (box.isEditing());
        EXPECT_FALSE (box.hasKeyboardFocus (true)) << "the closed box keeps the focus, and its outline";
        EXPECT_FLOAT_EQ (s.plain (id),
                         c.way == Way::returnKey || c.way == Way::clickElsewhere ? typedValue : valueBefore);

        auto& taker = c.way == Way::clickElsewhere ? static_cast<juce::Component&> (release) : control;
        const auto steppedId = c.way == Way::clickElsewhere ? juce::String ("band1_release") : id;
        EXPECT_TRUE (taker.hasKeyboardFocus (false));

        if (! taker.hasKeyboardFocus (false))
            continue;

        if (&taker == &display)
        {
            EXPECT_EQ (display.getKeyboardCrossover(), 1) << "the display does not show the box's crossover";
        }

        const auto before = allValues (s);
        EXPECT_TRUE (s.key (up));

        for (const auto& [parameterId, value] : before)
        {
            if (parameterId == steppedId)
            {
                EXPECT_GT (s.plain (parameterId), value) << parameterId;
            }
            else
            {
                EXPECT_EQ (s.plain (parameterId), value) << parameterId;
            }
        }

        // Tab goes on from the control (the display walks its crossovers first).
        auto next = taker.createKeyboardFocusTraverser()->getNextComponent (&taker);
        EXPECT_TRUE (s.key (tab));

        if (&taker == &display)
        {
            EXPECT_TRUE (display.hasKeyboardFocus (false));
            EXPECT_EQ (display.getKeyboardCrossover(), 2);
        }
        else
        {
            ASSERT_NE (next, nullptr);
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), next);
        }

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
