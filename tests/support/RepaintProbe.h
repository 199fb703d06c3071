#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** Counts the repaints a component asks for, in place of the window that would carry them out. Install it with
    `setCachedComponentImage`; the component owns it from then on. */
struct RepaintProbe : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}

    int repaints = 0;
};
} // namespace testing_support
