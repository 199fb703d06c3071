#pragma once

// A segmented switch bound to a choice parameter: a dark rounded body with one segment per item and an accent pill
// that glides to the selected one. Clicks, arrow keys and the wheel each change the parameter as one gesture; a
// disabled selector ignores them all and paints dimmed.

#include "ui/KnobFeel.h"
#include "ui/glass/GlassPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::glass
{
class SegmentSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The parameter must outlive the selector. An empty title shows no caption. */
    SegmentSelector (juce::RangedAudioParameter& param, const juce::StringArray& items, bool vertical,
                     juce::String title);
    ~SegmentSelector() override;

    /** Moves the pill 32 % of the remaining way toward the selection; the owner calls it once per frame. */
    void advanceAnimation();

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

private:
    float getCaptionHeight() const;
    void selectAsGesture (int index);

    juce::StringArray items;
    bool vertical = false;
    juce::String title;
    int selectedIndex = 0;
    int hoverIndex = -1;
    float highlightPos = 0.0f;
    ui::WheelStepAccumulator wheel;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSelector)
};
} // namespace ostryn4::glass
