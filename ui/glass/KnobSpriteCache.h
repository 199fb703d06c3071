#pragma once

// Pre-rendered lit glass domes for knobs and slider thumbs, one per size, keyed by the accent (quantised in hue,
// saturation and brightness) and the display scale, with least-recently-used replacement of 24 entries.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace ostryn4::glass
{
class KnobSpriteCache
{
public:
    static constexpr int capacity = 24;

    struct Entry
    {
        int size = 0;
        juce::uint32 colourKey = 0;
        juce::Image image;
        float scale = 0.0f;
        juce::int64 lastUse = 0;
    };

    /** The sprite of a knob `size` logical pixels across for this accent, rendered at `scale` physical pixels per
        logical pixel. The image is square, ceil((S + 2m) x scale) pixels, with the dome centred; draw it at
        1 / scale. */
    const juce::Image& get (int size, float scale, juce::Colour accentColour);

    /** The accent quantised to 24 hue and 16 saturation and brightness steps, as opaque ARGB. */
    static juce::uint32 quantiseColour (juce::Colour accentColour);

    /** Renders a sprite without caching it. */
    static juce::Image render (int size, float scale, juce::uint32 colourKey);

    const std::array<Entry, capacity>& getEntries() const noexcept { return entries; }

private:
    std::array<Entry, capacity> entries;
    juce::int64 useClock = 0;
};
} // namespace ostryn4::glass
