#pragma once

// An editor made by the processor the way a host makes it, optionally shown in a real window on the virtual display.

#include "support/EditorTestAccess.h"
#include "support/TestHelpers.h"
#include "ui/ControlsTestSupport.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace editor_testing
{
using Access = QuillfenEditorTestAccess;
using controls_testing::HostLog;
using controls_testing::ShownComponent;

/** The processor's editor; deleted (as a host deletes it) before the processor. */
class EditorUnderTest
{
public:
    explicit EditorUnderTest (QuillfenAudioProcessor& processor)
        : editor (dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()))
    {
    }

    ~EditorUnderTest()
    {
        close();
        shown.reset();
    }

    /** Puts the editor into a window of its own size and waits until the window has the focus. */
    void show()
    {
        shown = std::make_unique<ShownComponent> (*editor, editor->getLocalBounds(), editor->getWidth(),
                                                  editor->getHeight());
    }

    /** Deletes the editor while it is still in its window, as a host does; the window stays until the end. */
    void close() { editor.reset(); }

    QuillfenAudioProcessorEditor& operator*() { return *editor; }
    QuillfenAudioProcessorEditor* operator->() { return editor.get(); }
    explicit operator bool() const { return editor != nullptr; }

    ShownComponent& window() { return *shown; }

    /** A point inside a child, in the window's coordinates. */
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

private:
    std::unique_ptr<QuillfenAudioProcessorEditor> editor;
    std::unique_ptr<ShownComponent> shown;
};

/** The middle of a selector's segment, in the selector's coordinates. */
inline juce::Point<int> segmentCentre (const ostryn4::glass::SegmentSelector& selector, int index)
{
    juce::Rectangle<int> area;

    for (int y = 0; y < selector.getHeight(); ++y)
        for (int x = 0; x < selector.getWidth(); ++x)
            if (selector.getSegmentAt ({ x, y }) == index)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area.getCentre();
}
} // namespace editor_testing
