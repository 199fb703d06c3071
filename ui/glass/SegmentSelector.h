#pragma once

// A segmented switch bound to a choice parameter: a dark rounded body with one segment per item and an accent pill
// that glides to the selected one. A click changes the parameter as one gesture, and so does a burst of wheel or
// arrow steps (the toolkit's gesture coalescer ends it after its quiet time); a disabled selector ignores them all and
// paints dimmed. With an undo manager, each click is an undo step of its own and each burst one "Adjust value" step.

#include "ui/GestureCoalescer.h"
#include "ui/KnobFeel.h"
#include "ui/glass/GlassPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostryn4::glass
{
class SegmentSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The parameter and the undo manager, when given, must outlive the selector. An empty title shows no caption.
        The clock, when given, measures the quiet time that ends a wheel or arrow burst. */
    SegmentSelector (juce::RangedAudioParameter& param, const juce::StringArray& items, bool vertical,
                     juce::String title, juce::UndoManager* undoManager = nullptr,
                     ui::GestureCoalescer::MillisecondClock clock = {});
    ~SegmentSelector() override;

    /** Moves the pill 32 % of the remaining way toward the selection; the owner calls it once per frame. */
    void advanceAnimation();

    /** Ends an open wheel or arrow burst now: the next step opens a gesture (and an undo step) of its own. */
    void endBurst();

    /** The segment under a point in local coordinates, or -1 (outside, or on the caption). */
    int getSegmentAt (juce::Point<int> p) const;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    float getHighlightPosition() const noexcept { return highlightPos; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails) override;
    void enablementChanged() override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Pill colours; the owner sets them and repaints. */
    juce::Colour accent = glass::accent;
    juce::Colour accentLight = glass::accentBright;

    /** With an undo manager: called just before the selector opens an undo step and just after each change it makes.
        An owner whose parameter changes reach the history late (a parameter tree writes them on a timer) writes them
        here, so that no other edit lands in the selector's step and the selector's change lands in no other. */
    std::function<void()> recordPendingChanges;

private:
    float getCaptionHeight() const;
    void selectAsGesture (int index);
    void stepAsPartOfBurst (int steps);
    void recordChanges();

    juce::StringArray items;
    bool vertical = false;
    juce::String title;
    int selectedIndex = 0;
    int hoverIndex = -1;
    float highlightPos = 0.0f;
    ui::WheelStepAccumulator wheel;
    juce::UndoManager* const undoManager;
    ui::GestureCoalescer burst;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSelector)
};
} // namespace ostryn4::glass
