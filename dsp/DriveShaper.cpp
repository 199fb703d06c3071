#include "dsp/DriveShaper.h"

#include "dsp/Lanes.h"

namespace
{
Lanes shape (Lanes x, const DriveCurve& c) noexcept
{
    if (c.wetShare <= 0.0f)
        return x;

    const auto shaped = lanes::divide (lanes::tanh (Lanes (c.k) * x), Lanes (c.tk));
    return c.wetShare >= 1.0f ? shaped : x + (shaped - x) * Lanes (c.wetShare);
}

Lanes glide (Lanes x, const DriveCurve& first, const DriveCurve& last, Lanes weight) noexcept
{
    const auto from = shape (x, first);
    return from + (shape (x, last) - from) * weight;
}
} // namespace

DriveCurve driveCurveAt (float drive, int dspVersion) noexcept
{
    const auto k = driveCurveScale * drive + 1.0f;
    return { k, lanes::tanh (k), driveWetShare (drive, dspVersion) };
}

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
        lanes::storeSome (samples + i, n, u >= 1.0f ? shaped : x + (shaped - x) * wet);
    }
}

void applyDriveShaperGlide (float* samples, int numFrames, int samplesPerFrame, const DriveCurve& first,
                            const DriveCurve& last, const float* weights) noexcept
{
    jassert (samplesPerFrame == 1 || samplesPerFrame == numLanes);

    if (samplesPerFrame == numLanes)
    {
        for (int j = 0; j < numFrames; ++j)
        {
            auto* frame = samples + j * numLanes;
            lanes::storeSome (frame, numLanes,
                              glide (lanes::loadSome (frame, numLanes), first, last, Lanes (weights[j])));
        }

        return;
    }

    for (int i = 0; i < numFrames; i += numLanes)
    {
        const auto n = std::min (numLanes, numFrames - i);
        lanes::storeSome (samples + i, n,
                          glide (lanes::loadSome (samples + i, n), first, last, lanes::loadSome (weights + i, n)));
    }
}
