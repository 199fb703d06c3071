#pragma once

// Shared by the spectrum display's tests and its gallery: a look inside the display, and a processor with a display
// laid out as the editor does at its design size.

#include "editor/SpectrumCrossoverDisplay.h"
#include "plugin/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <cmath>

/** Reads and sets what the display keeps to itself. */
struct SpectrumDisplayTestAccess
{
    static RepaintPacer& pacer (SpectrumCrossoverDisplay& d) { return d.pacer; }
    static const juce::Image& background (const SpectrumCrossoverDisplay& d) { return d.currentBackground; }
    static void setHover (SpectrumCrossoverDisplay& d, SpectrumCrossoverDisplay::HitTarget t) { d.hoverTarget = t; }
    static float gainShown (const SpectrumCrossoverDisplay& d, int band) { return d.gainChangeShown[(size_t) band]; }
    static int openEntry (const SpectrumCrossoverDisplay& d) { return d.openEntryIndex; }
};

namespace spectrum_testing
{
/** The editor's design size for the display, and its plot insets. */
constexpr int designWidth = 1120;
constexpr int designHeight = 572;
constexpr int insetLeft = 52, insetRight = 52, insetBottom = 166;

inline void layOut (SpectrumCrossoverDisplay& display, int width = designWidth, int height = designHeight)
{
    display.setPlotInsets (insetLeft, insetRight, insetBottom);
    display.setSize (width, height);
}

/** Sets a parameter the way a host does, outside any gesture. */
inline void setPlain (QuillfenAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float getPlain (QuillfenAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Waits until the parameter tree (which records undo steps on its own timer) holds the value. */
inline bool waitForTree (QuillfenAudioProcessor& p, const juce::String& id, float plainValue)
{
    const auto tree = p.apvts.state.getChildWithProperty ("id", id);
    return testing_support::runMessageLoopUntil (
        [&] { return std::abs ((float) tree.getProperty ("value") - plainValue) < 1.0e-3f; }, 3000);
}
} // namespace spectrum_testing
