#include "../support/TestHelpers.h"
#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

#include "../support/XTestConnection.h"

#include <dlfcn.h>

namespace
{
void* x11Function (const char* name)
{
    static auto* const x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return x11 != nullptr ? ::dlsym (x11, name) : nullptr;
}

/** How many windows deep the display server finds a point of the screen: 1 in a top-level window such as the host's,
    2 in a window inside it such as the plug-in's, 0 on the bare root. */
int windowDepthAt (testing_support::XTestConnection& x, juce::Point<int> screenPoint)
{
    static const auto rootOf = reinterpret_cast<decltype (&::XDefaultRootWindow)> (x11Function ("XDefaultRootWindow"));
    static const auto translate =
        reinterpret_cast<decltype (&::XTranslateCoordinates)> (x11Function ("XTranslateCoordinates"));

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

/** The size of the plug-in's window inside the host's window, as the display server has it; empty when there is
    none. */
juce::Rectangle<int> pluginWindowSize (testing_support::XTestConnection& x, void* hostWindow)
{
    static const auto queryTree = reinterpret_cast<decltype (&::XQueryTree)> (x11Function ("XQueryTree"));
    static const auto getGeometry = reinterpret_cast<decltype (&::XGetGeometry)> (x11Function ("XGetGeometry"));
    static const auto release = reinterpret_cast<decltype (&::XFree)> (x11Function ("XFree"));

    if (queryTree == nullptr || getGeometry == nullptr || release == nullptr)
        return {};

    ::Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;

    if (! queryTree (x.display, (::Window) (juce::pointer_sized_uint) hostWindow, &root, &parent, &children, &count))
        return {};

    juce::Rectangle<int> size;
    int unusedX = 0, unusedY = 0;
    unsigned int width = 0, height = 0, unusedBorder = 0, unusedDepth = 0;

    if (count > 0 &&
        getGeometry (x.display, children[0], &root, &unusedX, &unusedY, &width, &height, &unusedBorder, &unusedDepth))
        size = { (int) width, (int) height };

    if (children != nullptr)
        release (children);

    return size;
}

/** The size a drag on the grip by a distance gives: the display's pointer stops at the display's edge, and the editor
    stays within its limits. */
juce::Rectangle<int> draggedSize (juce::Rectangle<int> window, juce::Point<int> grip, juce::Point<int> by)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (grip);
    const auto area = display != nullptr ? display->totalArea : juce::Rectangle<int> (0, 0, 1 << 16, 1 << 16);
    const auto to = grip + by;
    const auto reach = juce::Point<int> (juce::jlimit (area.getX(), area.getRight() - 1, to.x),
                                         juce::jlimit (area.getY(), area.getBottom() - 1, to.y)) -
                       grip;
    return { juce::jlimit (924, 1680, window.getWidth() + reach.x),
             juce::jlimit (660, 1200, window.getHeight() + reach.y) };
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
// (IPlugFrame::resizeView); a host that grants it shows the editor at the dragged size, within its limits and as far as
// the display lets the pointer go.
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
    // the display's edge or past both size limits.
    ASSERT_EQ (editor->getScreenBounds().getPosition(), juce::Point<int>());

    for (const auto by : { juce::Point<int> (100, 80), { -60, -40 }, { 1000, 1000 }, { -1000, -1000 } })
    {
        SCOPED_TRACE (testing::Message() << "dragged by " << by.toString());
        const auto window = editor->getScreenBounds();
        const auto requestsBefore = editor->getResizeRequests().size();

        // Inside the grip's triangle at the bottom right, once the plug-in's window is there on the display.
        const auto grip = window.getBottomRight() - juce::Point<int> (5, 5);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return windowDepthAt (x, grip) == 2; }))
            << "the editor's window is not on the display at " << grip.toString();
        const auto expected = draggedSize (window, grip, by);
        dragOnDisplay (x, grip, by);

        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
            const auto& requests = editor->getResizeRequests();
            return requests.size() > requestsBefore && requests.back() == expected;
        })) << (editor->getResizeRequests().size() > requestsBefore
                    ? "last asked for " + editor->getResizeRequests().back().toString()
                    : juce::String ("the host's window was never asked to change"));
        EXPECT_EQ (editor->getScreenBounds().withZeroOrigin().toString(), expected.toString()) << "the host's window";
        EXPECT_EQ (editor->getViewSize().toString(), expected.toString()) << "the editor";
    }
}

// A host that answers a request for a size later, and tells the view only when the view's size differs from its
// window's, as Ardour 7 does: once it has answered a drag on the grip, the plug-in's window inside the host's has the
// host window's size, as the editor has, so that the editor is neither cut off nor left beside a black margin.
TEST (Vst3InterfaceEditor, ThePluginsWindowTakesTheSizeOfAGripDragThatTheHostAnswersLater)
{
    auto& x = testing_support::XTestConnection::get();

    if (x.display == nullptr)
        GTEST_SKIP() << "no display with XTEST";

    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);
    vst3_host::Instance host (*module.factory);
    ASSERT_TRUE (host.isReady());
    const auto editor = host.openEditor (nullptr, vst3_host::SizeAnswers::later);
    ASSERT_TRUE (editor->isAttached());
    ASSERT_EQ (editor->getScreenBounds().getPosition(), juce::Point<int>());

    for (const auto by : { juce::Point<int> (100, 80), { -60, -40 }, { 30, -20 } })
    {
        SCOPED_TRACE (testing::Message() << "dragged by " << by.toString());
        const auto window = editor->getScreenBounds();
        const auto grip = window.getBottomRight() - juce::Point<int> (5, 5);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return windowDepthAt (x, grip) == 2; }))
            << "the editor's window is not on the display at " << grip.toString();
        const auto expected = draggedSize (window, grip, by);
        dragOnDisplay (x, grip, by);

        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
            return editor->getScreenBounds().withZeroOrigin() == expected &&
                   pluginWindowSize (x, editor->getWindowHandle()) == expected;
        })) << "the host's window is "
            << editor->getScreenBounds().withZeroOrigin().toString() << ", the plug-in's "
            << pluginWindowSize (x, editor->getWindowHandle()).toString();
        EXPECT_EQ (editor->getViewSize().toString(), expected.toString()) << "the editor";
    }
}
