#include "dsp/DriveShaper.h"

#include "dsp/Lanes.h"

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
