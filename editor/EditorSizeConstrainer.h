#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfnui
{
/** The editor's size limits. Where the editor's window is the program's own (the standalone program), the largest
    size also keeps the whole window, with its title bar and frame, inside the work area of the display it is on, so
    that its resize corner stays within reach. */
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorSizeConstrainer (juce::Component& editor, bool fitWindowToWorkArea);

    /** The limits when the work area leaves room for them. */
    void setLimits (juce::Rectangle<int> smallest, juce::Rectangle<int> largest);

    /** Lowers the largest size to what the display's work area leaves room for, never below the smallest size. */
    void fitToWorkArea();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component& editor;
    const bool fitsWorkArea;
    juce::Rectangle<int> smallestSize, largestSize;
};
} // namespace qfnui
