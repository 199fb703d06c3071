// The framework's X11 declarations are public only with this switch; nothing else in the tests needs them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace testing_support
