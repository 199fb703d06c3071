#include "dsp/DriveShaper.h"

#include <cmath>

void applyDriveShaper (float* samples, int count, float k, float tk, float u) noexcept
{
    // At a wet share of 0 the curve leaves every sample as it is.
    if (u <= 0.0f)
        return;

    if (u >= 1.0f)
    {
        for (int i = 0; i < count; ++i)
            samples[i] = std::tanh (k * samples[i]) / tk;

        return;
    }

    for (int i = 0; i < count; ++i)
    {
        const auto x = samples[i];
        samples[i] = x + (std::tanh (k * x) / tk - x) * u;
    }
}
