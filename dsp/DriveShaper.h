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

/** The audible drive's curve at one drive: its steepness k, tanh (k) and its wet share u. */
struct DriveCurve
{
    float k = 1.0f, tk = 1.0f, wetShare = 1.0f;
};

/** The curve a drive gives in a behaviour version. */
DriveCurve driveCurveAt (float drive, int dspVersion) noexcept;

/** The audible drive's curve, in place: tanh (k x) / tanh (k), blended with the input by the wet share u (1 = fully
    shaped). It maps 1 to 1 and -1 to -1 at every drive; tk is tanh (k), computed once per chunk by the caller
    with lanes::tanh, the tanh used here.
*/
void applyDriveShaper (float* samples, int count, float k, float tk, float u) noexcept;

/** The curve while the drive moves, in place: the outputs of the curves at the drives a run starts and ends at,
    cross-faded by one weight per frame, from 0 (the first curve) to 1 (the last). A frame is samplesPerFrame floats
    side by side that share a weight: 1 for a single signal, numLanes for an oversampler's frames of four signals.
*/
void applyDriveShaperGlide (float* samples, int numFrames, int samplesPerFrame, const DriveCurve& first,
                            const DriveCurve& last, const float* weights) noexcept;
