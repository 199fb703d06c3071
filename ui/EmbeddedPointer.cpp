// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/EmbeddedPointer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace ostryn4::ui
{
namespace
{
std::vector<EmbeddedPointerRouting*>& allEditors()
{
    static std::vector<EmbeddedPointerRouting*> editors;
    return editors;
}

#if JUCE_LINUX || JUCE_BSD
using WindowList = std::vector<::Window>;

/** The own connection while it is open, for the error handler, which runs on whichever thread met an error. */
std::atomic<::Display*> trappedDisplay { nullptr };
std::atomic<XErrorHandler> replacedHandler { nullptr };
std::atomic<bool> installingHandler { false };
std::atomic<unsigned int> trappedErrors { 0 };

int keepOwnErrors (::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == trappedDisplay.load())
    {
        ++trappedErrors;
        return 0;
    }

    // Another thread's error, met while the handler it replaced is being noted.
    while (installingHandler.load())
        std::this_thread::yield();

    if (const auto replaced = replacedHandler.load())
        return replaced (display, event);

    return 0;
}

/** Keeps the errors of the own connection's requests from the process's error handler for as long as it lives: inside
    a host that handler is the host's, and some end the program on any error (GTK 2's does). The errors of every other
    connection, on any thread, go on to the handler that was in place. Xlib has one handler for the whole process, so
    it is swapped only while the own requests run. */
class ErrorTrap
{
public:
    explicit ErrorTrap (::Display* d)
        : display (d)
        , errorsBefore (trappedErrors.load())
    {
        installingHandler = true;
        const auto replaced = juce::X11Symbols::getInstance()->xSetErrorHandler (keepOwnErrors);

        // Still in place when another thread put it back after a trap of its own that began during an earlier one.
        if (replaced != keepOwnErrors)
            replacedHandler = replaced;

        installingHandler = false;
    }

    ~ErrorTrap()
    {
        waitForAnswers();

        // A handler that another thread put in meanwhile stays: it passes errors on to this one, or takes them itself
        // until that thread puts this one back.
        auto* x = juce::X11Symbols::getInstance();

        if (const auto current = x->xSetErrorHandler (replacedHandler.load()); current != keepOwnErrors)
            x->xSetErrorHandler (current);
    }

    /** Waits until the server has answered every request sent so far: true when none of them failed. */
    bool allSucceeded()
    {
        waitForAnswers();
        return trappedErrors.load() == errorsBefore;
    }

private:
    void waitForAnswers()
    {
        // The errors of earlier requests arrive before a reply: after one that waited for its reply, nothing is left.
        if (LastKnownRequestProcessed (display) != NextRequest (display) - 1)
            juce::X11Symbols::getInstance()->xSync (display, False);
    }

    ::Display* display;
    const unsigned int errorsBefore;

    JUCE_DECLARE_NON_COPYABLE (ErrorTrap)
};

/** A connection of its own: a round trip on the framework's would read the framework's pending events into its
    queue outside the framework's event callback, where they could wait for the next event to arrive. Open while
    editors exist, once the framework has its own, to the same server. */
struct OwnDisplay
{
    ::Display* display = nullptr;
    bool tried = false;
};

OwnDisplay& ownDisplay()
{
    static OwnDisplay connection;
    return connection;
}

::Display* getDisplay()
{
    auto& own = ownDisplay();

    if (own.tried)
        return own.display;

    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        own.tried = true;

        // The framework falls back to a display of its own choosing when DISPLAY is not set.
        if (auto* frameworkDisplay = windowSystem->getDisplay())
            own.display = juce::X11Symbols::getInstance()->xOpenDisplay (DisplayString (frameworkDisplay));

        trappedDisplay = own.display;
    }

    return own.display;
}

void closeDisplay()
{
    auto& own = ownDisplay();

    // Every request of the connection was answered inside a trap, and closing sends none that can fail.
    if (own.display != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (own.display);

    trappedDisplay = nullptr;
    own = {};
}

bool isEmbeddedWindow (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    ErrorTrap trap (display);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return false;

    if (children != nullptr)
        x->xFree (children);

    if (parent == 0 || parent == root)
        return false;

    // A window manager puts the top-level windows it manages into frames of its own and marks them with this.
    const auto wmState = x->xInternAtom (display, "WM_STATE", True);

    if (wmState == None)
        return trap.allSucceeded();

    const juce::XWindowSystemUtilities::GetXProperty state (display, window, wmState, 0, 1, false, AnyPropertyType);
    return ! (state.success && state.actualType != None) && trap.allSucceeded();
}

struct PointerAnswer
{
    juce::uint32 atMs = 0;
    juce::Point<int> screenPoint;
    /** The deepest window that holds the pointer, or the first of the editors' windows on the way down to it; 0 when
        the pointer is on another screen, or a window on the way went away while it was asked. */
    ::Window window = 0;
    /** Where the pointer is in the editors' windows that asked, in the server's pixels. */
    std::vector<std::pair<::Window, juce::Point<int>>> positionsInWindows;
    bool valid = false;
};

/** Windows that are not mapped, or whose frame is not, never hold the pointer. */
void findWindowUnderPointer (::Display* display, const WindowList& editorWindows, PointerAnswer& answer)
{
    auto* x = juce::X11Symbols::getInstance();
    ErrorTrap trap (display);
    auto window = x->xRootWindow (display, x->xDefaultScreen (display));
    answer.window = 0;

    // Bounded, in case the tree changes during the walk.
    for (int depth = 0; depth < 64; ++depth)
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;

        // Other programs' windows come and go: one that went away since its parent named it fails the query.
        if (! x->xQueryPointer (display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons))
        {
            answer.window = 0;
            return;
        }

        if (child == None || std::find (editorWindows.begin(), editorWindows.end(), child) != editorWindows.end())
        {
            answer.window = child == None ? window : child;
            break;
        }

        window = child;
        answer.window = window;
    }

    if (! trap.allSucceeded())
        answer.window = 0;
}

PointerAnswer& lastAnswer()
{
    static PointerAnswer answer;
    return answer;
}

/** hitTest runs several times for one event, in every editor, and again while painting: the window system is asked
    once per millisecond and point. */
PointerAnswer& askWindowSystem (::Display* display, const WindowList& editorWindows, juce::Point<int> screenPoint)
{
    auto& last = lastAnswer();
    const auto now = juce::Time::getMillisecondCounter();

    if (! last.valid || last.atMs != now || last.screenPoint != screenPoint)
    {
        last.atMs = now;
        last.screenPoint = screenPoint;
        last.positionsInWindows.clear();
        last.valid = true;
        findWindowUnderPointer (display, editorWindows, last);
    }

    return last;
}

/** Where the pointer is in a window, with the answer it belongs to; nothing when the window is gone. */
std::optional<juce::Point<int>> pointerPositionIn (::Display* display, PointerAnswer& answer, ::Window window)
{
    for (const auto& [known, position] : answer.positionsInWindows)
        if (known == window)
            return position;

    auto* x = juce::X11Symbols::getInstance();
    ErrorTrap trap (display);
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;

    if (! x->xQueryPointer (display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons) ||
        ! trap.allSucceeded())
        return {};

    answer.positionsInWindows.emplace_back (window, juce::Point<int> { windowX, windowY });
    return juce::Point<int> { windowX, windowY };
}
#endif
} // namespace

EmbeddedPointerRouting::EmbeddedPointerRouting (juce::Component& e)
    : editor (e)
{
    allEditors().push_back (this);
}

EmbeddedPointerRouting::~EmbeddedPointerRouting()
{
    releaseDesktopWindow();
    auto& editors = allEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());
#if JUCE_LINUX || JUCE_BSD
    lastAnswer().valid = false;

    if (editors.empty())
        closeDisplay();
#endif
}

void EmbeddedPointerRouting::followDesktopWindow()
{
    auto* top = editor.getTopLevelComponent();

    if (top == passingWindow.getComponent())
        return;

    releaseDesktopWindow();
    bool takesClicks = false, childFlag = false;
    top->getInterceptsMouseClicks (takesClicks, childFlag);

    // One that ignores clicks already asks its children, or passes no click at all.
    if (top == &editor || ! takesClicks || getEmbeddedWindow() == 0)
        return;

    // A window component that ignores clicks itself asks its children's hitTest, and so the editor's, before it
    // claims a point against the other windows.
    passingWindow = top;
    passingWindowChildFlag = childFlag;
    top->setInterceptsMouseClicks (false, true);
}

void EmbeddedPointerRouting::releaseDesktopWindow()
{
    if (auto* top = passingWindow.getComponent())
        top->setInterceptsMouseClicks (true, passingWindowChildFlag);

    passingWindow = nullptr;
}

std::optional<bool> EmbeddedPointerRouting::claimsPointer (juce::Point<int> localPoint)
{
#if JUCE_LINUX || JUCE_BSD
    if (allEditors().size() < 2)
        return {};

    auto* display = getDisplay();

    if (display == nullptr)
        return {};

    const auto mine = (::Window) getEmbeddedWindow();

    if (mine == 0)
        return {};

    static WindowList editorWindows;
    editorWindows.clear();

    for (auto* other : allEditors())
        if (const auto window = other->getEmbeddedWindow(); window != 0)
            editorWindows.push_back ((::Window) window);

    if (editorWindows.size() < 2)
        return {};

    auto& answer = askWindowSystem (display, editorWindows, editor.localPointToGlobal (localPoint));
    const auto holder = answer.window;

    if (std::find (editorWindows.begin(), editorWindows.end(), holder) == editorWindows.end())
        return {};

    // The server tells where the pointer is now. A point elsewhere in the window is an event's that the message loop
    // reached after the pointer moved on, or the framework's own second look at a place it kept, which it can shift:
    // it places every embedded window by the parent position it measured last.
    const auto pointer = pointerPositionIn (display, answer, mine);

    if (! pointer.has_value() || ! isAtPointer (localPoint, *pointer))
        return {};

    if (holder != mine)
        return false;

    // Here in hitTest, a paint's question (is the pointer over this control?) included: right after hitTest answers,
    // the framework gives the point to a window only if none in front of it in its list holds it, and no other code of
    // the editor's runs in between. Safe while painting too: it only reorders that list and tells the window's
    // listeners, as the framework does when a window is mapped or clicked, and raises or repaints nothing; the
    // framework's walks of the list that ask hitTest go from the front backwards, so the move makes them skip nothing;
    // and the editor under the pointer would come to the front with its next event anyway.
    bringToFrontOfEditors();
    return true;
#else
    juce::ignoreUnused (localPoint);
    return {};
#endif
}

juce::uint64 EmbeddedPointerRouting::getEmbeddedWindow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = editor.getPeer();

    if (peer == nullptr)
        return 0;

    auto* display = getDisplay();

    if (display == nullptr)
        return 0;

    const auto window = (juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (window != measuredWindow)
    {
        measuredWindow = window;
        measuredEmbedded = window != 0 && isEmbeddedWindow (display, (::Window) window);
    }

    return measuredEmbedded ? window : 0;
#else
    return 0;
#endif
}

bool EmbeddedPointerRouting::isAtPointer (juce::Point<int> localPoint, juce::Point<int> pointerInWindow)
{
    auto* peer = editor.getPeer();
    auto* top = editor.getTopLevelComponent();

    if (peer == nullptr)
        return false;

    // The point stands for one of the framework's pixels, which may span several of the server's.
    const auto scale = (double) top->getDesktopScaleFactor() * peer->getPlatformScaleFactor();
    const auto point = top->getLocalPoint (&editor, localPoint.toFloat()).toDouble() * scale;
    const auto pointer = pointerInWindow.toDouble();
    return std::abs (pointer.x - point.x) < scale && std::abs (pointer.y - point.y) < scale;
}

void EmbeddedPointerRouting::bringToFrontOfEditors()
{
    auto* top = editor.getTopLevelComponent();
    auto* peer = editor.getPeer();

    // Coming to the front also raises the modal window of another one (a menu, a dialog), which then blocks this
    // event anyway: on every move over this editor, the host's window order would change.
    if (auto* modal = juce::Component::getCurrentlyModalComponent();
        peer == nullptr || (modal != nullptr && modal->getTopLevelComponent() != top))
        return;

    auto& desktop = juce::Desktop::getInstance();
    const auto indexOf = [&desktop] (juce::Component* c)
    {
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (desktop.getComponent (i) == c)
                return i;

        return -1;
    };

    const auto mine = indexOf (top);

    for (auto* other : allEditors())
    {
        if (other != this && other->getEmbeddedWindow() != 0 && indexOf (other->editor.getTopLevelComponent()) > mine)
        {
            // Reorders the framework's window list only; the window system's stacking is the host's.
            peer->handleBroughtToFront();
            return;
        }
    }
}

} // namespace ostryn4::ui
