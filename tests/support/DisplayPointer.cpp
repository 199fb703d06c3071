// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DisplayPointer.h"
#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "support/XTestConnection.h"

namespace testing_support
{
namespace
{
bool movePointer (juce::Point<int> screenPosition)
{
    auto& x = XTestConnection::get();

    if (x.display == nullptr)
        return false;

    const auto physical =
        juce::Desktop::getInstance().getDisplays().logicalToPhysical (screenPosition.toFloat()).roundToInt();
    x.fakeMotion (x.display, -1, physical.x, physical.y, CurrentTime);
    x.sync (x.display, False);
    return true;
}

bool setButton (int button, bool down)
{
    auto& x = XTestConnection::get();

    if (x.display == nullptr)
        return false;

    x.fakeButton (x.display, (unsigned int) button, down ? True : False, CurrentTime);
    x.sync (x.display, False);
    return true;
}

/** Sends what the program has asked of the server (a menu's window mapped, a window raised) before the pointer
    acts, so that the pointer finds the windows where the program has put them. */
void flushProgramRequests()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
    }
}

juce::MouseInputSource mainSource() { return juce::Desktop::getInstance().getMainMouseSource(); }

/** Releases the button once the program has seen it pressed, and waits until it has seen the release too, by the
    given wait. A menu tells a click from a drag by the button state it asks the server for on its timer: the plain
    wait keeps the button down at the loop's own pace, long enough for the menu to look. */
bool releaseOnceSeen (int button, bool (*waitUntil) (const std::function<bool()>&, int))
{
    const auto ok = waitUntil ([] { return mainSource().isDragging(); }, 2000) && setButton (button, false) &&
                    waitUntil ([] { return ! mainSource().isDragging(); }, 2000);

    // What the click set off asynchronously.
    runMessageLoopFor (30);
    return ok;
}
} // namespace

bool movePointerOnDisplay (juce::Point<int> screenPosition)
{
    flushProgramRequests();

    if (! movePointer (screenPosition))
        return false;

    const auto there = runMessageLoopUntil (
        [screenPosition] { return mainSource().getScreenPosition().roundToInt() == screenPosition; }, 2000);

    // Asking where the pointer is reads the move's events into the program's queue, where nothing would wake its
    // message loop for them: they are handled now.
    waitForWindowSystem();
    return there;
}

bool sendPointerMove (juce::Point<int> screenPosition) { return movePointer (screenPosition); }

bool clickOnDisplay (juce::Point<int> screenPosition, int button)
{
    return movePointerOnDisplay (screenPosition) && clickWherePointerIs (button);
}

bool clickWherePointerIs (int button)
{
    return setButton (button, true) && releaseOnceSeen (button, runMessageLoopUntil);
}

bool doubleClickWherePointerIs (int button)
{
    // All four steps at once, as a person's quick double-click reaches a busy program: the framework counts the
    // clicks by the events' own times, not by when it handles them.
    const auto pressesBefore = juce::Desktop::getInstance().getMouseButtonClickCounter();

    if (! (setButton (button, true) && setButton (button, false) && setButton (button, true) &&
           setButton (button, false)))
        return false;

    handOnWindowSystemEvents();
    const auto handled = runMessageLoopUntilHandled (
        [pressesBefore]
        {
        return juce::Desktop::getInstance().getMouseButtonClickCounter() - pressesBefore >= 2 &&
               ! mainSource().isDragging();
        },
        2000);

    // What the clicks set off asynchronously.
    runMessageLoopFor (30);
    return handled;
}

bool sendButtonPress (int button)
{
    if (! setButton (button, true))
        return false;

    handOnWindowSystemEvents();
    return true;
}

bool sendButtonRelease (int button)
{
    if (! setButton (button, false))
        return false;

    handOnWindowSystemEvents();
    return true;
}

bool releaseButtonOnDisplay (int button) { return releaseOnceSeen (button, runMessageLoopUntilHandled); }

bool turnWheelOnDisplay (int notches)
{
    // Global listeners hear of every wheel event a component of the program has handled, or handed to its parent.
    struct WheelCounter : juce::MouseListener
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++handled; }
        int handled = 0;
    } counter;

    // X's wheel buttons: 4 turns up, 5 down.
    const auto button = notches > 0 ? 4 : 5;
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (&counter);
    flushProgramRequests();

    auto ok = true;

    for (int notch = 1; ok && notch <= std::abs (notches); ++notch)
        ok = setButton (button, true) && setButton (button, false) &&
             runMessageLoopUntil ([&counter, notch] { return counter.handled >= notch; }, 2000);

    desktop.removeGlobalMouseListener (&counter);
    return ok;
}

bool takeFocusFromTheProgram (const std::function<bool()>& heard)
{
    auto& x = XTestConnection::get();

    if (x.display == nullptr)
        return false;

    x.setInputFocus (x.display, None, RevertToNone, CurrentTime);
    x.sync (x.display, False);
    if (heard)
        return runMessageLoopUntil (heard, 2000);

    return runMessageLoopUntil ([] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }, 2000);
}
} // namespace testing_support
