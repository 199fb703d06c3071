#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct xcb_connection_t;

namespace ostryn4::ui
{

/** The program's own connection to the framework's X display, for questions that must not go over the framework's:
    a round trip there would read the framework's pending events into its queue outside its event callback, where
    they could wait for the next event to arrive. An XCB one, whose requests' errors come back with their replies:
    Xlib hands every error to one handler for the whole process, inside a host the host's (GTK 2's ends the program
    on any), and swapping that handler around our requests races with any other thread that swaps it too.

    Every object holds the connection open while it lives. It opens at the first question once the framework has a
    display, to the same server (with the framework's name for it, so also where DISPLAY is not set), and closes when
    the last holder goes. Message thread only. */
class OwnDisplayConnection
{
public:
    OwnDisplayConnection();
    ~OwnDisplayConnection();

    /** The connection; null where there is none (no framework display yet, no server, no X11 on this platform). */
    xcb_connection_t* get();

    /** The root window of the screen the framework's display names; 0 without a connection. */
    juce::uint32 getRootWindow();

    /** The server's time now, in its milliseconds (which wrap after 49.7 days), from a round trip; nothing without a
        connection. */
    std::optional<juce::uint32> getServerTime();

private:
    JUCE_DECLARE_NON_COPYABLE (OwnDisplayConnection)
};

} // namespace ostryn4::ui
