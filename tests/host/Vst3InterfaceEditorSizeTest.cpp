#include "../support/TestHelpers.h"
#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

#include "../support/XTestConnection.h"

#include <dlfcn.h>

namespace
{
/** How many windows deep the display server finds a point of the screen: 1 in a top-level window such as the host's,
    2 in a window inside it such as the plug-in's, 0 on the bare root. */
int windowDepthAt (testing_support::XTestConnection& x, juce::Point<int> screenPoint)
{
    static auto* const x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    static const auto rootOf = reinterpret_cast<decltype (&::XDefaultRootWindow)> (
        x11 != nullptr ? ::dlsym (x11, "XDefaultRootWindow") : nullptr);
    static const auto translate = reinterpret_cast<decltype (&::XTranslateCoordinates)> (
        x11 != nullptr ? ::dlsym (x11, "XTranslateCoordinates") : nullptr);

    if (rootOf == nullptr || translate == nullptr)
        return 0;

    const auto root = rootOf (x.display);
    auto depth = 0;

    for (::Window parent = root, child = None;; parent = child, ++depth)
    {
        int unusedX = 0, unusedY = 0;

        if (! translate (x.display, root, parent, screenPoint.x, screenPoint.y, &unusedX, &unusedY, &child) ||
            child == None)
            return depth;
    }
}

/** A person's drag with the display's pointer, in steps, from one point of the screen by a distance. */
void dragOnDisplay (testing_support::XTestConnection& x, juce::Point<int> from, juce::Point<int> by)
{
    constexpr int steps = 10;
    x.fakeMotion (x.display, -1, from.x, from.y, CurrentTime);
    x.fakeButton (x.display, 1, True, CurrentTime);

    for (int step = 1; step <= steps; ++step)
    {
        const auto to = from + by * step / steps;
        x.fakeMotion (x.display, -1, to.x, to.y, CurrentTime);
        x.sync (x.display, False);
        testing_support::runMessageLoopFor (10);
    }

    x.fakeButton (x.display, 1, False, CurrentTime);
    x.sync (x.display, False);
}
} // namespace

// Inside a host, the editor's corner grip resizes the editor, and the framework asks the host's window to follow
// (IPlugFrame::resizeView); a host that grants it shows the editor at the dragged size, within its limits.
TEST (Vst3InterfaceEditor, TheCornerGripAsksTheHostsWindowForTheDraggedSize)
{
    auto& x = testing_support::XTestConnection::get();

    if (x.display == nullptr)
        GTEST_SKIP() << "no display with XTEST";

    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);
    vst3_host::Instance host (*module.factory);
    ASSERT_TRUE (host.isReady());
    const auto editor = host.openEditor();
    ASSERT_TRUE (editor->isAttached());
    ASSERT_EQ (editor->getViewSize().toString(), juce::Rectangle<int> (1120, 800).toString());
    // With no window manager the host's window sits at the display's top left, from where the far drags below reach
    // past both size limits on the test display (1920 x 1200).
    ASSERT_EQ (editor->getScreenBounds().getPosition(), juce::Point<int>());

    struct Case
    {
        juce::Point<int> by;
        juce::Rectangle<int> expected;
    };
    const Case cases[] { { { 100, 80 }, { 1220, 880 } },
                         { { -60, -40 }, { 1160, 840 } },
                         { { 1000, 1000 }, { 1680, 1200 } },
                         { { -1000, -1000 }, { 924, 660 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dragged by " << c.by.toString());
        const auto window = editor->getScreenBounds();
        const auto requestsBefore = editor->getResizeRequests().size();

        // Inside the grip's triangle at the bottom right, once the plug-in's window is there on the display.
        const auto grip = window.getBottomRight() - juce::Point<int> (5, 5);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return windowDepthAt (x, grip) == 2; }))
            << "the editor's window is not on the display at " << grip.toString();
        dragOnDisplay (x, grip, c.by);

        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
            const auto& requests = editor->getResizeRequests();
            return requests.size() > requestsBefore && requests.back() == c.expected;
        })) << (editor->getResizeRequests().size() > requestsBefore
                    ? "last asked for " + editor->getResizeRequests().back().toString()
                    : juce::String ("the host's window was never asked to change"));
        EXPECT_EQ (editor->getScreenBounds().withZeroOrigin().toString(), c.expected.toString()) << "the host's window";
        EXPECT_EQ (editor->getViewSize().toString(), c.expected.toString()) << "the editor";
    }
}
