/*
 * Keeps the editor's size limits and, where asked, lowers the largest size so that the whole
 * window fits the user area of its display. Every bounds check runs that fit again before the base
 * constrainer applies the limits. When new bounds are applied inside a host's window, it compares
 * the framework's wrapper window before and after the host is asked, then brings the wrapper and
 * the editor to one size.
 */
#include "editor/EditorSizeConstrainer.h"

namespace qfnui
{
EditorSizeConstrainer::EditorSizeConstrainer (juce::Component& editorToConstrain, bool fitWindowToWorkArea,
                                              bool inHostWindow)
    : editor (editorToConstrain)
    , fitsWorkArea (fitWindowToWorkArea)
    , insideHostWindow (inHostWindow)
{
}

void EditorSizeConstrainer::setLimits (juce::Rectangle<int> smallest, juce::Rectangle<int> largest)
{
    // Stored before fitToWorkArea runs, because that method reads both sizes.
    smallestSize = smallest;
    largestSize = largest;
    setSizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    fitToWorkArea();
}

void EditorSizeConstrainer::fitToWorkArea()
{
    auto width = largestSize.getWidth();
    auto height = largestSize.getHeight();
    auto* window = editor.getTopLevelComponent();

    // Off the desktop, or when not asked to fit, the maximum stays at the largest size.
    if (fitsWorkArea && window != nullptr && window->isOnDesktop())
    {
        if (const auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        {
            // What the window adds around the editor: its own title bar and borders, and the frame the window
            // manager draws (known once the window has been mapped).
            auto extraWidth = window->getWidth() - editor.getWidth();
            auto extraHeight = window->getHeight() - editor.getHeight();

            if (auto* peer = window->getPeer())
            {
                if (const auto frame = peer->getFrameSizeIfPresent())
                {
                    extraWidth += frame->getLeftAndRight();
                    extraHeight += frame->getTopAndBottom();
                }
            }

            // jlimit takes the lower limit, the upper limit and then the value: the room left on
            // the display, held between the smallest and largest sizes. Example: smallest 806,
            // largest 1512, user area 1440, extra 0 gives 1440; a user area of 700 gives 806.
            width = juce::jlimit (smallestSize.getWidth(), width, display->userArea.getWidth() - extraWidth);
            height = juce::jlimit (smallestSize.getHeight(), height, display->userArea.getHeight() - extraHeight);
        }
    }

    setMaximumSize (width, height);
}

void EditorSizeConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop,
                                         bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // Refitting on every check means a window dragged onto another display gets that display's
    // limit during the drag.
    fitToWorkArea();
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
}

void EditorSizeConstrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    // The framework's window that holds the editor inside the host's.
    auto* parent = component.getParentComponent();
    const juce::Component::SafePointer<juce::Component> window (
        insideHostWindow && parent != nullptr && parent->isOnDesktop() ? parent : nullptr);
    // Applying the bounds calls out to the host, so both components are held by SafePointer and
    // checked afterwards.
    const juce::Component::SafePointer<juce::Component> resized (&component);
    // Recorded before the request, so that a change made by the host's answer can be told apart
    // afterwards.
    const auto windowBefore = window != nullptr ? window->getLocalBounds() : juce::Rectangle<int>();

    // Asks the host for the new size.
    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, bounds);

    // Nothing to reconcile outside a host window, when either component went away during the
    // request, or when the sizes already agree.
    if (window == nullptr || resized == nullptr || window->getLocalBounds() == resized->getLocalBounds())
        return;

    // A changed window means the host answered with its own size, and the editor follows it;
    // otherwise the window takes the editor's dragged size.
    if (window->getLocalBounds() != windowBefore)
        resized->setSize (window->getWidth(), window->getHeight());
    else
        window->setSize (resized->getWidth(), resized->getHeight());
}
} // namespace qfnui
