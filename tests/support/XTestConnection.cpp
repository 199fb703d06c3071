/*
 * Loads libX11 and libXtst at run time and fills XTestConnection's function pointers for faking
 * keys, pointer motion and buttons. It also opens a display connection of its own. get() builds
 * the single instance on first use. display stays null when either library, DISPLAY, any of the
 * symbols, the connection or the XTEST extension is missing, so callers check display before using
 * any pointer.
 */
#include "support/XTestConnection.h"

#include <cstdlib>
#include <dlfcn.h>

namespace testing_support
{
namespace
{
template <typename Function> Function load (void* library, const char* name)
{
    return reinterpret_cast<Function> (::dlsym (library, name));
}
} // namespace

XTestConnection& XTestConnection::get()
{
    // A function-local static is built once, on the first call, and that construction is
    // thread-safe.
    static XTestConnection instance;
    return instance;
}

XTestConnection::XTestConnection()
{
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    auto* xtst = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

    // With no display, the function pointers stay null along with display.
    if (x11 == nullptr || xtst == nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    const auto openDisplay = load<decltype (&::XOpenDisplay)> (x11, "XOpenDisplay");
    const auto queryExtension = load<decltype (&::XTestQueryExtension)> (xtst, "XTestQueryExtension");
    sync = load<decltype (&::XSync)> (x11, "XSync");
    stringToKeysym = load<decltype (&::XStringToKeysym)> (x11, "XStringToKeysym");
    keysymToKeycode = load<decltype (&::XKeysymToKeycode)> (x11, "XKeysymToKeycode");
    fakeKeyEvent = load<decltype (&::XTestFakeKeyEvent)> (xtst, "XTestFakeKeyEvent");
    fakeMotion = load<decltype (&::XTestFakeMotionEvent)> (xtst, "XTestFakeMotionEvent");
    fakeButton = load<decltype (&::XTestFakeButtonEvent)> (xtst, "XTestFakeButtonEvent");
    setInputFocus = load<decltype (&::XSetInputFocus)> (x11, "XSetInputFocus");

    if (openDisplay == nullptr || queryExtension == nullptr || sync == nullptr || stringToKeysym == nullptr ||
        keysymToKeycode == nullptr || fakeKeyEvent == nullptr || fakeMotion == nullptr || fakeButton == nullptr ||
        setInputFocus == nullptr)
        return;

    auto* opened = openDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // The connection is kept only when the server answers the XTEST query. Otherwise display stays
    // null, even though some pointers may already be loaded.
    if (opened != nullptr && queryExtension (opened, &eventBase, &errorBase, &major, &minor))
        display = opened;
}
} // namespace testing_support
