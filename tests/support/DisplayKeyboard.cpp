#include "support/DisplayKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace testing_support
{
namespace
{
/** A display connection of its own and the few calls a keyboard needs, loaded at run time (as the framework loads
    X11) so that the tests link no X libraries. */
class XTestKeyboard
{
public:
    XTestKeyboard()
    {
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        auto* xtst = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr || xtst == nullptr || std::getenv ("DISPLAY") == nullptr)
            return;

        const auto openDisplay = load<decltype (&::XOpenDisplay)> (x11, "XOpenDisplay");
        const auto queryExtension = load<decltype (&::XTestQueryExtension)> (xtst, "XTestQueryExtension");
        stringToKeysym = load<decltype (&::XStringToKeysym)> (x11, "XStringToKeysym");
        keysymToKeycode = load<decltype (&::XKeysymToKeycode)> (x11, "XKeysymToKeycode");
        sync = load<decltype (&::XSync)> (x11, "XSync");
        fakeKeyEvent = load<decltype (&::XTestFakeKeyEvent)> (xtst, "XTestFakeKeyEvent");

        if (openDisplay == nullptr || queryExtension == nullptr || stringToKeysym == nullptr ||
            keysymToKeycode == nullptr || sync == nullptr || fakeKeyEvent == nullptr)
            return;

        auto* opened = openDisplay (nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (opened != nullptr && queryExtension (opened, &eventBase, &errorBase, &major, &minor))
            display = opened;
    }

    /** Presses and releases the key of an X key name, with Shift held when asked. */
    bool tap (const std::string& keyName, bool shifted)
    {
        if (display == nullptr)
            return false;

        const auto key = keysymToKeycode (display, stringToKeysym (keyName.c_str()));
        const auto shift = keysymToKeycode (display, stringToKeysym ("Shift_L"));

        if (key == 0 || (shifted && shift == 0))
            return false;

        if (shifted)
            fakeKeyEvent (display, shift, True, CurrentTime);

        fakeKeyEvent (display, key, True, CurrentTime);
        fakeKeyEvent (display, key, False, CurrentTime);

        if (shifted)
            fakeKeyEvent (display, shift, False, CurrentTime);

        sync (display, False);
        return true;
    }

private:
    template <typename Function> static Function load (void* library, const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (library, name));
    }

    decltype (&::XStringToKeysym) stringToKeysym = nullptr;
    decltype (&::XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype (&::XSync) sync = nullptr;
    decltype (&::XTestFakeKeyEvent) fakeKeyEvent = nullptr;
    Display* display = nullptr;
};

XTestKeyboard& keyboard()
{
    static XTestKeyboard instance;
    return instance;
}
} // namespace

bool typeOnDisplay (const std::string& text)
{
    for (const auto c : text)
    {
        const bool capital = c >= 'A' && c <= 'Z';
        const bool typable = capital || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';

        if (! typable || ! keyboard().tap (c == ' ' ? "space" : std::string (1, c), capital))
            return false;
    }

    return true;
}

bool pressKeyOnDisplay (const std::string& keyName) { return keyboard().tap (keyName, false); }
} // namespace testing_support
