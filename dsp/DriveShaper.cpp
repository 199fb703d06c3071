/*
 * Applies the drive's normalised tanh curve to floats in groups of numLanes, with lanes::loadSome
 * and lanes::storeSome covering a tail shorter than a full group. applyDriveShaper shapes a whole
 * run with one fixed curve. driveCurvesAt turns per-sample drives into each frame's k, tanh (k)
 * and wet share, and applyDriveShaperGlide then reads those arrays so that each frame is shaped by
 * its own curve.
 */
#include "dsp/DriveShaper.h"

#include "dsp/Lanes.h"

namespace
{
// Blends x toward tanh (k x) / tanh (k) by wetShare: a share of 0 returns x, 1 returns the shaped
// value, and 0.5 lands halfway between them.
Lanes shape (Lanes x, Lanes k, Lanes tk, Lanes wetShare) noexcept
{
    const auto shaped = lanes::divide (lanes::tanh (k * x), tk);
    return x + (shaped - x) * wetShare;
}
} // namespace

void applyDriveShaper (float* samples, int count, float k, float tk, float u) noexcept
{
    // At a wet share of 0 the curve leaves every sample as it is.
    if (u <= 0.0f)
        return;

    const auto wet = Lanes (u);

    for (int i = 0; i < count; i += numLanes)
    {
        const auto n = std::min (numLanes, count - i);
        const auto x = lanes::loadSome (samples + i, n);
        const auto shaped = lanes::divide (lanes::tanh (Lanes (k) * x), Lanes (tk));
        // At a full wet share the blend is skipped and the shaped value is stored as it is.
        lanes::storeSome (samples + i, n, u >= 1.0f ? shaped : x + (shaped - x) * wet);
    }
}

void driveCurvesAt (const float* drives, int count, int dspVersion, const DriveCurves& curves) noexcept
{
    // Before the faded-drive version, a floor of 1 keeps every drive fully wet; from that version
    // on, d = 0.05 gives 0.05 / 0.1 = 0.5, and k = 5 x 0.05 + 1 = 1.25.
    const auto wetFrom = dspVersion >= DspVersion::fadedDrive ? 0.0f : 1.0f;

    for (int i = 0; i < count; i += numLanes)
    {
        const auto n = std::min (numLanes, count - i);
        const auto d = lanes::loadSome (drives + i, n);
        const auto k = Lanes (driveCurveScale) * d + Lanes (1.0f);
        const auto wet =
            Lanes::min (Lanes::max (lanes::divide (d, Lanes (fullyWetDrive)), Lanes (wetFrom)), Lanes (1.0f));
        lanes::storeSome (curves.k + i, n, k);
        lanes::storeSome (curves.tk + i, n, lanes::tanh (k));
        lanes::storeSome (curves.wetShare + i, n, wet);
    }
}

void applyDriveShaperGlide (float* samples, int numFrames, int samplesPerFrame, const DriveCurves& curves) noexcept
{
    jassert (samplesPerFrame == 1 || samplesPerFrame == numLanes);

    // With numLanes floats per frame, the frame's one curve is broadcast to every lane; otherwise
    // each lane loads the curve of its own frame from the arrays.
    if (samplesPerFrame == numLanes)
    {
        for (int j = 0; j < numFrames; ++j)
        {
            auto* frame = samples + j * numLanes;
            lanes::storeSome (frame, numLanes,
                              shape (lanes::loadSome (frame, numLanes), Lanes (curves.k[j]), Lanes (curves.tk[j]),
                                     Lanes (curves.wetShare[j])));
        }

        return;
    }

    for (int i = 0; i < numFrames; i += numLanes)
    {
        const auto n = std::min (numLanes, numFrames - i);
        lanes::storeSome (samples + i, n,
                          shape (lanes::loadSome (samples + i, n), lanes::loadSome (curves.k + i, n),
                                 lanes::loadSome (curves.tk + i, n), lanes::loadSome (curves.wetShare + i, n)));
    }
}
