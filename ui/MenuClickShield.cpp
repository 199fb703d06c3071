#include "ui/MenuClickShield.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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
        if (std::exchange (awaitingClick, false))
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
            if (juce::Time::getMillisecondCounter() - closedAtMs < clickOnItsWayMs)
                return;

            // A button still held down on the display is a press on its way that a busy message loop has not handed
            // on yet: the moment is measured by the loop's clock, not by the press.
            if (juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
                return;
        }

        leave();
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
