// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/EmbeddedPointer.h"

#include <algorithm>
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

/** A connection of its own: a round trip on the framework's would read the framework's pending events into its
    queue outside the framework's event callback, where they could wait for the next event to arrive. Open while
    editors exist, once the framework has its own. */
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

    if (! own.tried && juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
    {
        own.tried = true;
        own.display = juce::X11Symbols::getInstance()->xOpenDisplay (nullptr);
    }

    return own.display;
}

void closeDisplay()
{
    auto& own = ownDisplay();

    if (own.display != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (own.display);

    own = {};
}

bool isEmbeddedWindow (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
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
        return true;

    const juce::XWindowSystemUtilities::GetXProperty state (display, window, wmState, 0, 1, false, AnyPropertyType);
    return ! (state.success && state.actualType != None);
}

/** The deepest window that holds the pointer, or the first of the editors' windows on the way down to it; 0 when
    the pointer is on another screen. Windows that are not mapped, or whose frame is not, never hold it. */
::Window findWindowUnderPointer (::Display* display, const WindowList& editorWindows)
{
    auto* x = juce::X11Symbols::getInstance();
    auto window = x->xRootWindow (display, x->xDefaultScreen (display));

    // Bounded, in case the tree changes during the walk.
    for (int depth = 0; depth < 64; ++depth)
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;

        if (! x->xQueryPointer (display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons))
            return 0;

        if (child == None)
            return window;

        if (std::find (editorWindows.begin(), editorWindows.end(), child) != editorWindows.end())
            return child;

        window = child;
    }

    return window;
}

struct PointerAnswer
{
    juce::uint32 atMs = 0;
    juce::Point<int> screenPoint;
    ::Window window = 0;
    bool valid = false;
};

PointerAnswer& lastAnswer()
{
    static PointerAnswer answer;
    return answer;
}

/** hitTest runs several times for one event, in every editor, and again while painting: the window system is asked
    once per millisecond and point. */
::Window windowUnderPointer (::Display* display, const WindowList& editorWindows, juce::Point<int> screenPoint)
{
    auto& last = lastAnswer();
    const auto now = juce::Time::getMillisecondCounter();

    if (! last.valid || last.atMs != now || last.screenPoint != screenPoint)
        last = { now, screenPoint, findWindowUnderPointer (display, editorWindows), true };

    return last.window;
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

    const auto holder = windowUnderPointer (display, editorWindows, editor.localPointToGlobal (localPoint));

    if (holder == mine)
    {
        bringToFrontOfEditors();
        return true;
    }

    if (std::find (editorWindows.begin(), editorWindows.end(), holder) != editorWindows.end())
        return false;
#else
    juce::ignoreUnused (localPoint);
#endif

    return {};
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
