#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestHelpers.h"

// Interaction tests rely on real windows on the virtual display, which has no window manager.
TEST (RealWindow, ShowsOnTheVirtualDisplay)
{
    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return window.isShowing(); }, 2000));
}
