// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/OwnDisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

#if JUCE_LINUX || JUCE_BSD
#include <xcb/xcb.h>
#endif

namespace ostryn4::ui
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
struct SharedConnection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    /** An unmapped window of its own whose property changes the server stamps with its time. */
    xcb_window_t clockWindow = XCB_WINDOW_NONE;
    bool tried = false;
    int holders = 0;
};

SharedConnection& shared()
{
    static SharedConnection connection;
    return connection;
}

void connect (SharedConnection& own, const char* displayName)
{
    int screenNumber = 0;
    auto* connection = xcb_connect (displayName, &screenNumber);

    if (xcb_connection_has_error (connection) == 0)
    {
        auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));

        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next (&screens);

        if (screens.rem > 0)
        {
            own.connection = connection;
            own.root = screens.data->root;
            return;
        }
    }

    xcb_disconnect (connection);
}

void disconnect()
{
    auto& own = shared();

    if (own.connection != nullptr)
        xcb_disconnect (own.connection);

    own = {};
}

struct FreeEvent
{
    void operator() (void* event) const noexcept { std::free (event); }
};
#endif
} // namespace

OwnDisplayConnection::OwnDisplayConnection()
{
#if JUCE_LINUX || JUCE_BSD
    ++shared().holders;
#endif
}

OwnDisplayConnection::~OwnDisplayConnection()
{
#if JUCE_LINUX || JUCE_BSD
    if (--shared().holders == 0)
        disconnect();
#endif
}

xcb_connection_t* OwnDisplayConnection::get()
{
#if JUCE_LINUX || JUCE_BSD
    auto& own = shared();

    if (! own.tried)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (windowSystem == nullptr)
            return nullptr;

        own.tried = true;

        // The framework falls back to a display of its own choosing when DISPLAY is not set.
        if (auto* frameworkDisplay = windowSystem->getDisplay())
            connect (own, DisplayString (frameworkDisplay));
    }

    return own.connection;
#else
    return nullptr;
#endif
}

juce::uint32 OwnDisplayConnection::getRootWindow()
{
#if JUCE_LINUX || JUCE_BSD
    return get() != nullptr ? shared().root : 0;
#else
    return 0;
#endif
}

std::optional<juce::uint32> OwnDisplayConnection::getServerTime()
{
#if JUCE_LINUX || JUCE_BSD
    auto* c = get();

    if (c == nullptr)
        return {};

    auto& own = shared();

    if (own.clockWindow == XCB_WINDOW_NONE)
    {
        own.clockWindow = xcb_generate_id (c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window (c, 0, own.clockWindow, own.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                           XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }

    // The standard way to learn the server's time: append nothing to a property, and read the notice's time stamp.
    xcb_change_property (c, XCB_PROP_MODE_APPEND, own.clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush (c);

    // The connection hears of nothing else, but for the errors of requests that wait for no reply: the window or the
    // change could not be made, and no notice follows.
    while (const std::unique_ptr<xcb_generic_event_t, FreeEvent> event { xcb_wait_for_event (c) })
    {
        if (event->response_type == 0)
            return {};

        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t*> (event.get())->time;
    }

    return {};
#else
    return {};
#endif
}

} // namespace ostryn4::ui
