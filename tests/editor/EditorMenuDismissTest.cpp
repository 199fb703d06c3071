// A click outside an open menu of the editor only closes the menu. The clicks go through the display server, as a
// person's do, to whichever window lies under the pointer, menus included.

#include "EditorTestSupport.h"

#include "support/DisplayPointer.h"

#include "plugin/Parameters.h"

#include <filesystem>
#include <memory>
#include <utility>

using namespace editor_testing;

namespace
{
/** The open pop-up menu in front (a sub-menu while one is open), found as assistive technology finds it. */
juce::Component* openMenu()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* handler = modal != nullptr ? modal->getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu ? modal : nullptr;
}

juce::Component* menuItem (juce::Component& menu, const juce::String& title)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
            return child;

    return nullptr;
}

enum class Menu
{
    presets,
    presetSubMenu,
    options,
    valueBoxText
};

const char* nameOf (Menu menu)
{
    switch (menu)
    {
        case Menu::presets:
            return "preset menu";
        case Menu::presetSubMenu:
            return "preset menu's sub-menu";
        case Menu::options:
            return "options menu";
        case Menu::valueBoxText:
            return "value box's text menu";
    }

    return "";
}

/** The editor in a window with one saved user preset, the intro over and the keyboard focus on band 1's RATIO. */
struct MenuEditor
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor { processor };
    std::filesystem::path folder;

    MenuEditor()
    {
        editor.show();
        Access::finishIntro (*editor);
        folder = Access::presetManager (*editor).getPresetFolders().folders.front();
        std::filesystem::remove_all (folder);
        Access::presetManager (*editor).saveWithName ("Kept");
        ratio().slider.grabKeyboardFocus();
    }

    ~MenuEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.close();
        testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        std::filesystem::remove_all (folder);
    }

    qfnui::PrecisionKnob& ratio() { return *Access::band (*editor, 0).getKnobs()[1]; }
    SpectrumCrossoverDisplay& display() { return Access::display (*editor); }
    juce::Component& presetBox() { return Access::presetBox (*editor); }
    juce::Component& optionsButton() { return *Access::headerButtons (*editor)[6]; }

    float soloOfBand1() { return plain (bandParameterId (0, "solo")); }
    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        testing_support::runMessageLoopFor (50);
    }

    static juce::Point<int> onScreen (const juce::Component& c, juce::Point<float> local)
    {
        return c.localPointToGlobal (local).roundToInt();
    }

    static juce::Point<int> centreOnScreen (const juce::Component& c)
    {
        return onScreen (c, c.getLocalBounds().getCentre().toFloat());
    }

    juce::Point<int> soloBadgeOfBand1()
    {
        return onScreen (display(), display().getBadgeBounds (0, false).getCentre());
    }

    /** The middle of band 3's area, low in the plot, clear of its handles and badges. */
    juce::Point<int> areaOfBand3()
    {
        auto& d = display();
        const auto plot = d.getPlot();
        const auto y = plot.height - 6.0f;
        const SpectrumCrossoverDisplay::HitTarget band3 { SpectrumCrossoverDisplay::band, 2 };
        float left = -1.0f, right = -1.0f;

        for (float x = plot.left; x < plot.left + plot.width; x += 1.0f)
        {
            if (d.getHitAt ({ x, y }) == band3)
            {
                left = left < 0.0f ? x : left;
                right = x;
            }
        }

        EXPECT_GE (left, 0.0f) << "no free point in band 3";
        return onScreen (d, { (left + right) * 0.5f, y });
    }

    /** Clicks there through the display; the program has handled the click and what it set off on return. */
    static void clickAt (juce::Point<int> screenPosition, int button = 1)
    {
        ASSERT_TRUE (testing_support::clickOnDisplay (screenPosition, button));
    }

    /** A click where the pointer already is, as soon as the program has handled the one before. */
    static void clickAgain() { ASSERT_TRUE (testing_support::clickWherePointerIs()); }

    /** A click at the same place soon after another would count as its double-click. */
    static void waitOutDoubleClick()
    {
        testing_support::runMessageLoopFor (juce::MouseEvent::getDoubleClickTimeout() + 100);
    }

    /** Opens the menu as a person does, and returns its window once it is showing. */
    juce::Component* open (Menu menu)
    {
        switch (menu)
        {
            case Menu::presets:
            case Menu::presetSubMenu:
                clickAt (centreOnScreen (presetBox()));
                break;
            case Menu::options:
                clickAt (centreOnScreen (optionsButton()));
                break;
            case Menu::valueBoxText:
                ratio().readout.showEditor();
                clickAt (centreOnScreen (ratio().readout.getTextEditor()), 3);
                break;
        }

        if (! testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }, 2000))
            return nullptr;

        if (menu != Menu::presetSubMenu)
            return openMenu();

        // The pointer resting on the item opens the sub-menu.
        auto* root = openMenu();
        auto* item = menuItem (*root, "Rename preset");

        if (item == nullptr || ! testing_support::movePointerOnDisplay (centreOnScreen (*item)))
            return nullptr;

        testing_support::runMessageLoopUntil ([root] { return openMenu() != nullptr && openMenu() != root; }, 2000);
        return openMenu() != root ? openMenu() : nullptr;
    }

    /** The control whose click opened the menu: a click on it while the menu is open does not open it again. */
    juce::Component& ownerOf (Menu menu) { return menu == Menu::options ? optionsButton() : presetBox(); }
};

/** Whether a window of an open menu lies over that point of the screen. */
bool menuWindowsCover (juce::Point<int> screenPosition)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto& window = juce::ComponentPeer::getPeer (i)->getComponent();
        auto* handler = window.getAccessibilityHandler();

        if (handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu && window.isVisible() &&
            window.getScreenBounds().contains (screenPosition))
            return true;
    }

    return false;
}

/** Whether the preset box and band 1's S badge of each editor lie on the screen, with the upper window not over
    the lower one's. */
bool bothWindowsReachable (MenuEditor& lower, MenuEditor& upper, juce::Rectangle<int> screen)
{
    const auto upperArea = upper.editor.window().getWindow().getScreenBounds();

    for (auto* m : { &lower, &upper })
    {
        for (const auto target : { MenuEditor::centreOnScreen (m->presetBox()), m->soloBadgeOfBand1() })
        {
            if (! screen.contains (target) || (m == &lower && upperArea.contains (target)))
                return false;
        }
    }

    return true;
}

/** When a click's press and release come, counted from the moment a menu's window closes, and how long the
    program's message loop stays busy from then, as a host's may. */
struct ClickOnItsWay
{
    /** Negative: no click comes. */
    int pressAfterMs = 0;
    /** Negative: the button stays down until the program has seen the press. */
    int releaseAfterMs = -1;
    int loopBusyMs = 0;
};

/** Clicks where the pointer is as a menu's window closes, without waiting for the program: a window manager hands a
    click on as soon as it has moved the focus, so the press is on its way as the menu closes on losing it. A press or
    release due while the loop is busy is made meanwhile. */
class ClickAsTheMenuCloses final : private juce::ComponentListener
{
public:
    ClickAsTheMenuCloses (juce::Component& menuWindow, ClickOnItsWay timing)
        : window (&menuWindow)
        , click (timing)
    {
        menuWindow.addComponentListener (this);
    }

    ~ClickAsTheMenuCloses() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
    }

    bool hasStarted() const noexcept { return started; }
    bool hasPressed() const noexcept { return progress->pressed; }
    bool isReleased() const noexcept { return progress->released; }

private:
    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible())
            start();
    }

    void componentBeingDeleted (juce::Component&) override { start(); }

    void start()
    {
        if (std::exchange (started, true))
            return;

        if (click.pressAfterMs == 0)
            progress->pressed = testing_support::sendButtonPress();

        // Right after the menu has closed, whatever else the closing set off.
        if (click.loopBusyMs > 0)
            juce::MessageManager::callAsync (
                [click = click, progress = progress, closedAtMs = juce::Time::getMillisecondCounter()]
                { runBusyLoop (click, closedAtMs, *progress); });
    }

    struct Progress
    {
        bool pressed = false, released = false;
    };

    static void runBusyLoop (ClickOnItsWay click, juce::uint32 closedAtMs, Progress& progress)
    {
        const auto waitUntil = [closedAtMs] (int ms)
        {
            if (const auto elapsedMs = (int) (juce::Time::getMillisecondCounter() - closedAtMs); elapsedMs < ms)
                juce::Thread::sleep (ms - elapsedMs);
        };

        if (! progress.pressed && click.pressAfterMs > 0 && click.pressAfterMs < click.loopBusyMs)
        {
            waitUntil (click.pressAfterMs);
            progress.pressed = testing_support::sendButtonPress();
        }

        if (progress.pressed && click.releaseAfterMs >= 0 && click.releaseAfterMs < click.loopBusyMs)
        {
            waitUntil (click.releaseAfterMs);
            progress.released = testing_support::sendButtonRelease();
        }

        waitUntil (click.loopBusyMs);
    }

    juce::Component::SafePointer<juce::Component> window;
    const ClickOnItsWay click;
    bool started = false;
    /** Shared with the busy loop, which may run after a failed test has gone on. */
    const std::shared_ptr<Progress> progress = std::make_shared<Progress>();
};

/** No menu nor anything else modal is left once the menu has closed. */
bool nothingModal()
{
    return testing_support::runMessageLoopUntil (
        [] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
}
} // namespace

TEST (EditorMenuDismiss, TheClickThatClosesAMenuDoesNothingElse)
{
    enum class Target
    {
        soloBadgeOfBand1,
        areaOfBand3,
        menuOwner
    };

    struct Case
    {
        Menu menu;
        Target target;
    };

    const Case cases[] {
        { Menu::presets, Target::soloBadgeOfBand1 },
        { Menu::presets, Target::areaOfBand3 },
        { Menu::presets, Target::menuOwner },
        { Menu::presetSubMenu, Target::soloBadgeOfBand1 },
        { Menu::presetSubMenu, Target::menuOwner },
        { Menu::options, Target::soloBadgeOfBand1 },
        { Menu::options, Target::areaOfBand3 },
        { Menu::options, Target::menuOwner },
        { Menu::valueBoxText, Target::soloBadgeOfBand1 },
        { Menu::valueBoxText, Target::areaOfBand3 },
    };

    for (const auto& c : cases)
    {
        const char* targetNames[] { "band 1's S badge", "band 3's area", "the menu's own control" };
        SCOPED_TRACE (juce::String (nameOf (c.menu)) + ", closed by a click on " + targetNames[(int) c.target]);
        MenuEditor m;

        auto* menu = m.open (c.menu);
        ASSERT_NE (menu, nullptr);
        const auto programBefore = m.processor.getCurrentProgram();
        auto* focusBefore = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focusBefore, nullptr);

        const auto target = c.target == Target::soloBadgeOfBand1 ? m.soloBadgeOfBand1()
                            : c.target == Target::areaOfBand3    ? m.areaOfBand3()
                                                                 : MenuEditor::centreOnScreen (m.ownerOf (c.menu));

        ASSERT_FALSE (menuWindowsCover (target)) << "the click would land on the menu";

        if (c.target == Target::menuOwner)
            MenuEditor::waitOutDoubleClick();

        MenuEditor::clickAt (target);

        EXPECT_EQ (openMenu(), nullptr);
        EXPECT_TRUE (nothingModal());
        EXPECT_EQ (m.soloOfBand1(), 0.0f);
        EXPECT_EQ (Access::selectedBand (*m.editor), 0);
        EXPECT_EQ (m.display().getSelectedBand(), 0);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusBefore);
        EXPECT_EQ (m.processor.getCurrentProgram(), programBefore);

        // The next click acts as usual.
        MenuEditor::waitOutDoubleClick();
        MenuEditor::clickAt (target);

        switch (c.target)
        {
            case Target::soloBadgeOfBand1:
                EXPECT_EQ (m.soloOfBand1(), 1.0f);
                break;
            case Target::areaOfBand3:
                EXPECT_EQ (Access::selectedBand (*m.editor), 2);
                break;
            case Target::menuOwner:
                EXPECT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }, 2000));
                break;
        }
    }
}

TEST (EditorMenuDismiss, AMenuClosedAnyOtherWayLeavesNothingInTheWay)
{
    enum class Way
    {
        escape,
        itemChosen,
        editorDeleted
    };

    struct Case
    {
        Menu menu;
        Way way;
        const char* item;
    };

    const Case cases[] {
        { Menu::presets, Way::escape, nullptr },
        { Menu::presets, Way::itemChosen, "Vocal De-Ess" },
        { Menu::presets, Way::editorDeleted, nullptr },
        { Menu::presetSubMenu, Way::escape, nullptr },
        { Menu::options, Way::escape, nullptr },
        { Menu::options, Way::itemChosen, "Low Latency (suppress input OS)" },
        { Menu::options, Way::editorDeleted, nullptr },
    };

    for (const auto& c : cases)
    {
        const char* wayNames[] { "Escape", "an item chosen", "the editor deleted" };
        SCOPED_TRACE (juce::String (nameOf (c.menu)) + ", closed by " + wayNames[(int) c.way]);
        MenuEditor m;

        auto* menu = m.open (c.menu);
        ASSERT_NE (menu, nullptr);

        switch (c.way)
        {
            case Way::escape:
                m.editor.window().key (juce::KeyPress (juce::KeyPress::escapeKey));
                break;

            case Way::itemChosen:
            {
                // A menu takes no choice in its first quarter second, as a person's hand could not make one.
                testing_support::runMessageLoopFor (300);
                auto* item = menuItem (*menu, c.item);
                ASSERT_NE (item, nullptr) << c.item;
                MenuEditor::clickAt (MenuEditor::centreOnScreen (*item));
                break;
            }

            case Way::editorDeleted:
                m.editor.close();
                break;
        }

        EXPECT_TRUE (nothingModal());

        if (c.way == Way::editorDeleted)
            continue;

        // The first click after acts at once.
        MenuEditor::clickAt (m.soloBadgeOfBand1());
        EXPECT_EQ (m.soloOfBand1(), 1.0f);
    }
}

TEST (EditorMenuDismiss, TheClickAfterTheOneThatClosedAMenuIsASingleClick)
{
    enum class Target
    {
        ratioDial,
        thresholdOfBand2,
        crossover2
    };

    struct Case
    {
        const char* name;
        Target target;
    };

    // What a double-click there does: the dial and the threshold go back to their defaults, the crossover opens
    // its entry box.
    const Case cases[] {
        { "RATIO's dial", Target::ratioDial },
        { "band 2's threshold line", Target::thresholdOfBand2 },
        { "crossover 2's handle", Target::crossover2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuEditor m;
        m.set (bandParameterId (0, "ratio"), 8.0f);
        m.set (bandParameterId (1, "thresh"), -30.0f);

        auto& d = m.display();
        const auto plot = d.getPlot();
        const auto target = c.target == Target::ratioDial ? MenuEditor::centreOnScreen (m.ratio().slider)
                            : c.target == Target::thresholdOfBand2
                                ? MenuEditor::onScreen (
                                      d, { (plot.xForHz (120.0f) + plot.xForHz (350.0f)) / 2.0f, plot.yForDb (-30.0f) })
                                : MenuEditor::onScreen (d, { plot.xForHz (350.0f), plot.height - 6.0f });

        const auto acted = [&]
        {
            switch (c.target)
            {
                case Target::ratioDial:
                    return m.plain (bandParameterId (0, "ratio")) != 8.0f;
                case Target::thresholdOfBand2:
                    return m.plain (bandParameterId (1, "thresh")) != -30.0f;
                case Target::crossover2:
                    return d.getCrossoverEntry (1).isEditing();
            }

            return false;
        };

        ASSERT_NE (m.open (Menu::options), nullptr);
        ASSERT_FALSE (menuWindowsCover (target));

        // The click that closes the menu, and at once a second one on the same spot.
        MenuEditor::clickAt (target);
        MenuEditor::clickAgain();
        EXPECT_FALSE (acted());

        // A double-click made afterwards still is one.
        MenuEditor::waitOutDoubleClick();
        ASSERT_TRUE (testing_support::doubleClickWherePointerIs());
        EXPECT_TRUE (acted());
        d.cancelInteraction();
    }
}

TEST (EditorMenuDismiss, AClickThatTookTheFocusFromAMenuOnlyClosesItInAnyOfTheProgramsWindows)
{
    // A window manager gives the system's focus to the window clicked before the click itself arrives; the menu,
    // finding the program without the focus, closes first. A press within a quarter second of the close is that
    // click, however late a busy message loop hands it on; a later one is a click of its own.
    struct Case
    {
        const char* name;
        bool menuInTheUpperWindow;
        bool clickInTheUpperWindow;
        ClickOnItsWay click;
        bool acts = false;
    };

    const Case cases[] {
        { "the menu in one editor, the click in the other's window", false, true, {} },
        { "the menu in the other editor, the click in the first's window", true, false, {} },
        { "the menu and the click in the same editor", false, false, {} },
        { "the same, the loop busy past the wait, the button held", false, false, { 0, -1, 400 } },
        { "the same, the loop busy past the wait, released after 100 ms", false, false, { 0, 100, 400 } },
        { "the same, the loop busy, a click of its own pressed after 300 ms", false, false, { 300, 350, 400 }, true },
        { "the focus taken by another program, no click comes", false, false, { -1 } },
    };

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    SCOPED_TRACE ("a screen of " + juce::String (screen.getWidth()) + "x" + juce::String (screen.getHeight()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuEditor lower, upper;

        // The second window in the screen's far corner, over part of the first.
        auto& upperWindow = upper.editor.window().getWindow();
        upperWindow.setTopLeftPosition (screen.getBottomRight() - upperWindow.getLocalBounds().getBottomRight());
        testing_support::runMessageLoopFor (50);

        if (! bothWindowsReachable (lower, upper, screen))
            GTEST_SKIP() << "A screen of " << screen.getWidth() << "x" << screen.getHeight()
                         << " has no room for two editors whose preset boxes and S badges can both be clicked";

        auto& withMenu = c.menuInTheUpperWindow ? upper : lower;
        auto& clicked = c.clickInTheUpperWindow ? upper : lower;
        const auto target = clicked.soloBadgeOfBand1();

        auto* menuWindow = withMenu.open (Menu::presets);
        ASSERT_NE (menuWindow, nullptr);
        ASSERT_FALSE (menuWindowsCover (target));
        ASSERT_TRUE (testing_support::movePointerOnDisplay (target));

        const auto programBefore = withMenu.processor.getCurrentProgram();
        const auto pressesBefore = juce::Desktop::getInstance().getMouseButtonClickCounter();

        ClickAsTheMenuCloses click { *menuWindow, c.click };
        // The menu closing is how the program hears of it; the click on its way may give the focus straight back.
        ASSERT_TRUE (testing_support::takeFocusFromTheProgram ([&] { return click.hasStarted(); }));

        if (c.click.pressAfterMs >= 0)
        {
            ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return click.hasPressed(); }, 2000));

            if (click.isReleased())
                ASSERT_TRUE (testing_support::runMessageLoopUntilHandled (
                    [&]
                    {
                    return juce::Desktop::getInstance().getMouseButtonClickCounter() != pressesBefore &&
                           ! juce::Desktop::getInstance().getMainMouseSource().isDragging();
                    },
                    2000));
            else
                ASSERT_TRUE (testing_support::releaseButtonOnDisplay());
        }

        EXPECT_TRUE (nothingModal());
        EXPECT_EQ (clicked.soloOfBand1(), c.acts ? 1.0f : 0.0f);
        EXPECT_EQ (withMenu.processor.getCurrentProgram(), programBefore);

        // The next click acts as usual.
        MenuEditor::waitOutDoubleClick();
        MenuEditor::clickAt (target);
        EXPECT_EQ (clicked.soloOfBand1(), c.acts ? 0.0f : 1.0f);
    }
}

TEST (EditorMenuDismiss, AValueBoxCountsNoClickThatClosedAMenu)
{
    enum class Start
    {
        fieldTextMenu,
        optionsMenuThenReturn,
        crossoverFieldTextMenu
    };

    struct Case
    {
        const char* name;
        Start start;
    };

    // What a double-click would do there: select a word, keep the whole value selected, open the box again.
    const Case cases[] {
        { "a click in RATIO's open field after its text menu closed", Start::fieldTextMenu },
        { "a click in RATIO's field, opened by Return after the options menu closed", Start::optionsMenuThenReturn },
        { "a click on crossover 2's open box after its field's text menu closed", Start::crossoverFieldTextMenu },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuEditor m;
        m.set (bandParameterId (0, "ratio"), 8.0f);

        auto& readout = m.ratio().readout;
        auto& entry = m.display().getCrossoverEntry (1);
        const auto onCrossover = c.start == Start::crossoverFieldTextMenu;
        auto& box = onCrossover ? static_cast<ostryn4::ui::ParameterValueEntry&> (entry) : readout;
        auto& field = box.getTextEditor();

        if (onCrossover)
            m.display().showCrossoverEntry (1);

        // Into the field's text, or (on the crossover's box) onto its caption, clear of the field.
        const auto target = onCrossover ? MenuEditor::onScreen (entry, { entry.getWidth() / 2.0f, 5.0f })
                                        : MenuEditor::onScreen (field, { 14.0f, field.getHeight() / 2.0f });

        if (c.start == Start::optionsMenuThenReturn)
        {
            ASSERT_NE (m.open (Menu::options), nullptr);
            MenuEditor::clickAt (target);
            ASSERT_TRUE (nothingModal());
            readout.grabKeyboardFocus();
            m.editor.window().key (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (readout.isEditing());
        }
        else
        {
            if (! onCrossover)
                readout.showEditor();

            ASSERT_TRUE (box.isEditing());
            MenuEditor::clickAt (MenuEditor::centreOnScreen (field), 3);
            ASSERT_TRUE (testing_support::runMessageLoopUntil ([] { return openMenu() != nullptr; }, 2000));
            ASSERT_FALSE (menuWindowsCover (target));
            MenuEditor::clickAt (target);
            ASSERT_TRUE (nothingModal());
        }

        ASSERT_TRUE (box.isEditing());

        // At once the next click on the same spot: a single click.
        MenuEditor::clickAgain();
        testing_support::runMessageLoopFor (50);

        if (onCrossover)
        {
            EXPECT_FALSE (entry.isEditing()) << "the box opened again";
        }
        else
        {
            EXPECT_TRUE (readout.isEditing());
            EXPECT_TRUE (field.getHighlightedRegion().isEmpty()) << "selected: " << field.getHighlightedText();
        }

        m.display().cancelInteraction();
        readout.cancelEdit();
    }
}
