// The editor worked with the keyboard alone, through the window's peer: the editor takes the focus as its window
// shows, Tab walks the harmonics row as it is laid out and the selectors show their focus ring while they hold the
// focus, every crossover can be chosen and moved from the display, Space presses a focused button and Escape closes
// the update card.

#include "EditorTestSupport.h"

#include "support/RepaintProbe.h"

#include <cmath>
#include <functional>

using namespace editor_testing;
using testing_support::RepaintProbe;

namespace
{
/** A processor with its editor shown; the intro has ended, so no frame repaints the controls by itself. */
struct KeyboardSession
{
    KeyboardSession()
    {
        editor.show();
        Access::finishIntro (*editor);
        testing_support::runMessageLoopFor (50);
    }

    bool key (const juce::KeyPress& k) { return editor.window().key (k); }
    bool tab() { return key (juce::KeyPress (juce::KeyPress::tabKey)); }

    bool shiftTab()
    {
        // The framework reads Shift from its global state, which a real Shift key sets before the Tab arrives.
        editor.window().holdKeys (juce::ModifierKeys::shiftModifier);
        const auto used = key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        editor.window().holdKeys ({});
        return used;
    }

    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    QuillfenAudioProcessor processor;
    EditorUnderTest editor { processor };
};

juce::String nameOf (juce::Component* c)
{
    return c == nullptr ? juce::String ("nothing") : c->getName() + " (" + c->getComponentID() + ")";
}

/** Whether the display draws a crossover line in the accent colour (as the focused one is drawn). */
bool drawnInAccent (SpectrumCrossoverDisplay& display, float hz)
{
    const auto plot = display.getPlot();
    const auto image = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
    const auto x = (int) std::floor (plot.xForHz (hz));
    const auto y = juce::roundToInt (plot.height * 0.6f);

    for (int column = x - 1; column <= x + 1; ++column)
        if (const auto pixel = image.getPixelAt (column, y); pixel.getRed() > 180 && pixel.getGreen() < 110)
            return true;

    return false;
}
} // namespace

TEST (EditorKeyboard, TheEditorTakesTheFocusAsItsWindowShows)
{
    // A standalone window that gains the system's focus with nothing in it focused keeps the focus itself; in a
    // host's window nothing has it at first. Either way the keys are meant for the editor, but once the focus has
    // been in, nobody having it means the user went elsewhere.
    const struct
    {
        const char* name;
        bool windowHoldsIt, focusWasIn;
        float msShownWithout;
        bool taken;
    } cases[] {
        { "the window holds it", true, false, 0.0f, true },
        { "the window holds it again later", true, true, 0.0f, true },
        { "nobody has it yet", false, false, 0.0f, true },
        { "nobody has it after it was in", false, true, 0.0f, false },
        { "nobody has had it for two seconds", false, false, 2000.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardSession s;
        auto& e = *s.editor;
        auto& window = s.editor.window().getWindow();
        Access::keyboardFocusTaken (e) = c.focusWasIn;
        Access::msShownWithoutFocus (e) = c.msShownWithout;

        if (c.windowHoldsIt)
        {
            window.setWantsKeyboardFocus (true);
            ASSERT_TRUE (testing_support::takeKeyboardFocus (window));
        }
        else
        {
            juce::Component::unfocusAllComponents();
        }

        // Frames by hand and no messages between them, so no focus event of the display (which other test programs
        // share) moves the focus meanwhile.
        for (int frame = 0; frame < 10; ++frame)
            Access::onFrame (e, 16.0f);

        EXPECT_EQ (e.hasKeyboardFocus (true), c.taken);

        if (c.taken)
        {
            EXPECT_TRUE (s.key (juce::KeyPress ('3', {}, '3')));
            EXPECT_EQ (Access::selectedBand (e), 2);
        }
    }
}

TEST (EditorKeyboard, TabWalksTheHarmonicsRowLeftToRightAndTheSelectorsShowTheirRing)
{
    KeyboardSession s;
    auto& e = *s.editor;
    auto* mode = Access::harmInModeSelector (e);
    auto* os = Access::harmOsSelector (e);
    auto& comp = Access::harmCompButton (e);
    auto* inDrive = Access::globalKnobs (e)[0];
    auto* outExciter = Access::globalKnobs (e)[1];
    ASSERT_TRUE (mode != nullptr && os != nullptr);

    // OS and COMP act on the audible drive only and are disabled (and skipped by Tab) without it.
    auto* harmInMode = s.processor.apvts.getParameter ("harmInMode");
    harmInMode->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return os->isEnabled() && comp.isEnabled(); }));

    auto* modeProbe = new RepaintProbe();
    auto* osProbe = new RepaintProbe();
    mode->setCachedComponentImage (modeProbe);
    os->setCachedComponentImage (osProbe);

    // From the last stop inside IN DRIVE: MODE, OS, COMP, then OUT EXCITER.
    ASSERT_TRUE (testing_support::takeKeyboardFocus (inDrive->readout));

    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    const std::function<bool (juce::Component*)> expected[] {
        [&] (juce::Component* c) { return c == mode; },
        [&] (juce::Component* c) { return c == os; },
        [&] (juce::Component* c) { return c == &comp; },
        [&] (juce::Component* c) { return c == outExciter || outExciter->isParentOf (c); },
    };
    const char* names[] { "MODE", "OS", "COMP", "OUT EXCITER" };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        // The ring follows the focus at once: a selector asks to be painted as it gains and as it loses it.
        modeProbe->repaints = osProbe->repaints = 0;
        ASSERT_TRUE (s.tab()) << names[i];
        ASSERT_TRUE (expected[i](focused())) << "expected " << names[i] << ", got " << nameOf (focused());

        const auto modeRepainted = modeProbe->repaints > 0, osRepainted = osProbe->repaints > 0;
        EXPECT_EQ (modeRepainted, i <= 1) << names[i];
        EXPECT_EQ (osRepainted, i == 1 || i == 2) << names[i];
    }

    EXPECT_TRUE (mode->hasKeyboardFocus (false) == false && os->hasKeyboardFocus (false) == false);
    mode->setCachedComponentImage (nullptr);
    os->setCachedComponentImage (nullptr);
}

TEST (EditorKeyboard, EveryCrossoverCanBeChosenAndMovedFromTheDisplay)
{
    KeyboardSession s;
    auto& e = *s.editor;
    auto& display = Access::display (e);
    const auto& header = Access::headerButtons (e);

    // The display follows the header: Tab enters it at crossover 1, which it marks.
    ASSERT_TRUE (testing_support::takeKeyboardFocus (*header[6]));
    ASSERT_TRUE (s.tab());
    ASSERT_TRUE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getKeyboardCrossover(), 0);
    EXPECT_TRUE (drawnInAccent (display, 120.0f));
    EXPECT_FALSE (drawnInAccent (display, 350.0f));

    // Each crossover in turn: a Right arrow moves it a semitone up.
    const struct
    {
        const char* id;
        float before, after;
    } crossovers[] { { "xover1", 120.0f, 123.0f },
                     { "xover2", 350.0f, 370.0f },
                     { "xover3", 1000.0f, 1047.0f },
                     { "xover4", 3500.0f, 3520.0f },
                     { "xover5", 10000.0f, 10548.0f } };

    for (int i = 0; i < 5; ++i)
    {
        const auto& c = crossovers[i];

        if (i > 0)
        {
            ASSERT_TRUE (s.tab()) << c.id;
        }

        ASSERT_EQ (display.getKeyboardCrossover(), i) << c.id;
        EXPECT_TRUE (drawnInAccent (display, c.before)) << c.id;
        EXPECT_EQ (s.plain (c.id), c.before);
        EXPECT_TRUE (s.key (juce::KeyPress (juce::KeyPress::rightKey))) << c.id;
        EXPECT_EQ (s.plain (c.id), c.after);
    }

    // Past crossover 5 Tab leaves the display; Shift+Tab comes back in at crossover 5.
    s.tab();
    EXPECT_FALSE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getKeyboardCrossover(), -1);

    s.shiftTab();
    ASSERT_TRUE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getKeyboardCrossover(), 4);
    s.shiftTab();
    EXPECT_EQ (display.getKeyboardCrossover(), 3);

    // A click on the plot is no keyboard work: no crossover is marked until a key is used.
    s.editor.window().click (s.editor.centreOf (display).withY (300.0f));
    ASSERT_TRUE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getKeyboardCrossover(), -1);
    display.cancelInteraction();
}

TEST (EditorKeyboard, SpacePressesTheFocusedButton)
{
    KeyboardSession s;
    auto& e = *s.editor;
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ');

    // COMP takes part with the audible drive only.
    s.processor.apvts.getParameter ("harmInMode")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return Access::harmCompButton (e).isEnabled(); }));

    const struct
    {
        const char* name;
        juce::Button* button;
        std::function<bool()> pressed;
    } cases[] {
        { "LINK ALL", Access::headerButtons (e)[5], [&] { return s.processor.isLinkAll(); } },
        { "COMP", &Access::harmCompButton (e), [&] { return s.plain ("harmComp") > 0.5f; } },
        { "B", Access::headerButtons (e)[1], [&] { return s.processor.isUsingB(); } },
    };

    for (const auto& c : cases)
    {
        const auto before = c.pressed();
        ASSERT_TRUE (testing_support::takeKeyboardFocus (*c.button)) << c.name;
        EXPECT_TRUE (s.key (space)) << c.name;
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return c.pressed() != before; }, 2000)) << c.name;
    }
}

TEST (EditorKeyboard, EscapeClosesTheUpdateCardAndGivesTheFocusBack)
{
    KeyboardSession s;
    auto& e = *s.editor;
    auto* notice = Access::updateNotice (e);
    ASSERT_NE (notice, nullptr);
    auto& linkAll = *Access::headerButtons (e)[5];
    ASSERT_TRUE (testing_support::takeKeyboardFocus (linkAll));

    notice->openCard();
    ASSERT_TRUE (notice->isCardOpen());
    EXPECT_TRUE (notice->getCard().hasKeyboardFocus (true));

    // Tab goes round the card's own buttons while it is open.
    s.tab();
    EXPECT_TRUE (notice->getCard().hasKeyboardFocus (true));

    EXPECT_TRUE (s.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (notice->isCardOpen());
    EXPECT_FALSE (notice->getCard().isVisible());
    EXPECT_TRUE (linkAll.hasKeyboardFocus (false));
    EXPECT_FALSE (s.processor.isLinkAll());
}
