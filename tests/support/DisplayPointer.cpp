// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DisplayPointer.h"
#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace testing_support
{
namespace
{
/** A display connection of its own and the few calls a pointer needs, loaded at run time (as the framework loads
    X11) so that the tests link no X libraries. */
class XTestPointer
{
public:
    XTestPointer()
    {
        auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        auto* xtst = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr || xtst == nullptr || std::getenv ("DISPLAY") == nullptr)
            return;

        const auto openDisplay = load<decltype (&::XOpenDisplay)> (x11, "XOpenDisplay");
        const auto queryExtension = load<decltype (&::XTestQueryExtension)> (xtst, "XTestQueryExtension");
        sync = load<decltype (&::XSync)> (x11, "XSync");
        fakeMotion = load<decltype (&::XTestFakeMotionEvent)> (xtst, "XTestFakeMotionEvent");
        fakeButton = load<decltype (&::XTestFakeButtonEvent)> (xtst, "XTestFakeButtonEvent");

        if (openDisplay == nullptr || queryExtension == nullptr || sync == nullptr || fakeMotion == nullptr ||
            fakeButton == nullptr)
            return;

        auto* opened = openDisplay (nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (opened != nullptr && queryExtension (opened, &eventBase, &errorBase, &major, &minor))
            display = opened;
    }

    bool move (juce::Point<int> screenPosition)
    {
        if (display == nullptr)
            return false;

        const auto physical =
            juce::Desktop::getInstance().getDisplays().logicalToPhysical (screenPosition.toFloat()).roundToInt();
        fakeMotion (display, -1, physical.x, physical.y, CurrentTime);
        sync (display, False);
        return true;
    }

    bool setButton (int button, bool down)
    {
        if (display == nullptr)
            return false;

        fakeButton (display, (unsigned int) button, down ? True : False, CurrentTime);
        sync (display, False);
        return true;
    }

private:
    template <typename Function> static Function load (void* library, const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (library, name));
    }

    decltype (&::XSync) sync = nullptr;
    decltype (&::XTestFakeMotionEvent) fakeMotion = nullptr;
    decltype (&::XTestFakeButtonEvent) fakeButton = nullptr;
    Display* display = nullptr;
};

XTestPointer& pointer()
{
    static XTestPointer instance;
    return instance;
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
} // namespace

bool movePointerOnDisplay (juce::Point<int> screenPosition)
{
    flushProgramRequests();

    return pointer().move (screenPosition) &&
           runMessageLoopUntil (
               [screenPosition] { return mainSource().getScreenPosition().roundToInt() == screenPosition; }, 2000);
}

bool clickOnDisplay (juce::Point<int> screenPosition, int button)
{
    // The program sees each step before the next is made: menus tell a click from a drag by the button state they
    // find between the events.
    const auto ok = movePointerOnDisplay (screenPosition) && pointer().setButton (button, true) &&
                    runMessageLoopUntil ([] { return mainSource().isDragging(); }, 2000) &&
                    pointer().setButton (button, false) &&
                    runMessageLoopUntil ([] { return ! mainSource().isDragging(); }, 2000);

    // What the click set off asynchronously.
    runMessageLoopFor (30);
    return ok;
}
} // namespace testing_support
