#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** A bare window for components under test: opaque, so the window system never blends it with what lies below, and
    painted whole, as an opaque component must be. */
class TestWindow final : public juce::Component
{
public:
    TestWindow() { setOpaque (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
} // namespace testing_support
