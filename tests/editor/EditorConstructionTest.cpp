// What a freshly built editor holds: size and limits, identity, the band on show, the preset box, tooltips by the
// stored setting, the update notice, and how each knob shows and reads its value.

#include "EditorTestSupport.h"

#include "editor/BandColours.h"
#include "plugin/FactoryPresets.h"
#include "ui/SharedSettingsFile.h"

using namespace editor_testing;

namespace
{
// The hint starts with a space because it is appended straight after the slider's tooltip text.
const juce::String exactEntryHint (" Click for exact entry; Return commits, Escape cancels.");

// Takes a value in the parameter's own units, turns it into the 0 to 1 range and notifies the
// host. The ASSERT leaves only this helper on a missing id; the test itself goes on.
void setPlain (QuillfenAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.apvts.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// The raw parameter value is in plain units, the same units setPlain takes.
float getPlain (QuillfenAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace

TEST (EditorConstruction, SizeLimitsAndIdentity)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    ASSERT_TRUE (editor);

    // The default size is 1120 × 800. The limits below are 0.825 and 1.5 times it: 924 × 660 and
    // 1680 × 1200.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1120, 800));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    EXPECT_EQ (editor->getTitle(), "Quillfen");
    EXPECT_TRUE (editor->getDescription().isNotEmpty());

    // The host and the corner resizer go through the constrainer.
    struct Case
    {
        juce::Rectangle<int> asked, got;
    };
    // Too large clamps to the maximum, too small to the minimum. 1300 × 700 is kept even though
    // its proportions differ from the default, so no fixed aspect ratio is enforced.
    const Case cases[] { { { 0, 0, 3000, 3000 }, { 0, 0, 1680, 1200 } },
                         { { 0, 0, 100, 100 }, { 0, 0, 924, 660 } },
                         { { 0, 0, 1300, 700 }, { 0, 0, 1300, 700 } } };

    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getBounds(), c.got) << c.asked.toString();
    }
}

TEST (EditorConstruction, InTheStandaloneTheLargestWindowFitsTheWorkArea)
{
    // The standalone program's window is the editor's own; a plug-in's belongs to its host, which sizes it.
    for (const auto standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        // The wrapper type applies to the next processor built. It is put back right after
        // construction, so no later processor is made as a standalone one by mistake.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        QuillfenAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EditorUnderTest editor (processor);

        // A window with its own title bar around the editor, as the standalone program's.
        juce::Desktop::setMousePosition ({ 0, 0 });
        // A window with no title-bar buttons, placed on the desktop at once.
        juce::DocumentWindow window ("Quillfen", juce::Colours::black, 0, true);
        // A non-native title bar of a known 30 px, so the window's size around the editor is
        // known.
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (30);
        // The window resizes itself to fit the editor, but does not own it.
        window.setContentNonOwned (&*editor, true);
        window.setTopLeftPosition (40, 20);
        window.setVisible (true);
        // The mouse events below go through the peer, so they wait until the window has one.
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return window.getPeer() != nullptr; }));

        // The area usable on the display that holds the window, which the standalone window must
        // stay inside.
        const auto workArea =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;

        // Drag the editor's resize corner far beyond the display's bottom right, with real mouse events.
        auto& peer = *window.getPeer();
        // A point 6 px inside the editor's bottom-right corner, where the resize corner lies, in
        // the window's coordinates as the peer takes them.
        const auto corner =
            window.getLocalPoint (&*editor, editor->getLocalBounds().getBottomRight() - juce::Point<int> (6, 6));
        const auto send = [&] (juce::Point<float> at, juce::ModifierKeys buttons)
        {
            // Each event gets a time 20 ms after the last one, on the clock shared with the
            // controls tests.
            controls_testing::mouseClockMs += 20;
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   controls_testing::mouseClockMs);
        };
        const auto far = corner.toFloat() + juce::Point<float> (3000.0f, 3000.0f);
        // Press on the corner, drag it 3000 px right and down, then release with no button held.
        send (corner.toFloat(), juce::ModifierKeys::leftButtonModifier);
        send (far, juce::ModifierKeys::leftButtonModifier);
        send (far, {});
        // Lets the resize that the drag caused settle before the sizes are read.
        testing_support::runMessageLoopFor (50);

        if (standalone)
        {
            EXPECT_LE (window.getHeight(), workArea.getHeight());
            EXPECT_LE (window.getWidth(), workArea.getWidth());
            const auto aroundEditor = window.getHeight() - editor->getHeight();
            // In the standalone, the largest editor height is cut to what the work area leaves
            // once the title bar and border are taken away: 1200 only on a tall enough display.
            EXPECT_EQ (editor->getHeight(), std::min (1200, workArea.getHeight() - aroundEditor));
        }
        else
        {
            // The plug-in's editor ignores the display and reaches its full 1680 × 1200.
            EXPECT_EQ (editor->getBounds().getHeight(), 1200);
            EXPECT_EQ (editor->getBounds().getWidth(), 1680);
        }

        // Detaches the non-owned editor before the window goes out of scope.
        window.clearContentComponent();
    }
}

TEST (EditorConstruction, OnlyBandOneIsShown)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);

    // Band index 0 is selected when the editor is built.
    EXPECT_EQ (Access::selectedBand (*editor), 0);

    for (int b = 0; b < 6; ++b)
    {
        for (auto* c : Access::band (*editor, b).getComponents())
        {
            ASSERT_NE (c, nullptr) << "band " << b + 1;
            // Every band's components, hidden ones included, are direct children of the editor.
            EXPECT_EQ (c->getParentComponent(), &*editor);
            EXPECT_EQ (c->isVisible(), b == 0) << "band " << b + 1 << ", " << c->getName();
        }
    }

    // The band controls lie above the floating bar and below the rows built after them; the notice is above all.
    auto& e = *editor;
    // The child index is the paint order: a higher index is drawn above a lower one.
    const auto index = [&e] (juce::Component* c) { return e.getIndexOfChildComponent (c); };
    EXPECT_GT (index (Access::band (e, 0).thresholdKnob.get()), index (&Access::floatingBar (e)));
    EXPECT_LT (index (Access::band (e, 5).muteButton.get()), index (Access::globalKnobs (e)[0]));
    EXPECT_GT (index (Access::updateNotice (e)), index (&Access::harmCompButton (e)));
}

TEST (EditorConstruction, PresetBoxListsTheFactoryPrograms)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& box = Access::presetBox (*editor);

    EXPECT_EQ (box.getTextWhenNothingSelected(), "PRESETS");
    // Item ids run one above the program index, so id 1 is program 0.
    EXPECT_EQ (box.getSelectedId(), 1) << "a new processor holds the values of the first program";
    EXPECT_EQ (box.presetManager, &Access::presetManager (*editor));
    // User presets take ids from 10000 on.
    EXPECT_EQ (box.firstUserItemId, 10000);

    const auto& factory = getFactoryPresets();
    ASSERT_EQ (box.getNumItems(), (int) factory.size());

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), factory[(size_t) i].name);
    }

    // Building the editor changes no program and no parameter.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // An empty undo history shows that building the editor changed no parameter.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (EditorConstruction, TooltipWindowFollowsTheStoredSetting)
{
    // The settings file is shared. The test deletes it at its end so that later tests start
    // without a stored setting.
    auto settings = ostryn4::ui::detail::SharedSettingsFile::instance();
    ASSERT_NE (settings, nullptr);
    QuillfenAudioProcessor processor;

    struct Case
    {
        const char* stored;
        bool window;
    };
    // With no stored setting tooltips are on. A stored "0" turns them off and "1" turns them on.
    const Case cases[] { { nullptr, true }, { "0", false }, { "1", true } };

    for (const auto& c : cases)
    {
        if (c.stored == nullptr)
            settings->getFile().deleteFile();
        else
            settings->setValue ("showTooltips", juce::String (c.stored));

        // Each new editor reads the setting as it is built. The same processor serves every case.
        EditorUnderTest editor (processor);
        EXPECT_EQ (Access::uiOptions (*editor).areTooltipsEnabled(), c.window) << (c.stored ? c.stored : "none");

        // When a tooltip window exists, it must be a child of the editor.
        if (auto* window = Access::uiOptions (*editor).getTooltipWindow())
        {
            EXPECT_EQ (window->getParentComponent(), &*editor);
        }
    }

    settings->getFile().deleteFile();
}

TEST (EditorConstruction, LinkAllShowsTheProcessorsStateWithoutActing)
{
    for (const bool linked : { false, true })
    {
        QuillfenAudioProcessor processor;
        // The link state is set before the editor exists. The editor only shows it and leaves the
        // processor's state as it was.
        processor.setLinkAll (linked);
        EditorUnderTest editor (processor);

        // Index 5 of the header buttons is LINK ALL, in the order listed in the next test.
        auto* linkAll = Access::headerButtons (*editor)[5];
        EXPECT_EQ (linkAll->getButtonText(), "LINK ALL");
        EXPECT_EQ (linkAll->getToggleState(), linked);
        EXPECT_EQ (processor.isLinkAll(), linked);
    }
}

TEST (EditorConstruction, HeaderButtonsAndUpdateNotice)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);

    const char* texts[] { "A", "B", "COPY", "UNDO", "REDO", "LINK ALL", "..." };
    const auto buttons = Access::headerButtons (*editor);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ (buttons[i]->getButtonText(), texts[i]);
        EXPECT_EQ (buttons[i]->getName(), texts[i]);
        EXPECT_TRUE (buttons[i]->isVisible());
        // Each tooltip starts with its button's text, except that "..." starts with OPTIONS.
        EXPECT_TRUE (buttons[i]->getTooltip().startsWith (i == 6 ? "OPTIONS" : texts[i]));
    }

    // The notice lies over the whole editor with its chip left of the preset box; with no update known the chip is
    // hidden.
    auto* notice = Access::updateNotice (*editor);
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getBounds(), editor->getLocalBounds());
    // At the default 1120 × 800 the chip sits at (371, 11). At the minimum 924 × 660 it moves to
    // (285, 7), keeping its 118 × 24 size.
    EXPECT_EQ (notice->getChip().getBounds(), juce::Rectangle<int> (371, 11, 118, 24));
    EXPECT_FALSE (notice->getChip().isVisible());

    editor->setSize (924, 660);
    EXPECT_EQ (notice->getChip().getBounds(), juce::Rectangle<int> (285, 7, 118, 24));
}

TEST (EditorConstruction, SelectorsTakeTheirColours)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);

    struct Case
    {
        int band;
        juce::uint32 accent, light;
    };
    // Band index 0 and band index 5, each with its accent and light accent.
    const Case cases[] { { 0, 0xFFE5533A, 0xFFEB7F6D }, { 5, 0xFF9B8CFF, 0xFFB4A9FF } };

    for (const auto& c : cases)
    {
        for (auto* selector :
             { Access::band (*editor, c.band).detectSelector.get(), Access::band (*editor, c.band).modeSelector.get() })
        {
            ASSERT_NE (selector, nullptr);
            EXPECT_EQ (selector->accent, juce::Colour (c.accent)) << "band " << c.band + 1;
            EXPECT_EQ (selector->accentLight, juce::Colour (c.light)) << "band " << c.band + 1;
        }
    }

    // The harmonics selectors start in the palette's accent and follow the band on show, band 1 from the start.
    for (auto* selector : { Access::harmInModeSelector (*editor), Access::harmOsSelector (*editor) })
    {
        ASSERT_NE (selector, nullptr);
        // Band index 0 is on show from the start, so its colours are the ones expected here.
        EXPECT_EQ (selector->accent, juce::Colour (0xFFE5533A));
        EXPECT_EQ (selector->accentLight, juce::Colour (0xFFEB7F6D));
    }

    EXPECT_EQ (Access::harmInModeSelector (*editor)->getName(), "Input harmonic mode");
    // The component id matches the harmInMode parameter id that the animation tests set.
    EXPECT_EQ (Access::harmInModeSelector (*editor)->getComponentID(), "harmInMode");
    EXPECT_EQ (Access::harmOsSelector (*editor)->getName(), "OS");
    EXPECT_EQ (Access::harmOsSelector (*editor)->getComponentID(), "harmOs");
}

TEST (EditorConstruction, ReadoutTooltips)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);

    // A band knob's readout says exactly what its dial says; the other five add the exact-entry hint.
    for (int b = 0; b < 6; ++b)
    {
        for (auto* knob : Access::band (*editor, b).getKnobs())
        {
            EXPECT_TRUE (knob->slider.getTooltip().isNotEmpty());
            // A band knob's readout copies the slider's tooltip exactly, without the exact-entry
            // hint.
            EXPECT_EQ (knob->readout.getTooltip(), knob->slider.getTooltip());
        }
    }

    for (auto* knob : Access::globalKnobs (*editor))
    {
        EXPECT_TRUE (knob->slider.getTooltip().isNotEmpty());
        EXPECT_EQ (knob->readout.getTooltip(), knob->slider.getTooltip() + exactEntryHint);
    }

    // fromUTF8 because the expected text holds an em dash, and the next one holds a plus-minus
    // sign.
    EXPECT_EQ (Access::band (*editor, 2).thresholdKnob->slider.getTooltip(),
               juce::String::fromUTF8 ("THRESHOLD — level separating upward lift from downward compression; "
                                       "-60 to 0 dB, double-click resets"));
    EXPECT_EQ (Access::globalKnobs (*editor)[4]->slider.getTooltip(),
               juce::String::fromUTF8 ("OUTPUT — final output trim; ±24 dB, double-click resets"));
}

TEST (EditorConstruction, KnobsShowTheirValues)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    // Global knobs 0 to 4 are harmIn, harmOut, lookaheadMs, mix and outputTrim. Band knobs 0, 1,
    // 3, 4, 6 and 7 are the ones listed in the cases below.
    const auto globals = Access::globalKnobs (e);
    const auto band1 = Access::band (e, 0).getKnobs();

    struct Case
    {
        qfnui::PrecisionKnob* knob;
        const char* id;
        float value;
        const char* dial;
        const char* readout;
    };
    // The dial and readout may format differently: -18.0 dB against -18 dB, or 4.00:1 against 4:1.
    // Range at 60 shows MAX, but at 59.9 shows the number. A zero high-pass frequency or lookahead
    // shows OFF, and 0.455 shows as 45.5 %.
    const Case cases[] {
        { band1[0], "band1_thresh", -18.0f, "-18.0 dB", "-18 dB" },
        { band1[1], "band1_ratio", 4.0f, "4.00:1", "4:1" },
        { band1[4], "band1_release", 120.0f, "120 ms", "120 ms" },
        { band1[6], "band1_range", 60.0f, "MAX", "MAX" },
        { band1[6], "band1_range", 59.9f, "59.9 dB", "59.9 dB" },
        { band1[7], "band1_detHpfHz", 0.0f, "OFF", "OFF" },
        { band1[7], "band1_detHpfHz", 120.0f, "120 Hz", "120 Hz" },
        { globals[0], "harmIn", 0.455f, "45.5 %", "45.5 %" },
        { globals[2], "lookaheadMs", 0.0f, "OFF", "OFF" },
        { globals[2], "lookaheadMs", 2.5f, "2.5 ms", "2.5 ms" },
        { globals[3], "mix", 1.0f, "100 %", "100 %" },
        { globals[3], "mix", 0.5f, "50 %", "50 %" },
        { globals[4], "outputTrim", -3.5f, "-3.5 dB", "-3.5 dB" },
    };

    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.value);
        // Gives queued message-thread work time to reach the readout before its text is read.
        testing_support::runMessageLoopFor (5);
        // The stored value is read back, so the dial is formatted from what the parameter kept
        // rather than from the value asked for.
        const auto v = getPlain (processor, c.id);
        EXPECT_EQ (c.knob->slider.getTextFromValue (v), c.dial) << c.id << " at " << c.value;
        EXPECT_EQ (c.knob->readout.getValueText(), c.readout) << c.id << " at " << c.value;
    }
}

TEST (EditorConstruction, ReadoutsReadTypedValues)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    const auto globals = Access::globalKnobs (e);
    const auto band1 = Access::band (e, 0).getKnobs();

    struct Case
    {
        qfnui::PrecisionKnob* knob;
        const char* id;
        const char* typed;
        float expected;
    };
    // Typed units are converted: 0.05 s gives 50 ms, 0.2k and 0.2 kHz give 200 Hz, and harmIn's 45
    // gives the fraction 0.45. Case and surrounding spaces are ignored, as in max and " OFF ". A
    // bare 6 is read as a ratio, and mix accepts 150%.
    const Case cases[] {
        { band1[0], "band1_thresh", "-12 dB", -12.0f }, { band1[0], "band1_thresh", "-24dB", -24.0f },
        { band1[1], "band1_ratio", "4:1", 4.0f },       { band1[1], "band1_ratio", "6", 6.0f },
        { band1[3], "band1_attack", "0.05 s", 50.0f },  { band1[4], "band1_release", "0.5 s", 500.0f },
        { band1[6], "band1_range", "max", 60.0f },      { band1[6], "band1_range", "24", 24.0f },
        { band1[7], "band1_detHpfHz", "0.2k", 200.0f }, { band1[7], "band1_detHpfHz", "0.2 kHz", 200.0f },
        { band1[7], "band1_detHpfHz", "off", 0.0f },    { globals[0], "harmIn", "45", 0.45f },
        { globals[1], "harmOut", "30 %", 0.3f },        { globals[2], "lookaheadMs", " OFF ", 0.0f },
        { globals[2], "lookaheadMs", "0.002 s", 2.0f }, { globals[3], "mix", "150%", 1.5f },
        { globals[4], "outputTrim", "-6 dB", -6.0f },
    };

    for (const auto& c : cases)
    {
        auto& readout = c.knob->readout;
        readout.showEditor();
        readout.getTextEditor().setText (c.typed, false);
        // commitText reports whether the typed text was accepted and set.
        EXPECT_TRUE (readout.commitText()) << c.id << " \"" << c.typed << '"';
        testing_support::runMessageLoopFor (5);
        // The tolerance is 0.001 in the parameter's own units.
        EXPECT_NEAR (getPlain (processor, c.id), c.expected, 1.0e-3f) << c.id << " \"" << c.typed << '"';
    }

    // ATTACK reads 1.5 s as 1500 ms, beyond its range: the entry is refused and the value stays.
    setPlain (processor, "band1_attack", 10.0f);
    auto& attack = band1[3]->readout;
    attack.showEditor();
    attack.getTextEditor().setText ("1.5 s", false);
    EXPECT_FALSE (attack.commitText());
    // Closes the text editor without applying what was typed.
    attack.cancelEdit();
    EXPECT_FLOAT_EQ (getPlain (processor, "band1_attack"), 10.0f);
}
