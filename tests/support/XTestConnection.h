#pragma once

// Include after the framework's headers: X11's macros would otherwise reach them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_support
{
/** A display connection of the tests' own and the few X calls that a person's pointer and keyboard need (and a window
   manager's focus change), loaded at run time (as the framework loads X11) so that the tests link no X libraries.
   Message thread only. */
struct XTestConnection
{
    /** The one connection of the test program; its display is null when there is no display or no XTEST. */
    static XTestConnection& get();

    Display* display = nullptr;
    decltype (&::XSync) sync = nullptr;
    decltype (&::XStringToKeysym) stringToKeysym = nullptr;
    decltype (&::XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype (&::XTestFakeKeyEvent) fakeKeyEvent = nullptr;
    decltype (&::XTestFakeMotionEvent) fakeMotion = nullptr;
    decltype (&::XTestFakeButtonEvent) fakeButton = nullptr;
    decltype (&::XSetInputFocus) setInputFocus = nullptr;

private:
    XTestConnection();
};
} // namespace testing_support
