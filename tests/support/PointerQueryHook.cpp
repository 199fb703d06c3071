// The framework's X11 declarations are public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/PointerQueryHook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
juce::X11Symbols::XQueryPointer frameworkQueryPointer = nullptr;
std::function<void (unsigned long)>* afterQuery = nullptr;

Bool queryPointer (::Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX, int* rootY,
                   int* windowX, int* windowY, unsigned int* buttons)
{
    const auto answered = frameworkQueryPointer (display, window, root, child, rootX, rootY, windowX, windowY, buttons);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (answered && afterQuery != nullptr && (windowSystem == nullptr || display != windowSystem->getDisplay()))
        (*afterQuery) ((unsigned long) *child);

    return answered;
}
#endif
} // namespace

PointerQueryHook::PointerQueryHook (std::function<void (unsigned long)> callbackToUse)
    : callback (std::move (callbackToUse))
{
#if JUCE_LINUX || JUCE_BSD
    // The program makes its X calls through the framework's table of library functions.
    auto* x = juce::X11Symbols::getInstance();
    frameworkQueryPointer = x->xQueryPointer;
    x->xQueryPointer = queryPointer;
    afterQuery = &callback;
#endif
}

PointerQueryHook::~PointerQueryHook()
{
#if JUCE_LINUX || JUCE_BSD
    juce::X11Symbols::getInstance()->xQueryPointer = frameworkQueryPointer;
    afterQuery = nullptr;
#endif
}
} // namespace testing_support
