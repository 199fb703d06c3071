/*
 * Tests ShowingCheck against juce::Component::isShowing for a child inside a parent inside a
 * top-level window, stepping through desktop attachment and hiding at each level. It also checks
 * that, with an injected clock, the check queries the window system once and then reuses its
 * answer until 250 ms have passed. Both tests put a temporary window on the desktop, so they need
 * a working window system.
 */
#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/ShowingCheck.h"

using ostryn4::ui::ShowingCheck;

TEST (ShowingCheck, AgreesWithTheComponentAtEveryStep)
{
    juce::Component window, parent, child;
    window.setSize (200, 100);
    window.addAndMakeVisible (parent);
    parent.addAndMakeVisible (child);
    ShowingCheck check;

    // Steps are cumulative and run in order: after each action, both checks must match the
    // expected state, and each later step undoes the one before it.
    struct Step
    {
        std::function<void()> action;
        bool showing;
        const char* what;
    };
    // The empty first action checks the state before the window is on the desktop, where a visible
    // child of a visible parent is still not showing.
    const Step steps[] {
        { [] {}, false, "no window yet" },
        { [&]
          {
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
         },
          true, "in a window" },
        { [&] { child.setVisible (false); }, false, "hidden itself" },
        { [&] { child.setVisible (true); }, true, "shown again" },
        { [&] { parent.setVisible (false); }, false, "its parent hidden" },
        { [&] { parent.setVisible (true); }, true, "its parent shown again" },
        { [&] { window.setVisible (false); }, false, "the window hidden" },
        { [&] { window.setVisible (true); }, true, "the window shown again" },
        { [&] { window.removeFromDesktop(); }, false, "the window gone" },
        };

    for (const auto& step : steps)
    {
        step.action();
        EXPECT_EQ (check.isShowing (child), step.showing) << step.what;
        // Checking the component's own answer too confirms the table, so a disagreement points at
        // ShowingCheck and not at the expected values.
        EXPECT_EQ (child.isShowing(), step.showing) << step.what;
    }
}

TEST (ShowingCheck, AsksTheWindowSystemOncePerInterval)
{
    juce::Component window;
    window.setSize (200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    juce::uint32 nowMs = 1000;
    ShowingCheck check;
    // A fake clock lets the test move time in exact steps instead of waiting.
    check.clock = [&] { return nowMs; };

    // Returns how many window-system requests the given number of calls sent, taken from the
    // helper's running total; every call must still answer true.
    const auto requestsFor = [&] (int calls)
    {
        const auto before = testing_support::windowSystemRequestsSent();
        for (int i = 0; i < calls; ++i)
            EXPECT_TRUE (check.isShowing (window));
        return testing_support::windowSystemRequestsSent() - before;
    };

    EXPECT_GE (requestsFor (1), 1u) << "the first answer is asked";
    EXPECT_EQ (requestsFor (100), 0u) << "then kept";
    // 249 ms after the first query is still inside the interval and 250 ms is not, so a cached
    // answer lasts strictly less than 250 ms.
    nowMs += 249;
    EXPECT_EQ (requestsFor (100), 0u) << "for 249 ms";
    nowMs += 1;
    EXPECT_GE (requestsFor (100), 1u) << "and asked again after 250 ms";
    EXPECT_EQ (requestsFor (100), 0u);

    window.removeFromDesktop();
}
