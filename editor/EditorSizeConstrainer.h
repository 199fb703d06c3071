#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfnui
{
/** The editor's size limits. Where the editor's window is the program's own (the standalone program), the largest
    size also keeps the whole window, with its title bar and frame, inside the work area of the display it is on, so
    that its resize corner stays within reach.

    Inside a VST3 host's window the editor sits in a window of the framework's that only the host's answer sizes: a
    drag on the corner grip resizes the editor, which asks the host for that size. A host that answers later, and only
    when its window's size differs from the editor's (as Ardour does), would leave that window at the last size it
    answered, so the window takes the dragged size at once; a host that answered at once with another size has its
    way, and the editor takes that size. */
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorSizeConstrainer (juce::Component& editor, bool fitWindowToWorkArea, bool inHostWindow);

    /** The limits when the work area leaves room for them. */
    void setLimits (juce::Rectangle<int> smallest, juce::Rectangle<int> largest);

    /** Lowers the largest size to what the display's work area leaves room for, never below the smallest size. */
    void fitToWorkArea();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;

private:
    juce::Component& editor;
    const bool fitsWorkArea, insideHostWindow;
    juce::Rectangle<int> smallestSize, largestSize;
};
} // namespace qfnui
