#pragma once

#include "dsp/DspSettings.h"

#include <algorithm>

/** The drive d (0..1) sets the curve's steepness k = driveCurveScale x d + 1, from tanh (x) at no drive to tanh (6 x)
    at full drive; the detector-only drive saturates the detector level along the same curve.
*/
inline constexpr float driveCurveScale = 5.0f;

/** From version 2 on, the curve fades in over the lowest drives and is fully wet from this drive on, so that a small
    drive makes a small change instead of the whole curve at once.
*/
inline constexpr float fullyWetDrive = 0.1f;

/** The share of the curve that a drive d applies, for the audible shaper and the detector's saturation alike. */
inline float driveWetShare (float drive, int dspVersion) noexcept
{
    return dspVersion >= DspVersion::fadedDrive ? std::clamp (drive / fullyWetDrive, 0.0f, 1.0f) : 1.0f;
}

/** The audible drive's curve, in place: tanh (k x) / tanh (k), blended with the input by the wet share u (1 = fully
    shaped). It maps 1 to 1 and -1 to -1 at every drive; tk is tanh (k), computed once per chunk by the caller
    with lanes::tanh, the tanh used here.
*/
void applyDriveShaper (float* samples, int count, float k, float tk, float u) noexcept;
