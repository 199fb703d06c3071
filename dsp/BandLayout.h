#pragma once

#include <array>

/** The band layout every part of the program shares: six bands split at five crossovers, where the crossovers sit
    and what each band's settings are before anyone changes them. The engine, the parameter layout and the editor
    read them here.
*/
inline constexpr int numBands = 6;
inline constexpr int numCrossovers = numBands - 1;

/** The audible range in Hz: the lowest band starts at its low edge, the highest band ends at its high edge, and
    the crossovers are set within it. */
inline constexpr float audibleLowHz = 20.0f;
inline constexpr float audibleHighHz = 20000.0f;

/** The crossovers' defaults in Hz, low to high. */
inline constexpr std::array<float, numCrossovers> crossoverDefaultsHz { 120.0f, 350.0f, 1000.0f, 3500.0f, 10000.0f };

/** Values of a band's detector setting, in the order of the parameter's choices. */
namespace Detector
{
enum Kind : int
{
    rms = 0,
    peak = 1
};
} // namespace Detector

/** A band's default settings. */
namespace BandDefaults
{
inline constexpr float threshDb = -18.0f;
inline constexpr float ratio = 4.0f;
inline constexpr float kneeDb = 0.0f;
inline constexpr float attackMs = 10.0f;
inline constexpr float releaseMs = 120.0f;
inline constexpr float makeupDb = 0.0f;
inline constexpr float rangeDb = 60.0f;
inline constexpr bool upward = false;
inline constexpr int detector = Detector::peak;
inline constexpr float detHpfHz = 0.0f; // off
inline constexpr bool on = true;
inline constexpr bool solo = false;
inline constexpr bool mute = false;
} // namespace BandDefaults
