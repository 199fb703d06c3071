// Several editors in one process, each embedded in a frame window that another client (the host) made, at the same
// place inside its frame, as a host embeds them. The pointer moves, clicks and wheels through the display server, as
// a person's does: every event acts in the editor under the pointer, and never in one whose window is closed.

#include "EditorTestSupport.h"

#include "support/DisplayPointer.h"
#include "support/PointerQueryHook.h"
#include "support/ScopedEnvironment.h"
#include "support/TestWindow.h"

#include "plugin/Parameters.h"

#include "support/XTestConnection.h"

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace editor_testing;

namespace
{
/** The host's own X calls, on the tests' display connection: not the framework's. */
struct HostWindowCalls
{
    static HostWindowCalls& get()
    {
        static HostWindowCalls calls;
        return calls;
    }

    Display* display = nullptr;
    decltype (&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype (&::XCreateSimpleWindow) createSimpleWindow = nullptr;
    decltype (&::XMapRaised) mapRaised = nullptr;
    decltype (&::XUnmapWindow) unmapWindow = nullptr;
    decltype (&::XDestroyWindow) destroyWindow = nullptr;
    decltype (&::XMoveWindow) moveWindow = nullptr;
    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XCloseDisplay) closeDisplay = nullptr;
    decltype (&::XSetErrorHandler) setErrorHandler = nullptr;

private:
    HostWindowCalls()
    {
        auto& x = testing_support::XTestConnection::get();
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x.display == nullptr || x11 == nullptr)
            return;

        defaultRootWindow = load<decltype (defaultRootWindow)> (x11, "XDefaultRootWindow");
        createSimpleWindow = load<decltype (createSimpleWindow)> (x11, "XCreateSimpleWindow");
        mapRaised = load<decltype (mapRaised)> (x11, "XMapRaised");
        unmapWindow = load<decltype (unmapWindow)> (x11, "XUnmapWindow");
        destroyWindow = load<decltype (destroyWindow)> (x11, "XDestroyWindow");
        moveWindow = load<decltype (moveWindow)> (x11, "XMoveWindow");
        openDisplay = load<decltype (openDisplay)> (x11, "XOpenDisplay");
        closeDisplay = load<decltype (closeDisplay)> (x11, "XCloseDisplay");
        setErrorHandler = load<decltype (setErrorHandler)> (x11, "XSetErrorHandler");

        if (defaultRootWindow != nullptr && createSimpleWindow != nullptr && mapRaised != nullptr &&
            unmapWindow != nullptr && destroyWindow != nullptr && moveWindow != nullptr && openDisplay != nullptr &&
            closeDisplay != nullptr && setErrorHandler != nullptr)
            display = x.display;
    }

    template <typename Function> static Function load (void* library, const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (library, name));
    }
};

/** A top-level window of the host's, in which it embeds one editor. */
class HostFrame
{
public:
    explicit HostFrame (juce::Rectangle<int> screenArea)
        : area (screenArea)
    {
        auto& x = HostWindowCalls::get();

        if (x.display == nullptr)
            return;

        id = x.createSimpleWindow (x.display, x.defaultRootWindow (x.display), area.getX(), area.getY(),
                                   (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, 0, 0);
        setShown (true);
    }

    ~HostFrame() { close(); }

    /** Destroys the window, as a program does with a popup that has done its work. */
    void close()
    {
        auto& x = HostWindowCalls::get();

        if (id != 0)
        {
            x.destroyWindow (x.display, id);
            testing_support::XTestConnection::get().sync (x.display, False);
        }

        id = 0;
    }

    /** Mapped on top of the host's other frames, or unmapped as a host closes a plug-in's window and keeps its
        editor. */
    void setShown (bool shown)
    {
        auto& x = HostWindowCalls::get();

        if (shown)
            x.mapRaised (x.display, id);
        else
            x.unmapWindow (x.display, id);

        testing_support::XTestConnection::get().sync (x.display, False);
        testing_support::runMessageLoopFor (100);
    }

    Window id = 0;
    const juce::Rectangle<int> area;
};

/** What the host puts into its frame: the editor itself, or a component that holds the editor as the VST3 client's
    content component does (opaque, brought to front by a click). */
enum class Holder
{
    editorItself,
    contentComponent
};

/** One plug-in instance whose editor the host embeds at the top left of a frame of its own. */
class EmbeddedEditor
{
public:
    EmbeddedEditor (juce::Rectangle<int> frameArea, Holder holder)
        : frame (frameArea)
        , editor (dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()))
    {
        editor->setSize (frameArea.getWidth(), frameArea.getHeight());
        juce::Component* desktopComponent = editor.get();

        if (holder == Holder::contentComponent)
        {
            content.setBroughtToFrontOnMouseClick (true);
            content.addAndMakeVisible (*editor);
            content.setBounds (editor->getBounds());
            desktopComponent = &content;
        }

        desktopComponent->setVisible (true);
        desktopComponent->addToDesktop (0, (void*) (juce::pointer_sized_uint) frame.id);
        testing_support::runMessageLoopUntil ([this] { return editor->isShowing(); }, 2000);
        Access::finishIntro (*editor);
    }

    ~EmbeddedEditor()
    {
        editor.reset();
        content.removeFromDesktop();
    }

    qfnui::PrecisionKnob& knob (int index) { return *Access::band (*editor, 0).getKnobs()[(size_t) index]; }
    qfnui::PrecisionKnob& threshold() { return knob (0); }
    qfnui::PrecisionKnob& knee() { return knob (2); }

    float kneeDb() { return processor.apvts.getRawParameterValue (bandParameterId (0, "knee"))->load(); }
    float thresholdDb() { return processor.apvts.getRawParameterValue (bandParameterId (0, "thresh"))->load(); }

    /** Where band 1's threshold line is on the screen, in the middle of the band. */
    juce::Point<int> thresholdLineOnScreen()
    {
        auto& display = Access::display (*editor);
        const auto plot = display.getPlot();
        const juce::Point<float> onLine { plot.xForHz (50.0f), plot.yForDb (thresholdDb()) };
        return frame.area.getPosition() + editor->getLocalPoint (&display, onLine).roundToInt();
    }

    /** Moves the editor's window a pixel and back: the framework measures a window again when it hears that the
        window was configured, as after the framework has made the window's paint image again or the host moved it. */
    void remeasureWindow()
    {
        auto& x = HostWindowCalls::get();
        const auto window = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        x.moveWindow (x.display, window, 1, 0);
        x.moveWindow (x.display, window, 0, 0);
        testing_support::XTestConnection::get().sync (x.display, False);
        testing_support::waitForWindowSystem();
    }

    /** The centre of a child of the editor, in the editor's own coordinates. */
    juce::Point<int> inEditor (const juce::Component& child) const
    {
        return editor->getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

    /** Where a child of the editor really is on the screen: inside the frame, whatever the framework computes. */
    juce::Point<int> onScreen (const juce::Component& child) const
    {
        return frame.area.getPosition() + inEditor (child);
    }

    bool holdsThePointer()
    {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return under != nullptr && (under == editor.get() || editor->isParentOf (under));
    }

    HostFrame frame;
    QuillfenAudioProcessor processor;
    std::unique_ptr<QuillfenAudioProcessorEditor> editor;
    testing_support::TestWindow content;
};

bool fakeButton (int button, bool down)
{
    auto& x = testing_support::XTestConnection::get();

    if (x.display == nullptr)
        return false;

    x.fakeButton (x.display, (unsigned int) button, down ? True : False, CurrentTime);
    x.sync (x.display, False);
    return true;
}

bool wheelNotchUp() { return fakeButton (4, true) && fakeButton (4, false); }

/** The process's X error handler while it lives, as a host installs one (GTK 2's ends the program on any error): it
    counts the errors that reach it, those of the host's own connections apart from all others. */
class HostErrorHandler
{
public:
    HostErrorHandler()
    {
        fromHost = fromElsewhere = 0;
        previous = HostWindowCalls::get().setErrorHandler (&hear);
    }

    ~HostErrorHandler() { HostWindowCalls::get().setErrorHandler (previous); }

    bool isTheProcessHandler() const { return HostWindowCalls::get().setErrorHandler (&hear) == &hear; }

    static XErrorHandler handler() { return &hear; }

    /** Makes a request that fails on a connection of the host's, and waits for the error. */
    static void failRequest (Display* display, Window missingWindow)
    {
        HostWindowCalls::get().destroyWindow (display, missingWindow);
        testing_support::XTestConnection::get().sync (display, False);
    }

    /** The same on a connection that another thread of the host's opens. */
    static void failRequestOnAnotherThread (Window missingWindow)
    {
        std::thread (
            [missingWindow]
            {
            auto& x = HostWindowCalls::get();

            if (auto* display = x.openDisplay (nullptr))
            {
                otherThreadDisplay = display;
                failRequest (display, missingWindow);
                otherThreadDisplay = nullptr;
                x.closeDisplay (display);
            }
        }).join();
    }

    static inline std::atomic<int> fromHost { 0 }, fromElsewhere { 0 };

private:
    static int hear (Display* display, XErrorEvent*)
    {
        if (display == HostWindowCalls::get().display || display == otherThreadDisplay.load())
            ++fromHost;
        else
            ++fromElsewhere;

        return 0;
    }

    static inline std::atomic<Display*> otherThreadDisplay { nullptr };
    XErrorHandler previous = nullptr;
};

/** While it lives, another thread sets an error handler of its own and puts back the one it found, again and again,
    as a host's toolkit or another plug-in may: it counts the handlers it found that were not the host's. */
class ErrorHandlerSwapper
{
public:
    ErrorHandlerSwapper()
        : thread ([this] { run(); })
    {
    }

    ~ErrorHandlerSwapper() { stop(); }

    void stop()
    {
        swapping = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> swaps { 0 }, foreignFinds { 0 };

private:
    void run()
    {
        auto& x = HostWindowCalls::get();
        const XErrorHandler own = [] (Display*, XErrorEvent*) { return 0; };

        while (swapping)
        {
            const auto found = x.setErrorHandler (own);
            x.setErrorHandler (found);
            ++swaps;

            if (found != HostErrorHandler::handler())
                ++foreignFinds;
        }
    }

    std::atomic<bool> swapping { true };
    std::thread thread;
};

/** The frames: two side by side, a third over the lower parts of both, mapped last. */
const juce::Rectangle<int> frameAreas[] { { 0, 0, 924, 660 }, { 960, 0, 924, 660 }, { 480, 540, 924, 660 } };

struct Scene
{
    std::vector<std::unique_ptr<EmbeddedEditor>> editors;

    Scene() = default;

    Scene (int count, Holder holder)
    {
        for (int i = 0; i < count; ++i)
            add (frameAreas[i], holder);
    }

    void add (juce::Rectangle<int> frameArea, Holder holder)
    {
        editors.push_back (std::make_unique<EmbeddedEditor> (frameArea, holder));
    }

    EmbeddedEditor& operator[] (int i) { return *editors[(size_t) i]; }

    /** A spot where only this editor's frame lies: no frame mapped after it covers it. */
    bool uncovered (int i, juce::Point<int> screenPoint)
    {
        for (int later = i + 1; later < (int) editors.size(); ++later)
            if ((*this)[later].frame.area.contains (screenPoint))
                return false;

        return true;
    }
};
} // namespace

TEST (EditorEmbeddedPointer, TheWheelActsInTheEditorUnderThePointerWhicheverWasClickedLast)
{
    struct Case
    {
        const char* name;
        int editors;
        Holder holder;
        int clicked, wheeled;
        bool withoutDisplayVariable = false;
    };

    const Case cases[] {
        { "click in editor 1, wheel over editor 2", 2, Holder::contentComponent, 0, 1 },
        { "DISPLAY unset once the framework is connected", 2, Holder::contentComponent, 0, 1, true },
        { "click in editor 2, wheel over editor 1", 2, Holder::contentComponent, 1, 0 },
        { "the editors themselves on the desktop", 2, Holder::editorItself, 0, 1 },
        { "three editors, click in 1, wheel over 3", 3, Holder::contentComponent, 0, 2 },
        { "three editors, click in 3, wheel over 1", 3, Holder::contentComponent, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<testing_support::ScopedEnvironment> noDisplayVariable;

        if (c.withoutDisplayVariable)
        {
            // The framework's connection and the tests' own are open before.
            juce::Desktop::getInstance();
            ASSERT_NE (HostWindowCalls::get().display, nullptr);
            noDisplayVariable.emplace ("DISPLAY", nullptr);
        }

        Scene scene (c.editors, c.holder);
        auto& clicked = scene[c.clicked];
        auto& wheeled = scene[c.wheeled];

        const auto thresholdSpot = clicked.onScreen (clicked.threshold().slider);
        const auto kneeSpot = wheeled.onScreen (wheeled.knee().slider);
        ASSERT_TRUE (scene.uncovered (c.clicked, thresholdSpot) && scene.uncovered (c.wheeled, kneeSpot));

        ASSERT_TRUE (testing_support::clickOnDisplay (thresholdSpot));
        EXPECT_TRUE (clicked.holdsThePointer());

        // Motion alone never puts the hover, and so the tooltip, into another editor. (Under a resting pointer the
        // framework's target can go empty for a while when it re-measures another embedded window; the next event
        // puts it back.)
        ASSERT_TRUE (testing_support::movePointerOnDisplay (kneeSpot));
        testing_support::runMessageLoopUntil ([&] { return wheeled.holdsThePointer(); }, 5000);

        for (auto& other : scene.editors)
            EXPECT_TRUE (other.get() == &wheeled || ! other->holdsThePointer());

        ASSERT_TRUE (testing_support::turnWheelOnDisplay (1));

        EXPECT_EQ (wheeled.kneeDb(), 0.5f);
        EXPECT_TRUE (wheeled.holdsThePointer());

        for (int i = 0; i < c.editors; ++i)
            EXPECT_TRUE (i == c.wheeled || scene[i].kneeDb() == 0.0f) << "editor " << i + 1;
    }
}

TEST (EditorEmbeddedPointer, AnEditorWhoseWindowIsClosedNeverChanges)
{
    struct Case
    {
        const char* name;
        int editors;
        int closed, wheeled;
    };

    const Case cases[] {
        { "editor 2 clicked last and closed, wheel over editor 1", 2, 1, 0 },
        { "editor 1 clicked last and closed, wheel over editor 2", 2, 0, 1 },
        { "editor 3 clicked last and closed, wheel over editor 2", 3, 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scene scene (c.editors, Holder::contentComponent);
        auto& closed = scene[c.closed];
        auto& wheeled = scene[c.wheeled];

        ASSERT_TRUE (testing_support::clickOnDisplay (closed.onScreen (closed.threshold().slider)));
        closed.frame.setShown (false);

        // Two notches over two knobs, as in a session.
        for (auto* knob : { &wheeled.knee(), &wheeled.knob (3) })
        {
            ASSERT_TRUE (testing_support::movePointerOnDisplay (wheeled.onScreen (knob->slider)));
            ASSERT_TRUE (testing_support::turnWheelOnDisplay (1));
        }

        EXPECT_FALSE (closed.holdsThePointer());
        EXPECT_EQ (wheeled.kneeDb(), 0.5f);

        for (auto* name : { "knee", "attack" })
        {
            auto* p = closed.processor.apvts.getParameter (bandParameterId (0, name));
            EXPECT_EQ (p->getValue(), p->getDefaultValue()) << name << " of the closed editor";
        }
    }
}

TEST (EditorEmbeddedPointer, AFrameShownUnderARestingPointerTakesItsFirstWheelNotch)
{
    // The pointer does not move: the frame's window arrives under it, with a crossing event and no motion.
    Scene scene (2, Holder::contentComponent);
    auto& first = scene[0];
    auto& second = scene[1];

    second.frame.setShown (false);
    ASSERT_TRUE (testing_support::clickOnDisplay (first.onScreen (first.threshold().slider)));
    ASSERT_TRUE (testing_support::movePointerOnDisplay (second.onScreen (second.knee().slider)));
    second.frame.setShown (true);

    ASSERT_TRUE (wheelNotchUp());
    testing_support::runMessageLoopUntil ([&] { return second.kneeDb() != 0.0f; }, 1000);

    EXPECT_EQ (second.kneeDb(), 0.5f);
    EXPECT_EQ (first.kneeDb(), 0.0f);
    EXPECT_TRUE (second.holdsThePointer());
}

TEST (EditorEmbeddedPointer, APressReleasedOverAnotherEditorsWindowClicksNothing)
{
    Scene scene;
    scene.add (frameAreas[0], Holder::contentComponent);
    auto& first = scene[0];
    auto& linkAll = *Access::headerButtons (*first.editor)[5];

    // The second frame, on top, covers the lower half of the first editor's LINK ALL.
    const auto centre = first.onScreen (linkAll);
    scene.add ({ juce::jmax (0, centre.x - 300), centre.y, 924, 660 }, Holder::contentComponent);
    auto& second = scene[1];
    const auto pressed = centre.translated (0, -3), released = centre.translated (0, 4);
    const auto buttonArea = linkAll.getLocalBounds();
    ASSERT_TRUE (buttonArea.contains (buttonArea.getCentre().translated (0, -3)) &&
                 buttonArea.contains (buttonArea.getCentre().translated (0, 4)));
    ASSERT_TRUE (scene.uncovered (0, pressed) && ! scene.uncovered (0, released));

    ASSERT_TRUE (testing_support::movePointerOnDisplay (pressed));
    ASSERT_TRUE (fakeButton (1, true));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 2000));
    ASSERT_TRUE (testing_support::movePointerOnDisplay (released));
    ASSERT_TRUE (fakeButton (1, false));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 2000));
    testing_support::runMessageLoopFor (100);

    EXPECT_FALSE (linkAll.getToggleState());
    EXPECT_FALSE (first.processor.isLinkAll());
    EXPECT_TRUE (second.holdsThePointer());
}

TEST (EditorEmbeddedPointer, ANotchHandledAfterThePointerMovedOnActsWhereItHappened)
{
    // The window system answers for where the pointer is now; a host's busy loop hands an event on later.
    struct Case
    {
        const char* name;
        int wheeled, movedTo;
    };

    const Case cases[] {
        { "notch over editor 1, pointer then in editor 2", 0, 1 },
        { "notch over editor 2, pointer then in editor 1", 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scene scene (2, Holder::contentComponent);
        auto& wheeled = scene[c.wheeled];
        auto& movedTo = scene[c.movedTo];
        ASSERT_TRUE (testing_support::movePointerOnDisplay (wheeled.onScreen (wheeled.knee().slider)));
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return wheeled.holdsThePointer(); }, 5000));

        ASSERT_TRUE (wheelNotchUp());
        ASSERT_TRUE (testing_support::sendPointerMove (movedTo.onScreen (movedTo.knee().slider)));
        testing_support::runMessageLoopUntil ([&] { return wheeled.kneeDb() != 0.0f || movedTo.kneeDb() != 0.0f; },
                                              5000);

        EXPECT_EQ (wheeled.kneeDb(), 0.5f);
        EXPECT_EQ (movedTo.kneeDb(), 0.0f);
    }
}

TEST (EditorEmbeddedPointer, AWindowGoneWhileThePointerIsAskedAboutNeverReachesTheHostsErrorHandler)
{
    // Another program's popup under the pointer goes away between two of the questions on the way down the window
    // tree: the server answers the second with an error, which the host's handler must never hear of.
    Scene scene (2, Holder::contentComponent);
    auto& editor = scene[1];
    const auto spot = editor.onScreen (editor.knee().slider);
    ASSERT_TRUE (testing_support::movePointerOnDisplay (spot));

    HostErrorHandler host;
    HostFrame popup ({ spot.x - 2, spot.y - 2, 5, 5 });
    const auto popupId = popup.id;
    auto* hostDisplay = HostWindowCalls::get().display;
    ASSERT_NE (popupId, 0u);

    const testing_support::PointerQueryHook hook (
        [&] (unsigned long child)
        {
        if (child != popupId || popup.id == 0)
            return;

        popup.close();

        // Meanwhile the host meets errors of its own, on this thread and on another.
        HostErrorHandler::failRequest (hostDisplay, popupId);
        HostErrorHandler::failRequestOnAnotherThread (popupId);
    });

    // A new question rather than the answer kept for the events of the popup's arrival.
    juce::Thread::sleep (2);
    auto& routing = Access::pointerRouting (*editor.editor);
    const auto point = editor.inEditor (editor.knee().slider);
    EXPECT_EQ (routing.claimsPointer (point), std::nullopt);

    EXPECT_EQ (popup.id, 0u) << "the popup went away during the walk";
    EXPECT_EQ (HostErrorHandler::fromElsewhere, 0);
    EXPECT_EQ (HostErrorHandler::fromHost, 2);

    // Afterwards the host's handler is the process's again, and the pointer is found as before.
    EXPECT_TRUE (host.isTheProcessHandler());
    HostErrorHandler::failRequest (hostDisplay, popupId);
    EXPECT_EQ (HostErrorHandler::fromHost, 3);

    juce::Thread::sleep (2);
    EXPECT_EQ (routing.claimsPointer (point), std::optional<bool> (true));
    EXPECT_EQ (HostErrorHandler::fromElsewhere, 0);
}

TEST (EditorEmbeddedPointer, AnotherThreadThatSwapsTheErrorHandlerOnlyEverFindsTheHosts)
{
    // Editors come, ask the window system where the pointer is, and go, while another thread swaps handlers. The
    // framework puts in a handler of its own as it connects: the host's goes in after it.
    juce::Desktop::getInstance();
    HostErrorHandler host;
    ErrorHandlerSwapper swapper;

    {
        Scene scene (2, Holder::contentComponent);
        auto& editor = scene[1];
        ASSERT_TRUE (testing_support::movePointerOnDisplay (editor.onScreen (editor.knee().slider)));
        auto& routing = Access::pointerRouting (*editor.editor);
        const auto point = editor.inEditor (editor.knee().slider);

        for (int question = 0; question < 200; ++question)
        {
            // A new question each time rather than the answer kept for the millisecond.
            juce::Thread::sleep (1);
            ASSERT_EQ (routing.claimsPointer (point), std::optional<bool> (true)) << "question " << question;
        }

        ASSERT_TRUE (testing_support::turnWheelOnDisplay (1));
        EXPECT_EQ (editor.kneeDb(), 0.5f);
    }

    swapper.stop();
    EXPECT_GT (swapper.swaps, 0);
    EXPECT_EQ (swapper.foreignFinds, 0) << "of " << swapper.swaps << " swaps found a handler other than the host's";
    EXPECT_TRUE (host.isTheProcessHandler());
}

TEST (EditorEmbeddedPointer, NotchesOverARestingPointerKeepTheirThresholdWhenAnotherEditorIsMeasured)
{
    // Notches over a resting pointer keep the threshold line they started on after it has moved out of the pointer's
    // reach. The framework places every embedded window by the one parent position it measured last: once another
    // editor's window is measured again, the framework's second look at the place it kept for the pointer (when a
    // component appears under it, such as a tooltip) lands outside this editor.
    Scene scene (2, Holder::contentComponent);
    auto& other = scene[0];
    auto& wheeled = scene[1];
    ASSERT_TRUE (testing_support::movePointerOnDisplay (wheeled.thresholdLineOnScreen()));
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return wheeled.holdsThePointer(); }, 5000));

    ASSERT_TRUE (testing_support::turnWheelOnDisplay (2));
    ASSERT_EQ (wheeled.thresholdDb(), -16.0f);

    other.remeasureWindow();
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
    testing_support::waitForWindowSystem();

    ASSERT_TRUE (testing_support::turnWheelOnDisplay (1));
    EXPECT_EQ (wheeled.thresholdDb(), -15.0f);
    EXPECT_EQ (other.thresholdDb(), -18.0f);
}
