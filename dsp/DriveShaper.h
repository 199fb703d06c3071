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

/** The curves of a moving drive, one per frame: each frame's k, tanh (k) and wet share. */
struct DriveCurves
{
    float* k;
    float* tk;
    float* wetShare;
};

/** The curve of each of count drives in a behaviour version, into the first count values of each of curves' arrays. */
void driveCurvesAt (const float* drives, int count, int dspVersion, const DriveCurves& curves) noexcept;

/** The curve of a moving drive, in place: each frame shaped by its own curve, as applyDriveShaper shapes by one. A
    frame is samplesPerFrame floats side by side that share a curve: 1 for a single signal, numLanes for an
    oversampler's frames of four signals.
*/
void applyDriveShaperGlide (float* samples, int numFrames, int samplesPerFrame, const DriveCurves& curves) noexcept;
