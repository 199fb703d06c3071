// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/MenuClickShield.h"
#include "ui/OwnDisplayConnection.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace ostryn4::ui
{
namespace
{
/** Whether a button is down as far as the framework has handled the mouse: the release of the click that closed
    the menu has not been dispatched yet while its source still reports dragging. */
bool isAnyMouseButtonDown()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;

    return false;
}

/** How long after the menu closed on losing the focus the press of the click that took the focus may still come. */
constexpr juce::uint32 clickOnItsWayMs = 250;

#if JUCE_LINUX || JUCE_BSD
/** Whether a time of the window system's server, in its wrapping milliseconds, is at most that long after another. */
bool isWithin (juce::uint32 time, juce::uint32 since, juce::uint32 ms)
{
    return (juce::int32) (time - since) <= (juce::int32) ms;
}

/** The server's time stamp of the button press that the framework is handling now. The framework takes its events
    from its queue one at a time and handles each before it takes the next, but hands a press's time on only shifted
    by an offset of its own, fixed at the first event it handled. Its table of X functions is this program's own. */
class PressBeingHandled
{
public:
    static void follow()
    {
        auto* x = juce::X11Symbols::getInstance();

        if (x->xNextEvent != takeEvent)
        {
            frameworkTakeEvent = x->xNextEvent;
            x->xNextEvent = takeEvent;
        }
    }

    static std::optional<juce::uint32> getServerTime() { return pressTime; }

private:
    static int takeEvent (::Display* display, XEvent* event)
    {
        const auto result = frameworkTakeEvent (display, event);
        pressTime = event->type == ButtonPress ? std::optional<juce::uint32> ((juce::uint32) event->xbutton.time)
                                               : std::nullopt;
        return result;
    }

    static inline juce::X11Symbols::XNextEvent frameworkTakeEvent = nullptr;
    static inline std::optional<juce::uint32> pressTime;
};

/** Has the framework handle the events its connection holds, now: those that Xlib has read into its queue, while
    the framework made requests of its own, wake nothing until more arrive. Its callback for the connection takes
    them all; a host's run loop calls it the same way. */
void handleFrameworkEventsWaiting()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
#endif

/** The framework's count of presses (of every pointer) when the last click a shield kept was pressed. */
std::optional<int> keptClickNumber;

class Shield final : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    Shield()
    {
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    ~Shield() override
    {
        for (auto& window : windows)
            if (window != nullptr)
                window->removeComponentListener (this);

        if (current == this)
            current = nullptr;
    }

    /** The shield of the menu opened last, while it exists. */
    static Shield* current;

    void watch (juce::Component& window)
    {
        const auto gone = [] (const juce::Component::SafePointer<juce::Component>& w) { return w == nullptr; };
        windows.erase (std::remove_if (windows.begin(), windows.end(), gone), windows.end());
        windows.emplace_back (&window);
        window.addComponentListener (this);
    }

    bool isMenuOpen() const noexcept { return ! menuClosed; }

    void inputAttemptWhenModal() override
    {
        // Only reached once no menu is modal in front of the shield: the click that took the focus from the menu,
        // or else a new click, which goes through.
        if (std::exchange (awaitingClick, false) && isClickOnItsWay())
            keepClick();
        else
            leave();
    }

private:
    void componentVisibilityChanged (juce::Component&) override { checkMenu (nullptr); }
    void componentBeingDeleted (juce::Component& window) override { checkMenu (&window); }

    // Closing hides the menu's window; choosing an item leaves it shown until the framework deletes it.
    void checkMenu (const juce::Component* goingAway)
    {
        const auto onScreen = [goingAway] (const juce::Component::SafePointer<juce::Component>& window)
        { return window != nullptr && window.getComponent() != goingAway && window->isVisible(); };

        if (menuClosed || std::any_of (windows.begin(), windows.end(), onScreen))
            return;

        menuClosed = true;

        if (isAnyMouseButtonDown())
        {
            keepClick();
        }
        else if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
        {
            // The focus left the program: a click on another window may have taken it, its press still to come.
            awaitingClick = true;
            closedAtMs = juce::Time::getMillisecondCounter();
            closedAtServerTime = ownConnection.getServerTime();
            startTimer (10);
        }
        else
        {
            leave();
        }
    }

    void keepClick()
    {
        keptClickNumber = juce::Desktop::getInstance().getMouseButtonClickCounter();
        startTimer (10);
    }

    void timerCallback() override
    {
        if (isAnyMouseButtonDown())
            return;

        if (awaitingClick)
        {
            if (mayClickStillCome())
                return;

            // What that handed on may have been the press, which has kept its click or let the shield go.
            if (! awaitingClick)
                return;
        }

        leave();
    }

    /** Whether the press the framework is handling came before the menu closed or within the moment after, by the
        window system's time stamps: a busy message loop may hand it on much later. */
    bool isClickOnItsWay() const
    {
#if JUCE_LINUX || JUCE_BSD
        if (closedAtServerTime.has_value())
        {
            const auto pressed = PressBeingHandled::getServerTime();
            return pressed.has_value() && isWithin (*pressed, *closedAtServerTime, clickOnItsWayMs);
        }
#endif
        return true;
    }

    bool mayClickStillCome()
    {
#if JUCE_LINUX || JUCE_BSD
        if (closedAtServerTime.has_value())
        {
            if (const auto now = ownConnection.getServerTime())
            {
                if (isWithin (*now, *closedAtServerTime, clickOnItsWayMs))
                    return true;

                // Once the moment has passed on the server, a press made within it is in the framework's hands
                // already: handled now, it reaches the shield before the shield goes.
                handleFrameworkEventsWaiting();
                return false;
            }
        }
#endif
        if (juce::Time::getMillisecondCounter() - closedAtMs < clickOnItsWayMs)
            return true;

        // Without the server's times: a button still held down on the display is a press on its way that a busy
        // message loop has not handed on yet.
        return juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    }

    void leave()
    {
        menuClosed = true;
        awaitingClick = false;
        stopTimer();

        if (isCurrentlyModal (false))
            exitModalState (0);
    }

    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    bool menuClosed = false, awaitingClick = false;
    juce::uint32 closedAtMs = 0;
    /** When the menu closed by the window system's clock, where its times can be had. */
    std::optional<juce::uint32> closedAtServerTime;
    OwnDisplayConnection ownConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Shield)
};

Shield* Shield::current = nullptr;
} // namespace

void MenuClickShield::guard (juce::Component& menuWindow)
{
    if (Shield::current != nullptr && Shield::current->isMenuOpen())
    {
        Shield::current->watch (menuWindow);
        return;
    }

#if JUCE_LINUX || JUCE_BSD
    PressBeingHandled::follow();
#endif

    // Modal before the menu's window is, so it stays behind the menu; the framework deletes it once it has left.
    auto* shield = new Shield();
    shield->watch (menuWindow);
    Shield::current = shield;
    shield->enterModalState (false, nullptr, true);
}

int MenuClickShield::countClicks (const juce::MouseEvent& e)
{
    const auto clicks = e.getNumberOfClicks();

    if (! keptClickNumber.has_value())
        return clicks;

    // The presses since the kept one, this event's included.
    const auto since = juce::Desktop::getInstance().getMouseButtonClickCounter() - *keptClickNumber;
    return since > 0 ? std::min (clicks, since) : clicks;
}

} // namespace ostryn4::ui
