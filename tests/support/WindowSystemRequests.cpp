// The framework's X11 declarations are public only with this switch; nothing else in the tests needs them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <utility>

namespace juce
{
// The framework's hidden window for its own messages.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace testing_support
{
juce::uint64 windowSystemRequestsSent()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    return (juce::uint64) NextRequest (windowSystem->getDisplay()) - 1;
#else
    return 0;
#endif
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The framework reads its connection only once the connection has something new to read; events that a round trip
    of its own (its tooltip's timer asks where the pointer is) read into the client's queue wait there. A message to
    the framework's own hidden window, which it ignores, is something new to read. */
void wakeFramework (::Display* display)
{
    auto* x11 = juce::X11Symbols::getInstance();
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = x11->xInternAtom (display, "QUILLFEN_TEST_WAKE", False);
    wake.xclient.format = 32;
    x11->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x11->xFlush (display);
}

::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** Wakes the framework while events wait in the client's queue; true once none do. Any round trip before the
    framework looks can read the wake message too, so it is sent again each time. */
bool noEventsWaiting()
{
    auto* display = frameworkDisplay();

    if (display == nullptr)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) == 0)
        return true;

    wakeFramework (display);
    return false;
}

/** Gets the events that wait in the client's queue handled. It first wakes the framework, so that its loop takes
    them in its own order among its other work. Events still waiting at the next look mean the wake was read into
    the queue too, as happens again and again while the program paints (each paint reads the connection): they are
    then handed to the framework's handler for its connection directly, as a host's run loop does for a plug-in. */
class WaitingEvents
{
public:
    /** True once none wait. */
    bool handled()
    {
        if (noEventsWaiting())
        {
            woken = false;
            return true;
        }

        if (! std::exchange (woken, true))
            return false;

        woken = false;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (frameworkDisplay()));
        return false;
    }

private:
    bool woken = false;
};
} // namespace
#endif

void handOnWindowSystemEvents()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = frameworkDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
        wakeFramework (display);
    }
#endif
}

bool runMessageLoopUntilHandled (const std::function<bool()>& condition, int timeoutMilliseconds)
{
#if JUCE_LINUX || JUCE_BSD
    WaitingEvents waiting;
#endif
    return runMessageLoopUntil (
        [&]
        {
        if (condition())
            return true;

#if JUCE_LINUX || JUCE_BSD
        waiting.handled();
#endif
        return false;
        },
        timeoutMilliseconds);
}

void waitForWindowSystem()
{
#if JUCE_LINUX || JUCE_BSD
    if (frameworkDisplay() != nullptr)
    {
        handOnWindowSystemEvents();
        runMessageLoopUntil ([] { return noEventsWaiting(); });
    }
#endif

    // What the events set off runs once more through the loop, and the repaints they asked for happen now rather
    // than at a later frame.
    runMessageLoopFor (20);

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
}
} // namespace testing_support
