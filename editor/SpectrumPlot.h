#pragma once

// Where frequencies and levels lie on the spectrum display: a log axis of 20 Hz to 20 kHz across the plot and
// -60 to +6 dB up it.

#include "dsp/BandLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

struct SpectrumPlot
{
    static constexpr float minHz = audibleLowHz;
    static constexpr float maxHz = audibleHighHz;
    static constexpr float minDb = -60.0f;
    static constexpr float maxDb = 6.0f;

    /** Height of the frequency labels under the plot. */
    static constexpr int labelHeight = 18;

    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    /** The plot of a component of this size with these insets. */
    static SpectrumPlot forComponent (int componentWidth, int componentHeight, int insetLeft, int insetRight,
                                      int insetBottom)
    {
        SpectrumPlot p;
        p.left = (float) insetLeft;
        p.width = std::max (0.0f, std::max (0.0f, (float) componentWidth - p.left) - (float) insetRight);
        p.height = std::max (0.0f, (float) componentHeight - (float) (insetBottom + labelHeight));
        return p;
    }

    juce::Rectangle<float> getBounds() const { return { left, 0.0f, width, height }; }

    float xForHz (float hz) const
    {
        return left + std::log (std::clamp (hz, minHz, maxHz) / minHz) / std::log (maxHz / minHz) * width;
    }

    /** The frequency under x; positions beyond the plot give its ends. */
    float hzForX (float x) const
    {
        const auto proportion = std::clamp ((x - left) / std::max (width, 1.0f), 0.0f, 1.0f);
        return minHz * std::pow (maxHz / minHz, proportion);
    }

    float yForDb (float dB) const
    {
        return height - (std::clamp (dB, minDb, maxDb) - minDb) / (maxDb - minDb) * height;
    }

    /** The level at y; positions beyond the plot give its ends. */
    float dbForY (float y) const
    {
        return std::clamp ((height - y) / std::max (height, 1.0f), 0.0f, 1.0f) * (maxDb - minDb) + minDb;
    }
};
