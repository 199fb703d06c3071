#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace testing_support
{
/** Moves the virtual display's pointer to a point of the screen, in the framework's logical pixels, through the
    display server's XTEST extension: the windows there get the crossing and motion events a person's mouse makes.
    Returns once the program has seen the pointer there; false when there is no display, no XTEST, or no window
    of the program under that point. */
bool movePointerOnDisplay (juce::Point<int> screenPosition);

/** Moves the pointer there through XTEST and returns at once: the program hears of it only when its message loop next
    runs, as in a host whose loop is busy. False when there is no display or no XTEST. */
bool sendPointerMove (juce::Point<int> screenPosition);

/** Moves the pointer there and clicks a button (1 left, 2 middle, 3 right): the press and the release go to
    whichever window is there on screen, a menu's window included. Like a person's, each step reaches the program
    and is handled before the next is made. */
bool clickOnDisplay (juce::Point<int> screenPosition, int button = 1);

/** Clicks a button where the pointer already is, each step handled before the next as in clickOnDisplay, without
    the move's wait: the second click of a double-click. */
bool clickWherePointerIs (int button = 1);

/** Double-clicks a button where the pointer already is, the four steps sent at once; returns when the program has
    handled them all. */
bool doubleClickWherePointerIs (int button = 1);

/** Presses a button where the pointer is through XTEST and returns at once, as sendPointerMove does: the press is on
    its way to whichever window is there. False when there is no display or no XTEST. */
bool sendButtonPress (int button = 1);

/** Releases a button through XTEST and returns at once, as sendButtonPress presses one. False when there is no display
    or no XTEST. */
bool sendButtonRelease (int button = 1);

/** Ends a click begun by sendButtonPress: once the program has seen the press, releases the button and returns when
    the program has seen that too. Events that wait unhandled in the program's queue meanwhile are handed on (see
    runMessageLoopUntilHandled). */
bool releaseButtonOnDisplay (int button = 1);

/** Turns the wheel of the virtual display's pointer by whole notches where the pointer is, up when positive and down
    when negative, as the buttons of a notched wheel through XTEST. Returns once the program has handled each notch;
    false when there is no display, no XTEST, or no window of the program under the pointer. */
bool turnWheelOnDisplay (int notches);

/** Takes the display server's input focus from every window of the program, as a window manager does when the user
    clicks another program's window; returns once the program has heard of it: once none of its components has the
    focus, or once `heard` says so where a click made as it hears of it may bring the focus straight back. False when
    there is no display, or when the program has not heard of it within 2 s. */
bool takeFocusFromTheProgram (const std::function<bool()>& heard = {});
} // namespace testing_support
