#pragma once

// Tooltips as small dark glass cards. A tip of the form "TITLE — explanation" shows the title in bold.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{
/** Lays out tooltip text wrapped to maxWidth, with a title before " — " in bold when the separator sits after the
    first character and before character 48. */
juce::TextLayout layoutTooltipText (const juce::String& text, float maxWidth);

/** Sizes, places and paints the tooltip card. */
class GlassTooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
};

/** The framework's tooltip window, drawn with its own glass look. */
class GlassTooltipWindow : public juce::TooltipWindow
{
public:
    GlassTooltipWindow (juce::Component* parent, int delayMs);
    ~GlassTooltipWindow() override;

private:
    GlassTooltipLookAndFeel ownLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTooltipWindow)
};
} // namespace ostryn4::ui
