// The framework's X11 declarations are public only with this switch; nothing else in the tests needs them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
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

void waitForWindowSystem()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        auto* display = windowSystem->getDisplay();
        auto* x11 = juce::X11Symbols::getInstance();

        // The sync leaves the events it read in the client's queue, where the framework only looks once its
        // connection has something new to read: a message to the framework's own hidden window, which it ignores, is
        // that something. Any other round trip on the connection before the framework looks (its tooltip's timer asks
        // where the pointer is) can read that message too, so it is sent again until the queue is empty.
        const auto wakeFramework = [display, x11]
        {
            XEvent wake {};
            wake.xclient.type = ClientMessage;
            wake.xclient.display = display;
            wake.xclient.window = juce::juce_messageWindowHandle;
            wake.xclient.message_type = x11->xInternAtom (display, "QUILLFEN_TEST_WAKE", False);
            wake.xclient.format = 32;
            x11->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
            x11->xFlush (display);
        };

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            x11->xSync (display, False);
            wakeFramework();
        }

        runMessageLoopUntil (
            [&]
            {
            juce::XWindowSystemUtilities::ScopedXLock lock;

            if (x11->xEventsQueued (display, QueuedAlready) == 0)
                return true;

            wakeFramework();
            return false;
        });
    }
#endif

    // What the events set off runs once more through the loop, and the repaints they asked for happen now rather
    // than at a later frame.
    runMessageLoopFor (20);

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
}
} // namespace testing_support
