#pragma once

#include <cmath>

/** The glide of every band switch, solo, mute and ON alike, so that they all sound alike: a one-pole toward the
    switch's new state, long enough not to click, short enough to feel immediate.
*/
namespace BandSwitchFade
{
/** The glide's time constant. */
inline constexpr double seconds = 0.01;

/** The glide's pole at this sample rate. */
inline float pole (double sampleRate) noexcept { return (float) std::exp (-1.0 / (sampleRate * seconds)); }

/** One sample of the glide: the value moves toward the target by the pole's share of the distance left. */
inline float step (float value, float target, float glidePole) noexcept
{
    return (value - target) * glidePole + target;
}
} // namespace BandSwitchFade
