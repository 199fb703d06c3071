// Presets as the editor's user meets them: each load is one undo step that UNDO takes back exactly, and the preset
// box and its menu name what the values are, whatever changed them.

#include "EditorTestSupport.h"

#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

#include <filesystem>
#include <map>

using namespace editor_testing;
namespace fs = std::filesystem;

namespace
{
using Values = std::map<juce::String, float>;

Values allValues (QuillfenAudioProcessor& processor)
{
    Values values;

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

/** The parameters whose values differ between two sets, with both values. */
juce::String differences (const Values& expected, const Values& actual)
{
    juce::String text;

    for (const auto& [id, value] : expected)
        if (std::abs (actual.at (id) - value) > 1.0e-3f)
            text << id << " " << value << " -> " << actual.at (id) << "; ";

    return text;
}

/** The editor in a window, with an empty user preset folder of its own. */
struct PresetEditor
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor { processor };
    fs::path folder;

    PresetEditor()
    {
        editor.show();
        folder = manager().getPresetFolders().folders.front();
        fs::remove_all (folder);
    }

    ~PresetEditor()
    {
        editor.close();
        fs::remove_all (folder);
    }

    ondrel::presets::PresetComboBox& box() { return Access::presetBox (*editor); }
    ondrel::presets::PresetManager& manager() { return Access::presetManager (*editor); }
    juce::TextButton& button (int index) { return *Access::headerButtons (*editor)[(size_t) index]; }

    /** Clicks a control once a frame has brought the header up to date, as the user sees it. */
    void click (juce::Component& c)
    {
        frame();
        editor.window().click (editor.centreOf (c));
        testing_support::runMessageLoopFor (5);
    }

    void frame() { Access::onFrame (*editor, 16.0f); }

    /** Chooses a factory program or a user preset in the box's menu, as the menu reports a choice. */
    void choose (const juce::String& itemText)
    {
        auto menu = box().createUserPresetMenu();
        int chosen = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            if (it.getItem().text == itemText && it.getItem().itemID > 0 && chosen == 0)
                chosen = it.getItem().itemID;

        ASSERT_GT (chosen, 0) << itemText;
        box().handleMenuResult (chosen);
        testing_support::runMessageLoopFor (20);
    }

    void type (qfnui::PrecisionKnob& knob, const juce::String& text)
    {
        knob.readout.showEditor();
        knob.readout.getTextEditor().setText (text, false);
        EXPECT_TRUE (knob.readout.commitText()) << text;
        testing_support::runMessageLoopFor (5);
    }

    qfnui::PrecisionKnob& bandKnob (int band, int knob)
    {
        return *Access::band (*editor, band).getKnobs()[(size_t) knob];
    }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Saves the current values under a name, as the "Save preset..." dialog does when confirmed. */
    void savePresetNamed (const juce::String& name)
    {
        box().handleMenuResult (box().firstUserItemId + 1);
        juce::AlertWindow* dialog = nullptr;
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&dialog]
            {
            dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return dialog != nullptr && dialog->getName() == "Save preset";
        }));
        dialog->getTextEditor ("name")->setText (name, false);
        juce::Component::SafePointer<juce::Component> window (dialog);
        ASSERT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&window] { return window == nullptr; }));
    }

    /** The box's text and the items its menu ticks, as "text [ticked, ...]". */
    juce::String shown()
    {
        auto menu = box().createUserPresetMenu();
        juce::StringArray ticked;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);

        const auto text = box().getText().isEmpty() ? box().getTextWhenNothingSelected() : box().getText();
        return text + " [" + ticked.joinIntoString (", ") + "]";
    }
};

/** A user preset whose values differ from the defaults in every band, and from the edits the tests make. */
void saveMix (PresetEditor& p)
{
    for (int b = 0; b < 6; ++b)
    {
        p.setPlain (bandParameterId (b, "thresh").toRawUTF8(), -24.0f - 2.0f * (float) b);
        p.setPlain (bandParameterId (b, "attack").toRawUTF8(), 5.0f);
        p.setPlain (bandParameterId (b, "release").toRawUTF8(), 80.0f);
    }

    p.setPlain ("xover2", 500.0f);
    ASSERT_EQ (p.manager().savePreset ("Mix 1.0", true).code, 0);
}
} // namespace

TEST (EditorPresetUndo, ALoadIsOneStepThatUndoTakesBackExactly)
{
    // Loads of either kind, with and without link-all, with the tree's flush of the edits before the load coming
    // before the load or not.
    for (const auto* load : { "Mix 1.0", "Bass Tightener" })
    {
        for (const bool linkAll : { false, true })
        {
            for (const int pauseMs : { 0, 600 })
            {
                SCOPED_TRACE (juce::String (load) + (linkAll ? ", link all" : "") + ", pause " +
                              juce::String (pauseMs));
                PresetEditor p;
                saveMix (p);
                p.choose ("Default");

                if (linkAll)
                    p.click (p.button (5));

                ASSERT_EQ (p.processor.isLinkAll(), linkAll);

                // At a person's pace the tree has written each edit into the history before the next one starts.
                p.type (p.bandKnob (0, 3), "50");
                p.processor.apvts.copyState();
                p.type (p.bandKnob (0, 4), "300");
                p.processor.apvts.copyState();
                p.type (p.bandKnob (0, 0), "-30");
                testing_support::runMessageLoopFor (pauseMs);

                const auto edited = allValues (p.processor);
                ASSERT_NEAR (edited.at ("band1_release"), 300.0f, 1.0e-3f);
                ASSERT_NEAR (edited.at ("band4_thresh"), linkAll ? -30.0f : -18.0f, 1.0e-3f);

                p.choose (load);
                const auto loaded = allValues (p.processor);
                ASSERT_FALSE (differences (edited, loaded).isEmpty());
                testing_support::runMessageLoopFor (pauseMs);

                p.click (p.button (3)); // UNDO
                EXPECT_EQ (differences (edited, allValues (p.processor)), "") << "UNDO of the load";

                p.click (p.button (4)); // REDO
                EXPECT_EQ (differences (loaded, allValues (p.processor)), "") << "REDO of the load";

                // The edits before the load kept their own steps: the next UNDO takes back the threshold only.
                p.click (p.button (3));
                testing_support::runMessageLoopFor (pauseMs);
                p.click (p.button (3));
                auto beforeThreshold = edited;

                for (int b = 0; b < 6; ++b)
                    if (b == 0 || linkAll)
                        beforeThreshold[bandParameterId (b, "thresh")] = -18.0f;

                EXPECT_EQ (differences (beforeThreshold, allValues (p.processor)), "") << "UNDO of the threshold";
            }
        }
    }
}

TEST (EditorPresetBox, NamesWhatTheValuesAreAndTicksTheSame)
{
    PresetEditor p;
    saveMix (p);
    p.frame();
    EXPECT_EQ (p.shown(), "Mix 1.0 [Mix 1.0]") << "saved";

    p.choose ("Presence Control");
    p.frame();
    EXPECT_EQ (p.shown(), "Presence Control [Presence Control]");

    // Slot B still holds the defaults.
    p.click (p.button (1));
    p.frame();
    EXPECT_EQ (p.shown(), "Default [Default]") << "B";

    p.choose ("Mix 1.0");
    p.frame();
    EXPECT_EQ (p.shown(), "Mix 1.0 [Mix 1.0]") << "loaded in B";

    p.click (p.button (0));
    p.frame();
    EXPECT_EQ (p.shown(), "Presence Control [Presence Control]") << "back in A";

    // COPY puts A's values into B, so B is what A is.
    p.click (p.button (2));
    p.click (p.button (1));
    p.frame();
    EXPECT_EQ (p.shown(), "Presence Control [Presence Control]") << "B after COPY";

    // An edit leaves no preset describing the values; undoing it brings the name back. (The tree's timer writes
    // the edit into the history within half a second; UNDO is offered from then on.)
    p.type (p.bandKnob (0, 1), "7");
    p.processor.apvts.copyState();
    p.frame();
    EXPECT_EQ (p.shown(), "PRESETS []") << "edited";

    p.click (p.button (3));
    p.frame();
    EXPECT_EQ (p.shown(), "Presence Control [Presence Control]") << "edit undone";

    // UNDO of a load shows what was there before it.
    p.choose ("Mix 1.0");
    p.frame();
    p.click (p.button (3));
    p.frame();
    EXPECT_EQ (p.shown(), "Presence Control [Presence Control]") << "load undone";

    // Save under a new name: the box follows the dialog as soon as it is confirmed.
    p.type (p.bandKnob (0, 1), "3");
    p.savePresetNamed (juce::String::fromUTF8 ("Mix 2 \xe2\x80\x94 darker"));
    EXPECT_EQ (p.shown(), juce::String::fromUTF8 ("Mix 2 \xe2\x80\x94 darker [Mix 2 \xe2\x80\x94 darker]"));

    // Renamed or deleted through the menu's commands, the preset is followed or forgotten.
    p.shown(); // lists the presets afresh, as opening the menu does
    const auto entryNamed = [&p] (const char* name)
    {
        for (const auto& e : p.manager().menuEntries)
            if (e.name == name)
                return e;

        return ondrel::presets::PresetEntry {};
    };

    ASSERT_EQ (p.manager().renamePreset (entryNamed ("Mix 2 \xe2\x80\x94 darker"), "Dark").code, 0);
    p.frame();
    EXPECT_EQ (p.shown(), "Dark [Dark]") << "renamed";

    ASSERT_EQ (p.manager().deletePreset (entryNamed ("Dark")).code, 0);
    p.frame();
    EXPECT_EQ (p.shown(), "PRESETS []") << "deleted";
}

TEST (EditorPresetBox, AChoiceInTheMenuStandsUntilTheBoxHasAppliedIt)
{
    // A frame between the choice and the box's change notification must neither undo the choice nor apply another.
    PresetEditor p;
    p.choose ("Default");
    p.frame();

    p.box().handleMenuResult (3);
    p.frame();
    testing_support::runMessageLoopFor (20);
    p.frame();

    EXPECT_EQ (p.processor.getCurrentProgram(), 2);
    EXPECT_EQ (p.shown(), "Bass Tightener [Bass Tightener]");
}

TEST (EditorPresetBox, NamesTheSamePresetAfterTheEditorOrTheSessionIsReopened)
{
    juce::MemoryBlock session;
    fs::path folder;

    {
        PresetEditor p;
        saveMix (p);
        p.choose ("Bass Tightener");
        p.click (p.button (1));
        p.choose ("Mix 1.0");
        p.frame();
        ASSERT_EQ (p.shown(), "Mix 1.0 [Mix 1.0]");

        // The editor goes and comes back over the same processor.
        p.editor.close();
        EditorUnderTest again (p.processor);
        EXPECT_EQ (Access::presetBox (*again).getText(), "Mix 1.0");

        p.processor.getStateInformation (session);
    }

    // A new processor, as after the host restarts, restored from the session in which B was in use.
    QuillfenAudioProcessor restored;
    restored.setStateInformation (session.getData(), (int) session.getSize());
    EditorUnderTest editor (restored);
    editor.show();
    EXPECT_EQ (Access::presetBox (*editor).getText(), "Mix 1.0");
    EXPECT_EQ (Access::presetManager (*editor).currentPresetName, "Mix 1.0");

    restored.switchStateSlot (false);
    Access::onFrame (*editor, 16.0f);
    EXPECT_EQ (Access::presetBox (*editor).getText(), "Bass Tightener");
}

namespace
{
/** The open pop-up menu, found as assistive technology finds it. */
juce::Component* openMenu()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* handler = modal != nullptr ? modal->getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu ? modal : nullptr;
}

bool pressMenuItem (juce::Component& menu, const juce::String& title)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
            return handler->getActions().invoke (juce::AccessibilityActionType::press);

    return false;
}
} // namespace

TEST (EditorPresetBox, AClickOnTheBoxLeavesTheKeyboardFocusWhereItWas)
{
    // The focus before the click: on a knob, whose arrows must still nudge it, or on the editor itself.
    for (const bool onKnob : { true, false })
    {
        SCOPED_TRACE (onKnob ? "knob focused" : "editor focused");
        PresetEditor p;
        auto& ratio = p.bandKnob (0, 1);

        if (onKnob)
            ratio.slider.grabKeyboardFocus();
        else
            p.editor->grabKeyboardFocus();

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);

        p.editor.window().click (p.editor.centreOf (p.box()));
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }));
        ASSERT_TRUE (pressMenuItem (*openMenu(), "Vocal De-Ess"));
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&p] { return openMenu() == nullptr && p.processor.getCurrentProgram() == 1; }));
        testing_support::waitForWindowSystem();
        testing_support::runMessageLoopFor (50);

        EXPECT_FALSE (p.box().hasKeyboardFocus (true));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused);

        // Arrows go where the focus is: the knob takes a step, or nothing happens; no program is loaded.
        auto expected = allValues (p.processor);

        for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::upKey })
            p.editor.window().key (juce::KeyPress (key));

        testing_support::runMessageLoopFor (20);
        EXPECT_EQ (p.processor.getCurrentProgram(), 1);
        const auto now = allValues (p.processor);

        if (onKnob)
        {
            EXPECT_GT (now.at ("band1_ratio"), expected.at ("band1_ratio"));
            expected["band1_ratio"] = now.at ("band1_ratio");
        }

        EXPECT_EQ (differences (expected, now), "");
        p.frame();
        EXPECT_EQ (p.shown(), onKnob ? "PRESETS []" : "Vocal De-Ess [Vocal De-Ess]");
    }
}

TEST (EditorPresetBox, TabStillReachesTheBox)
{
    PresetEditor p;
    p.editor->grabKeyboardFocus();

    for (int i = 0; i < 100 && ! p.box().hasKeyboardFocus (false); ++i)
        p.editor.window().key (juce::KeyPress (juce::KeyPress::tabKey));

    ASSERT_TRUE (p.box().hasKeyboardFocus (false));

    // There the arrows step through the programs, as a focused combo box does.
    p.editor.window().key (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&p] { return p.processor.getCurrentProgram() != 0; }));
    p.frame();
    EXPECT_EQ (p.shown(), p.processor.getProgramName (p.processor.getCurrentProgram()) + " [" +
                              p.processor.getProgramName (p.processor.getCurrentProgram()) + "]");
}
