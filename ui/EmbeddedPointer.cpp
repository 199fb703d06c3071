#include "ui/EmbeddedPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <xcb/xcb.h>
#endif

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
using WindowList = std::vector<xcb_window_t>;

struct FreeReply
{
    void operator() (void* reply) const noexcept { std::free (reply); }
};

/** Waits for a request's reply; null when the request failed, its error dropped with it. */
template <typename Reply, typename Cookie>
std::unique_ptr<Reply, FreeReply> waitForReply (Reply* (*getReply) (xcb_connection_t*, Cookie, xcb_generic_error_t**),
                                                xcb_connection_t* connection, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<Reply, FreeReply> reply (getReply (connection, cookie, &error));
    std::free (error);
    return reply;
}

bool isEmbeddedWindow (xcb_connection_t* c, xcb_window_t window)
{
    static constexpr char wmStateName[] = "WM_STATE";
    const auto treeCookie = xcb_query_tree (c, window);
    const auto atomCookie = xcb_intern_atom (c, 1, (uint16_t) (sizeof (wmStateName) - 1), wmStateName);
    const auto tree = waitForReply (xcb_query_tree_reply, c, treeCookie);
    const auto wmState = waitForReply (xcb_intern_atom_reply, c, atomCookie);

    if (tree == nullptr || wmState == nullptr || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
        return false;

    // A window manager puts the top-level windows it manages into frames of its own and marks them with this.
    if (wmState->atom == XCB_ATOM_NONE)
        return true;

    const auto state = waitForReply (xcb_get_property_reply, c,
                                     xcb_get_property (c, 0, window, wmState->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1));
    return state != nullptr && state->type == XCB_ATOM_NONE;
}

struct PointerAnswer
{
    juce::uint32 atMs = 0;
    juce::Point<int> screenPoint;
    /** The deepest window that holds the pointer, or the first of the editors' windows on the way down to it; 0 when
        the pointer is on another screen, or a window on the way went away while it was asked. */
    xcb_window_t window = XCB_WINDOW_NONE;
    /** Where the pointer is in the editors' windows that asked, in the server's pixels. */
    std::vector<std::pair<xcb_window_t, juce::Point<int>>> positionsInWindows;
    bool valid = false;
};

/** Windows that are not mapped, or whose frame is not, never hold the pointer. */
void findWindowUnderPointer (OwnDisplayConnection& connection, const WindowList& editorWindows, PointerAnswer& answer)
{
    auto* c = connection.get();
    auto window = (xcb_window_t) connection.getRootWindow();
    answer.window = XCB_WINDOW_NONE;

    // Bounded, in case the tree changes during the walk.
    for (int depth = 0; depth < 64; ++depth)
    {
        const auto pointer = waitForReply (xcb_query_pointer_reply, c, xcb_query_pointer (c, window));

        // Other programs' windows come and go: one that went away since its parent named it fails the query.
        if (pointer == nullptr || pointer->same_screen == 0)
        {
            answer.window = XCB_WINDOW_NONE;
            return;
        }

        const auto child = pointer->child;

        if (child == XCB_WINDOW_NONE ||
            std::find (editorWindows.begin(), editorWindows.end(), child) != editorWindows.end())
        {
            answer.window = child == XCB_WINDOW_NONE ? window : child;
            return;
        }

        window = child;
        answer.window = window;
    }
}

PointerAnswer& lastAnswer()
{
    static PointerAnswer answer;
    return answer;
}

/** hitTest runs several times for one event, in every editor, and again while painting: the window system is asked
    once per millisecond and point. */
PointerAnswer& askWindowSystem (OwnDisplayConnection& connection, const WindowList& editorWindows,
                                juce::Point<int> screenPoint)
{
    auto& last = lastAnswer();
    const auto now = juce::Time::getMillisecondCounter();

    if (! last.valid || last.atMs != now || last.screenPoint != screenPoint)
    {
        last.atMs = now;
        last.screenPoint = screenPoint;
        last.positionsInWindows.clear();
        last.valid = true;
        findWindowUnderPointer (connection, editorWindows, last);
    }

    return last;
}

/** Where the pointer is in a window, with the answer it belongs to; nothing when the window is gone. */
std::optional<juce::Point<int>> pointerPositionIn (xcb_connection_t* c, PointerAnswer& answer, xcb_window_t window)
{
    for (const auto& [known, position] : answer.positionsInWindows)
        if (known == window)
            return position;

    const auto pointer = waitForReply (xcb_query_pointer_reply, c, xcb_query_pointer (c, window));

    if (pointer == nullptr || pointer->same_screen == 0)
        return {};

    const juce::Point<int> position { pointer->win_x, pointer->win_y };
    answer.positionsInWindows.emplace_back (window, position);
    return position;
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

    auto* c = connection.get();

    if (c == nullptr)
        return {};

    const auto mine = (xcb_window_t) getEmbeddedWindow();

    if (mine == 0)
        return {};

    static WindowList editorWindows;
    editorWindows.clear();

    for (auto* other : allEditors())
        if (const auto window = other->getEmbeddedWindow(); window != 0)
            editorWindows.push_back ((xcb_window_t) window);

    if (editorWindows.size() < 2)
        return {};

    auto& answer = askWindowSystem (connection, editorWindows, editor.localPointToGlobal (localPoint));
    const auto holder = answer.window;

    if (std::find (editorWindows.begin(), editorWindows.end(), holder) == editorWindows.end())
        return {};

    // The server tells where the pointer is now. A point elsewhere in the window is an event's that the message loop
    // reached after the pointer moved on, or the framework's own second look at a place it kept, which it can shift:
    // it places every embedded window by the parent position it measured last.
    const auto pointer = pointerPositionIn (c, answer, mine);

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

    auto* c = connection.get();

    if (c == nullptr)
        return 0;

    const auto window = (juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (window != measuredWindow)
    {
        measuredWindow = window;
        measuredEmbedded = window != 0 && isEmbeddedWindow (c, (xcb_window_t) window);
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
